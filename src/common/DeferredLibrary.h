#pragma once
// Shared libraries the program calls only after its start-up loaded the first time one of their functions is
// called. The dynamic loader opens, maps and relocates every library a program is linked with before main()
// runs; a library that the start-up never calls is left out of the link, and a file of forwarders defines the
// functions the program calls, each looking its target up once (deferredSymbol) and calling it:
//
//     COFFREL_DEFERRED(kPango, PangoLayout*, pango_layout_new, (PangoContext* context), (context))
//
// The forwarder's signature is the header's own declaration, so the compiler checks it against the library.
// A library or function that cannot be found ends the program with the reason in the log, as the loader does
// when a linked library is missing.
//
// The forwarders are hidden: in a program that links the library too (the tests and benchmarks do), an exported
// forwarder stood in for the library's own function in the library's internal calls (SQLite calls
// sqlite3_mutex_enter and sqlite3_mutex_leave in every step and column read, its length() and typeof() their
// value and result functions): the content search of a million entries beside its raw pass on 15 threads spent
// 4.4 percent of its samples in forwarders called from inside SQLite (load 24); now none, and the raw pass, which
// calls no SQL function, takes a median 55 ms instead of 60 (load 16). The program itself, which does not link
// them, exports none either way.

namespace coffrel {

// The address of `name` in the library `soname` (or in a library it depends on), the library opened on the
// first call; safe from any thread.
void* deferredSymbol(const char* soname, const char* name);

}  // namespace coffrel

// Defines the C function `name` of the deferred library `soname` as a forwarder to the library's own.
#define COFFREL_DEFERRED(soname, ret, name, params, args)                                               \
    extern "C" __attribute__((visibility("hidden"))) ret name params                                    \
    {                                                                                                   \
        using Target = ret(*) params;                                                                   \
        static const Target target = reinterpret_cast<Target>(coffrel::deferredSymbol(soname, #name)); \
        return target args;                                                                             \
    }
