// The file utility object's frame: construction, its message event, the file-kind test and the global instance.
#include "common/clsFilePath.h"

#include <QCoreApplication>
#include <QThread>

#include "common/ClsGSType.h"

namespace {
clsFilePath* g_filePath = nullptr;
}  // namespace

clsFilePath::clsFilePath(QObject* parent) : QObject(parent) {}

clsFilePath::~clsFilePath()
{
    if (g_filePath == this)
        g_filePath = nullptr;
}

QString clsFilePath::cutAtNull(const QString& s)
{
    const qsizetype i = s.indexOf(QChar(0));
    return i < 0 ? s : s.left(i);
}

bool clsFilePath::isOfKind(const QString& fileName, int kind) const
{
    // The global classifier decides; before start-up creates it no file is of any kind.
    const ClsGSType* kinds = coffrel::gsType();
    if (!kinds)
        return false;
    const QString ext = const_cast<clsFilePath*>(this)->getFileExtName(fileName);
    return kinds->gsType(ext.toLower()) == kind;
}

namespace coffrel {
clsFilePath* filePath()
{
    if (g_filePath)
        return g_filePath;
    // Before start-up and after shut-down: one object of the process's own, made on first use and kept to the
    // end (never destroyed, so nothing torn down after it can reach a dead one). It lives on the application's
    // thread when there is one, wherever it was first asked for.
    static clsFilePath* const own = [] {
        auto* fp = new clsFilePath;
        if (QCoreApplication* app = QCoreApplication::instance(); app && app->thread() != QThread::currentThread())
            fp->moveToThread(app->thread());
        return fp;
    }();
    return own;
}
void setFilePath(clsFilePath* fp)
{
    g_filePath = fp;
}
}  // namespace coffrel
