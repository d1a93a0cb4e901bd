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
