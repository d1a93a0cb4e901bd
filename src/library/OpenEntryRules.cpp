#include "library/OpenEntryRules.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace coffrel {
bool isExecutableFormat(const QString& gs)
{
    static const QStringList bad = {
        QStringLiteral("exe"),     QStringLiteral("com"),      QStringLiteral("bat"), QStringLiteral("cmd"),
        QStringLiteral("sh"),      QStringLiteral("bash"),     QStringLiteral("zsh"), QStringLiteral("csh"),
        QStringLiteral("ksh"),     QStringLiteral("py"),       QStringLiteral("pyw"), QStringLiteral("pl"),
        QStringLiteral("rb"),      QStringLiteral("php"),      QStringLiteral("js"),  QStringLiteral("jse"),
        QStringLiteral("vbs"),     QStringLiteral("vbe"),      QStringLiteral("wsf"), QStringLiteral("wsh"),
        QStringLiteral("ps1"),     QStringLiteral("psm1"),     QStringLiteral("msi"), QStringLiteral("scr"),
        QStringLiteral("pif"),     QStringLiteral("cpl"),      QStringLiteral("hta"), QStringLiteral("jar"),
        QStringLiteral("lnk"),     QStringLiteral("desktop"),  QStringLiteral("run"), QStringLiteral("bin"),
        QStringLiteral("elf"),     QStringLiteral("appimage"), QStringLiteral("deb"), QStringLiteral("rpm"),
        QStringLiteral("so"),      QStringLiteral("dll"),      QStringLiteral("reg"), QStringLiteral("scpt"),
        QStringLiteral("command"), QStringLiteral("tcl"),      QStringLiteral("lua"), QStringLiteral("awk"),
        QStringLiteral("out"),     QStringLiteral("url")};
    return gs.isEmpty() || bad.contains(gs.toLower());
}

bool startsLikeProgram(const QByteArray& b)
{
    return b.startsWith("#!") ||
           b.startsWith(
               "\x7f"
               "ELF") ||
           b.startsWith("MZ");
}

bool mayOpenWithDesktop(const QString& path, const QString& gs, QString* why)
{
    auto refuse = [why](const char* text) {
        if (why)
            *why = QString::fromUtf8(text);
        return false;
    };
    const QFileInfo fi(path);
    if (path.isEmpty() || !fi.exists())
        return refuse("文件不存在");
    if (fi.isDir())
        return true;
    if (!fi.isFile())
        return refuse("不是普通文件");
    if (isExecutableFormat(gs.isEmpty() ? fi.suffix() : gs) || isExecutableFormat(fi.suffix()))
        return refuse("是程序或脚本");
    if (fi.isExecutable())
        return refuse("带有可执行权限");
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return refuse("不能读取");
    if (startsLikeProgram(f.read(4)))
        return refuse("内容是程序或脚本");
    return true;
}
}  // namespace coffrel
