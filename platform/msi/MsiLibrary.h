#pragma once

#include <libgcab.h>
#include <libmsi.h>

#include <string>

#include "platform/base/SharedLibrary.h"

namespace vantu::msi {

// The Windows Installer and cabinet libraries, and the GLib functions used with them, opened by their system names
// on first use rather than linked into every program: most programs never read a package, and loading these
// libraries (and the dozen they bring) was most of the cost of starting one. Members are named as their functions.
struct MsiLibrary {
    decltype(&::libmsi_database_new) libmsi_database_new = nullptr;
    decltype(&::libmsi_summary_info_new) libmsi_summary_info_new = nullptr;
    decltype(&::libmsi_summary_info_get_string) libmsi_summary_info_get_string = nullptr;
    decltype(&::libmsi_query_new) libmsi_query_new = nullptr;
    decltype(&::libmsi_query_execute) libmsi_query_execute = nullptr;
    decltype(&::libmsi_query_fetch) libmsi_query_fetch = nullptr;
    decltype(&::libmsi_query_close) libmsi_query_close = nullptr;
    decltype(&::libmsi_record_new) libmsi_record_new = nullptr;
    decltype(&::libmsi_record_is_null) libmsi_record_is_null = nullptr;
    decltype(&::libmsi_record_get_int) libmsi_record_get_int = nullptr;
    decltype(&::libmsi_record_get_string) libmsi_record_get_string = nullptr;
    decltype(&::libmsi_record_set_string) libmsi_record_set_string = nullptr;
    decltype(&::libmsi_record_get_stream) libmsi_record_get_stream = nullptr;

    decltype(&::gcab_cabinet_new) gcab_cabinet_new = nullptr;
    decltype(&::gcab_cabinet_load) gcab_cabinet_load = nullptr;
    decltype(&::gcab_cabinet_extract) gcab_cabinet_extract = nullptr;
    decltype(&::gcab_file_get_name) gcab_file_get_name = nullptr;
    decltype(&::gcab_file_get_bytes) gcab_file_get_bytes = nullptr;
    decltype(&::gcab_file_set_bytes) gcab_file_set_bytes = nullptr;

    decltype(&::g_file_new_for_path) g_file_new_for_path = nullptr;
    decltype(&::g_file_read) g_file_read = nullptr;
    decltype(&::g_seekable_get_type) g_seekable_get_type = nullptr;
    decltype(&::g_seekable_seek) g_seekable_seek = nullptr;
    decltype(&::g_input_stream_read) g_input_stream_read = nullptr;
    decltype(&::g_type_check_instance_is_a) g_type_check_instance_is_a = nullptr;
    decltype(&::g_object_unref) g_object_unref = nullptr;
    decltype(&::g_bytes_new) g_bytes_new = nullptr;
    decltype(&::g_bytes_get_data) g_bytes_get_data = nullptr;
    decltype(&::g_bytes_unref) g_bytes_unref = nullptr;
    decltype(&::g_clear_error) g_clear_error = nullptr;
    decltype(&::g_free) g_free = nullptr;

    // The libraries, opened once; null (error names the library or function missing) when they cannot be.
    static const MsiLibrary* get(std::string& error);
    // The table the last successful get() returned; only called once one has.
    static const MsiLibrary& current();

    // The system names the libraries are opened by (never a path: no folder a host can write is searched).
    struct Names {
        std::string msi = "libmsi.so.0";
        std::string gcab = "libgcab-1.0.so.0";
        std::string gio = "libgio-2.0.so.0";
        std::string gobject = "libgobject-2.0.so.0";
        std::string glib = "libglib-2.0.so.0";
        std::string key() const { return msi + '\n' + gcab + '\n' + gio + '\n' + gobject + '\n' + glib; }
    };
    // Tests: while one lives, get() opens these names instead.
    using ScopedNames = base::SharedLibraryTables<MsiLibrary, Names>::ScopedNames;
};

}  // namespace vantu::msi
