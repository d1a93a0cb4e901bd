// sodium.h declares every function exported (visibility "default") unless told the library is linked statically;
// a forwarder declared hidden after that is an error to clang and, to gcc, an attribute it ignores, leaving the
// forwarder exported. Here the declarations are plain, so the forwarders below are hidden as the others are.
#define SODIUM_STATIC 1
#include <sodium.h>

#include "common/DeferredLibrary.h"

// libsodium's functions the program calls (the folder passwords' hashes), forwarded to the library loaded on the
// first call (see common/DeferredLibrary.h).

namespace {
constexpr const char* kSodium = "libsodium.so.23";
}

COFFREL_DEFERRED(kSodium, int, crypto_pwhash_str_alg,
                 (char out[crypto_pwhash_STRBYTES], const char* const passwd, unsigned long long passwdlen,
                  unsigned long long opslimit, size_t memlimit, int alg),
                 (out, passwd, passwdlen, opslimit, memlimit, alg))
COFFREL_DEFERRED(kSodium, int, crypto_pwhash_str_verify,
                 (const char str[crypto_pwhash_STRBYTES], const char* const passwd, unsigned long long passwdlen),
                 (str, passwd, passwdlen))
COFFREL_DEFERRED(kSodium, int, sodium_init, (), ())
// The duplicate finder's cache is sealed with a key of the installation.
COFFREL_DEFERRED(kSodium, int, crypto_secretbox_easy,
                 (unsigned char* c, const unsigned char* m, unsigned long long mlen, const unsigned char* n,
                  const unsigned char* k),
                 (c, m, mlen, n, k))
COFFREL_DEFERRED(kSodium, int, crypto_secretbox_open_easy,
                 (unsigned char* m, const unsigned char* c, unsigned long long clen, const unsigned char* n,
                  const unsigned char* k),
                 (m, c, clen, n, k))
COFFREL_DEFERRED(kSodium, void, randombytes_buf, (void* const buf, const size_t size), (buf, size))
