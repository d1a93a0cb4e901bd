/*
 * Finds a library function at run time: deferredSymbol opens the library once, keeps its handle
 * for the life of the process and looks the name up, while missing logs the loader's reason and
 * aborts, so a caller never sees null.
 */
#include "common/DeferredLibrary.h"

#include <dlfcn.h>

#include <QString>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>

#include "common/Fail.h"

namespace coffrel {

namespace {
[[noreturn]] void missing(const char* what, const char* name)
{
    const char* why = dlerror();
    const QString text = logFailure(QStringLiteral("deferredSymbol"),
                                    QStringLiteral("%1 %2: %3")
                                        .arg(QString::fromUtf8(what), QString::fromUtf8(name),
                                             why ? QString::fromLocal8Bit(why) : QStringLiteral("not found")));
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    std::abort();
}
}  // namespace

void* deferredSymbol(const char* soname, const char* name)
{
    static std::mutex lock;
    static std::map<std::string, void*> handles;
    void* handle = nullptr;
    {
        std::lock_guard<std::mutex> hold(lock);
        // A new soname gets a null entry here, which means not opened yet.
        void*& h = handles[soname];
        if (!h)
            h = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
        handle = h;
    }
    if (!handle)
        missing("library", soname);
    // Drops any older error, so the text missing() reads belongs to this lookup.
    dlerror();
    void* p = dlsym(handle, name);
    if (!p)
        missing(soname, name);
    return p;
}

}  // namespace coffrel
