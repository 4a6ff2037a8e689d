/*
 * Opens the five libraries from a set of Names and fills each function-pointer member of an
 * MsiLibrary from the library that defines it; get() hands this opener to the shared table helper.
 * Opening stops at the first library that fails, and binding stops at the first missing function,
 * so error holds the first failure. current() dereferences what Tables::current() returns, so it
 * relies on an earlier successful get().
 */
#include "platform/msi/MsiLibrary.h"

#include <memory>

#include "platform/base/SharedLibrary.h"

namespace vantu::msi {
namespace {

using Tables = base::SharedLibraryTables<MsiLibrary, MsiLibrary::Names>;

std::unique_ptr<const MsiLibrary> open(const MsiLibrary::Names& names, std::string& error) {
    // The order runs glib, gobject, gio, gcab, msi, and each is tried only after the one before it
    // opened.
    void* const glib = base::openSharedLibrary(names.glib, error);
    void* const gobject = glib ? base::openSharedLibrary(names.gobject, error) : nullptr;
    void* const gio = gobject ? base::openSharedLibrary(names.gio, error) : nullptr;
    void* const gcab = gio ? base::openSharedLibrary(names.gcab, error) : nullptr;
    void* const msi = gcab ? base::openSharedLibrary(names.msi, error) : nullptr;
    if (!msi) return nullptr;
    auto t = std::make_unique<MsiLibrary>();
// The first argument picks both the handle and its entry in names, and the second is stringized
// for the lookup: VANTU_BIND(gcab, gcab_file_get_name) looks up "gcab_file_get_name" in handle
// gcab, named names.gcab, into t->gcab_file_get_name.
#define VANTU_BIND(library, function) \
    base::bindSharedLibraryFunction(library, names.library, #function, t->function, error)
    // The && chain stops at the first function that cannot be bound.
    const bool bound = VANTU_BIND(msi, libmsi_database_new) && VANTU_BIND(msi, libmsi_summary_info_new) &&
                       VANTU_BIND(msi, libmsi_summary_info_get_string) && VANTU_BIND(msi, libmsi_query_new) &&
                       VANTU_BIND(msi, libmsi_query_execute) && VANTU_BIND(msi, libmsi_query_fetch) &&
                       VANTU_BIND(msi, libmsi_query_close) && VANTU_BIND(msi, libmsi_record_new) &&
                       VANTU_BIND(msi, libmsi_record_is_null) && VANTU_BIND(msi, libmsi_record_get_int) &&
                       VANTU_BIND(msi, libmsi_record_get_string) && VANTU_BIND(msi, libmsi_record_set_string) &&
                       VANTU_BIND(msi, libmsi_record_get_stream) && VANTU_BIND(gcab, gcab_cabinet_new) &&
                       VANTU_BIND(gcab, gcab_cabinet_load) && VANTU_BIND(gcab, gcab_cabinet_extract) &&
                       VANTU_BIND(gcab, gcab_file_get_name) && VANTU_BIND(gcab, gcab_file_get_bytes) &&
                       VANTU_BIND(gcab, gcab_file_set_bytes) && VANTU_BIND(gio, g_file_new_for_path) &&
                       VANTU_BIND(gio, g_file_read) && VANTU_BIND(gio, g_seekable_get_type) &&
                       VANTU_BIND(gio, g_seekable_seek) && VANTU_BIND(gio, g_input_stream_read) &&
                       VANTU_BIND(gobject, g_type_check_instance_is_a) && VANTU_BIND(gobject, g_object_unref) &&
                       VANTU_BIND(glib, g_bytes_new) && VANTU_BIND(glib, g_bytes_get_data) &&
                       VANTU_BIND(glib, g_bytes_unref) && VANTU_BIND(glib, g_clear_error) && VANTU_BIND(glib, g_free);
#undef VANTU_BIND
    // A partly bound table is never returned.
    if (!bound) return nullptr;
    return t;
}

}  // namespace

const MsiLibrary* MsiLibrary::get(std::string& error) { return Tables::get(error, open); }

const MsiLibrary& MsiLibrary::current() { return *Tables::current(); }

}  // namespace vantu::msi
