#include "archives/WebTransfer.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibrary>
#include <QStringList>

#include "common/Fail.h"

namespace coffrel::archives {

namespace {
// Where the module may be: beside the program, where it is installed, else where the build put it.
QStringList modulePaths()
{
    const QString name = QStringLiteral("libcoffrel_web_transfers.so");
    const QString dir = QCoreApplication::applicationDirPath();
    return {dir + QLatin1Char('/') + name, dir + QStringLiteral("/../lib/coffrel/") + name,
            QStringLiteral(COFFREL_WEB_TRANSFERS_MODULE)};
}

using Entry = WebClient* (*)();

Entry moduleEntry()
{
    static const Entry entry = []() -> Entry {
        QStringList why;
        for (const QString& path : modulePaths()) {
            if (!QFileInfo::exists(path))
                continue;
            QLibrary lib(path);  // never unloaded: its clients may live until the process ends
            if (auto e = lib.load() ? reinterpret_cast<Entry>(lib.resolve("coffrel_make_web_client")) : nullptr)
                return e;
            why << lib.errorString();
        }
        logFailure(QStringLiteral("makeWebClient"),
                   QStringLiteral("下载模块无法载入：") +
                       (why.isEmpty() ? QStringLiteral("libcoffrel_web_transfers.so 不存在") : why.join(QStringLiteral("；"))));
        return nullptr;
    }();
    return entry;
}
}  // namespace

std::unique_ptr<WebClient> makeWebClient()
{
    const Entry entry = moduleEntry();
    return std::unique_ptr<WebClient>(entry ? entry() : nullptr);
}

}  // namespace coffrel::archives
