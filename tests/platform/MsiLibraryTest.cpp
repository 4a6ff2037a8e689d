/*
 * Checks that MsiPackage::open refuses the test package, with an error naming the cause, while one
 * of MsiLibrary's library names is overridden, and that it opens again once the names are
 * restored. Each case overrides one name through a designated initializer, covering a library that
 * cannot be loaded, a loadable library without libmsi_ symbols, and a path given in place of a
 * bare name.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/msi/MsiLibrary.h"
#include "platform/msi/MsiPackage.h"
#include "tests/support/TestPaths.h"

using vantu::msi::MsiLibrary;
using vantu::msi::MsiPackage;

namespace {

TEST(MsiLibraryTest, APackageCannotBeOpenedWithoutTheLibrariesAndTheErrorSaysWhich) {
    const std::string package = vantu::test::binaryDir() + "/tests/data/msi/TestApp.msi";
    struct Case {
        const char* what;
        MsiLibrary::Names names;
        std::string said;
    } cases[] = {
        {"missing", {.msi = "libvantu-absent.so.0"}, "cannot load libvantu-absent.so.0"},
        {"missing below", {.glib = "libvantu-absent.so.0"}, "cannot load libvantu-absent.so.0"},
        {"another library", {.msi = "libz.so.1"}, "libz.so.1 has no libmsi_"},
        {"a path", {.gcab = "/usr/lib/x86_64-linux-gnu/libgcab-1.0.so.0"}, "not a library name: /usr/lib"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The override lasts until names leaves scope at the end of the iteration, so the final
        // open uses the restored names.
        MsiLibrary::ScopedNames names(c.names);
        std::string error;
        EXPECT_EQ(MsiPackage::open(package, error), nullptr);
        EXPECT_NE(error.find(c.said), std::string::npos) << error;
    }
    // The system's libraries once the names are back.
    std::string error;
    const auto opened = MsiPackage::open(package, error);
    ASSERT_NE(opened, nullptr) << error;
    EXPECT_FALSE(opened->property("ProductCode").empty());
}

}  // namespace
