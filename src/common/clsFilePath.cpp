// The file utility object's frame: construction, its message event, the file-kind test and the global instance.
#include "common/clsFilePath.h"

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
    return g_filePath;
}
void setFilePath(clsFilePath* fp)
{
    g_filePath = fp;
}
}  // namespace coffrel
