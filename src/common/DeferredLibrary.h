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

namespace coffrel {

// The address of `name` in the library `soname` (or in a library it depends on), the library opened on the
// first call; safe from any thread.
void* deferredSymbol(const char* soname, const char* name);

}  // namespace coffrel

// Defines the C function `name` of the deferred library `soname` as a forwarder to the library's own.
#define COFFREL_DEFERRED(soname, ret, name, params, args)                                               \
    extern "C" ret name params                                                                          \
    {                                                                                                   \
        using Target = ret(*) params;                                                                   \
        static const Target target = reinterpret_cast<Target>(coffrel::deferredSymbol(soname, #name)); \
        return target args;                                                                             \
    }
