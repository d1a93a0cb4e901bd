// The file utility object's frame: construction, its message event, the seams and the global instance.
#include "common/clsFilePath.h"

namespace {
std::function<bool(const QString&, int)>& kindTest()
{
    static std::function<bool(const QString&, int)> t;
    return t;
}
clsFilePath* g_filePath = nullptr;
}  // namespace

clsFilePath::clsFilePath(QObject* parent) : QObject(parent) {}

clsFilePath::~clsFilePath()
{
    if (g_filePath == this)
        g_filePath = nullptr;
}

void clsFilePath::raiseMsg(const QString& msg)
{
    try {
        emit showMsg(msg);
    } catch (...) {
    }
}

QString clsFilePath::cutAtNull(const QString& s)
{
    const qsizetype i = s.indexOf(QChar(0));
    return i < 0 ? s : s.left(i);
}

void clsFilePath::setFileKindTest(std::function<bool(const QString&, int)> test)
{
    kindTest() = std::move(test);
}

bool clsFilePath::isOfKind(const QString& fileName, int kind) const
{
    if (!kindTest())
        return false;
    const QString ext = const_cast<clsFilePath*>(this)->getFileExtName(fileName);
    return kindTest()(ext, qint16(kind));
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
