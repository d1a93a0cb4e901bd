// The forwarders of the libraries loaded on first call (common/DeferredLibrary.h) in a program that links those
// libraries too, as this test program does (tests/ui/CMakeLists.txt puts the program's libraries first, so its
// calls go through the forwarders): a forwarder is hidden, so the name still finds the library's own function,
// for a lookup and for the library's calls to itself.
#include <dlfcn.h>

#include <archive.h>
#include <pango/pangocairo.h>
#include <sqlite3.h>
#include <sodium.h>

#include <gtest/gtest.h>

namespace {

struct Forwarded {
    const char* library;
    const char* name;
    void* program;  // the function the program's own calls reach
};

}  // namespace

TEST(DeferredForwarders, LeaveTheLinkedLibrarysOwnFunctionsInPlace)
{
    const Forwarded cases[] = {
        {"libsqlite3.so.0", "sqlite3_bind_int", reinterpret_cast<void*>(&sqlite3_bind_int)},
        {"libsqlite3.so.0", "sqlite3_step", reinterpret_cast<void*>(&sqlite3_step)},
        {"libsodium.so.23", "crypto_pwhash_str_verify", reinterpret_cast<void*>(&crypto_pwhash_str_verify)},
        {"libsodium.so.23", "crypto_secretbox_easy", reinterpret_cast<void*>(&crypto_secretbox_easy)},
        {"libsodium.so.23", "randombytes_buf", reinterpret_cast<void*>(&randombytes_buf)},
        {"libpangocairo-1.0.so.0", "pango_cairo_create_layout", reinterpret_cast<void*>(&pango_cairo_create_layout)},
        {"libarchive.so.13", "archive_read_new", reinterpret_cast<void*>(&archive_read_new)},
    };
    for (const Forwarded& f : cases) {
        SCOPED_TRACE(f.name);
        void* lib = dlopen(f.library, RTLD_NOW | RTLD_NOLOAD);
        ASSERT_NE(lib, nullptr) << f.library << " is not linked with this test";
        void* own = dlsym(lib, f.name);
        ASSERT_NE(own, nullptr);
        ASSERT_NE(f.program, own) << "the program's calls do not go through its forwarder: nothing is checked";
        EXPECT_EQ(dlsym(RTLD_DEFAULT, f.name), own) << "the forwarder is exported and stands in for the library's own";
        dlclose(lib);
    }
}
