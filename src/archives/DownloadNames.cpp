/*
 * Supplies what a download needs around the transfer itself: a file name taken from the address, a
 * free name on disk, the texts for status, errors, speed and percentage, and the emptying of a
 * target folder. The text functions keep no state beyond constant tables. Only emptyFolder changes
 * the disk, and it asks mayEmptyFolder first, which compares canonical paths so that links and
 * ".." cannot hide which folder is meant.
 */
#include "archives/DownloadNames.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QUrl>
#include <algorithm>

#include "common/AppGlobals.h"

namespace coffrel::archives {

QString fileNameFromUrl(const QString& url)
{
    QString path;
    const QUrl u(url.trimmed());
    if (u.isValid() && !u.scheme().isEmpty()) {
        // Decoding comes before the cut at the last separator, so an encoded slash separates too:
        // "a%2Fb.zip" ends as "b.zip", not as a name with a slash in it.
        path = u.path(QUrl::FullyDecoded);
    } else {
        // Text without a scheme is not percent-decoded; only its query and fragment are cut off.
        path = url.trimmed();
        const qsizetype cut = path.indexOf(QRegularExpression(QStringLiteral("[?#]")));
        if (cut >= 0)
            path.truncate(cut);
    }
    const qsizetype sep = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    QString name = path.mid(sep + 1).trimmed();
    for (QChar& c : name)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = QLatin1Char('_');
    // Leading dots would hide the file it is saved as from every listing (a browser drops them too).
    while (name.startsWith(QLatin1Char('.')))
        name.remove(0, 1);
    // Reached for an address ending in a slash, and for a last part made of dots alone, such as
    // "..".
    if (name.isEmpty())
        return QStringLiteral("index.html");
    // Keep names within what file systems take (255 bytes), extension kept.
    while (name.toUtf8().size() > 200) {
        // An extension counts only up to 16 characters, its dot included; a longer one is
        // shortened like the rest of the name. Each round takes one character from before the
        // extension, and the size is measured in UTF-8: 100 Chinese characters of 3 bytes plus
        // ".zip" are 304 bytes and come down to 65 characters plus ".zip", 199 bytes.
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        const QString ext = dot > 0 && name.size() - dot <= 16 ? name.mid(dot) : QString();
        name = name.left(name.size() - ext.size() - 1) + ext;
    }
    return name;
}

QString uniqueFileName(const QString& path)
{
    // exists() follows links and is false for a broken one, so the link itself is tested as well;
    // otherwise its name would pass as free.
    if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
        return path;
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString folder = path.left(slash + 1);
    const QString name = path.mid(slash + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A dot in first place starts no extension: ".profile" is all title.
    QString title = dot > 0 ? name.left(dot) : name;
    const QString ext = dot > 0 ? name.mid(dot + 1).toLower() : QString();
    // An earlier counter is replaced, not added to: when "a(0001).zip" is taken, the title becomes
    // "a" and the next free name may be "a(0002).zip". Everything from the last "(" on is lost,
    // whatever it holds.
    const qsizetype paren = title.lastIndexOf(QLatin1Char('('));
    if (paren >= 0)
        title.truncate(paren);
    for (int n = 1;; ++n) {
        // The number is padded to four digits and simply grows longer from 10000 on. The name is
        // only tested here; no file is created to hold it.
        QString candidate = folder + title + QLatin1Char('(') + QStringLiteral("%1").arg(n, 4, 10, QLatin1Char('0')) +
                            QLatin1Char(')');
        if (!ext.isEmpty())
            candidate += QLatin1Char('.') + ext;
        if (!QFileInfo::exists(candidate) && !QFileInfo(candidate).isSymLink())
            return candidate;
    }
}

QString bindStatusText(qint32 code)
{
    static const QHash<qint32, QString> texts = {
        {1, QStringLiteral("找资源......")},
        {2, QStringLiteral("连接.........")},
        {3, QStringLiteral("重定向........")},
        {4, QStringLiteral("开始下载数据...........")},
        {5, QStringLiteral("正在下载数据...........")},
        {6, QStringLiteral("下载数据完成。")},
        {10, QStringLiteral("正在使用缓存拷贝.....")},
        {11, QStringLiteral("正在发送请求........")},
        {12, QStringLiteral("对象类型ID ")},
        {13, QStringLiteral("Mime 类型可用。")},
        {14, QStringLiteral("缓存文件名。 ")},
        {15, QStringLiteral("开始同步操作。")},
        {16, QStringLiteral("结束开始同步操作。")},
        {17, QStringLiteral("开始上传数据.......")},
        {18, QStringLiteral("正在上传数据........")},
        {19, QStringLiteral("上传数据结束。")},
        {20, QStringLiteral("协议 CLSID")},
        {21, QStringLiteral("编码....")},
        {22, QStringLiteral("Mime 类型可用。")},
        {24, QStringLiteral("解码......")},
        {32, QStringLiteral("Proxy detecting")},
        {33, QStringLiteral("Accept ranges")},
        {34, QStringLiteral("Cookie 发送.")},
        {38, QStringLiteral("Cookie 接收。")},
        {41, QStringLiteral("Cookie state leash")},
        {43, QStringLiteral("协议参考 ")},
        {44, QStringLiteral("P3P 头。")},
    };
    const auto it = texts.constFind(code);
    // A code without a text is still shown by its number, for example 7 as "ID:7".
    return it != texts.constEnd() ? *it : QStringLiteral("ID:") + QString::number(code);
}

QString errorDescription(qint32 code)
{
    // The keys are unsigned because these codes have the top bit set and arrive as negative qint32
    // values: -2146697211 is looked up as 0x800C0005. A code not listed gives an empty text.
    static const QHash<quint32, QString> texts = {
        {0x800C0002u, QStringLiteral("不合法网址")},
        {0x800C0003u, QStringLiteral("无对话")},
        {0x800C0004u, QStringLiteral("无法连接")},
        {0x800C0005u, QStringLiteral("资源没找到")},
        {0x800C0006u, QStringLiteral("对象没找到")},
        {0x800C0007u, QStringLiteral("数据不可用")},
        {0x800C0008u, QStringLiteral("下载失败")},
        {0x800C0009u, QStringLiteral("需要口令验证")},
        {0x800C000Au, QStringLiteral("无合法媒体")},
        {0x800C000Bu, QStringLiteral("连接超时")},
        {0x800C000Cu, QStringLiteral("不合法请求")},
        {0x800C000Du, QStringLiteral("不知道的协议")},
        {0x800C000Eu, QStringLiteral("安全问题")},
        {0x800C000Fu, QStringLiteral("不能装载数据")},
        {0x800C0010u, QStringLiteral("不能创建对象")},
        {0x800C0011u, QStringLiteral("缺省动作")},
        {0x800C0013u, QStringLiteral("不知道的查寻选项")},
        {0x800C0014u, QStringLiteral("重定向失败")},
        {0x800C0015u, QStringLiteral("重定向到目录")},
        {0x800C0016u, QStringLiteral("不能锁住请求")},
        {0x800C0100u, QStringLiteral("代码下载被拒绝")},
        {0x800C0200u, QStringLiteral("结果已分派")},
        {0x800C0300u, QStringLiteral("不能替换 SFP 文件")},
    };
    return texts.value(quint32(code));
}

QString completeText(qint32 code)
{
    // The cast makes a negative code print as its eight hex digits, such as 800C0008, instead of
    // with a minus sign. For a code without a description the text ends after the colon.
    return QStringLiteral("Download complete ") + QString::number(quint32(code), 16).toUpper() +
           QStringLiteral(" : ") + errorDescription(code);
}

QString speedText(double kbPerSecond)
{
    QString s = QString::number(kbPerSecond, 'f', 2);
    // The zero before the point is dropped: 0.5 reads ".50", while 12.5 stays "12.50".
    if (s.startsWith(QLatin1String("0.")))
        s.remove(0, 1);
    return s;
}

QString percentText(double percent)
{
    return QString::number(qRound64(percent));
}

namespace {
// The canonical form of a folder, existing or not (its nearest existing parent resolved).
QString canonical(const QString& folder)
{
    QFileInfo fi(QDir::cleanPath(folder));
    QStringList rest;
    // canonicalFilePath() is empty for a path that does not exist, so the missing names are set
    // aside, in order, until an existing parent is found. If "/data" is a link to "/mnt/d", then
    // "/data/new/x" becomes "/mnt/d/new/x".
    while (!fi.exists() && !fi.isRoot()) {
        rest.prepend(fi.fileName());
        fi = QFileInfo(fi.absolutePath());
    }
    QString c = fi.canonicalFilePath();
    for (const QString& r : rest)
        c += QLatin1Char('/') + r;
    // When the climb ended at the root, the join gives "//x"; cleaning makes it "/x", which the
    // slash count in mayEmptyFolder relies on.
    return QDir::cleanPath(c);
}

bool holds(const QString& outer, const QString& inner)
{
    // The added slash keeps "/home/ann" from holding "/home/anna"; the root already ends in one.
    return inner == outer || inner.startsWith(outer == QLatin1String("/") ? outer : outer + QLatin1Char('/'));
}
}  // namespace

bool mayEmptyFolder(const QString& folder)
{
    if (folder.trimmed().isEmpty() || !QDir::isAbsolutePath(folder))
        return false;
    const QString c = canonical(folder);
    if (c.count(QLatin1Char('/')) < 2 || c.endsWith(QLatin1Char('/')))
        return false;  // the root and the folders right under it
    // Refused is a folder that is, or lies above, the home or application folder. One inside them
    // passes this test, so a download folder below the home folder can be emptied.
    for (const QString& kept : {QDir::homePath(), appFolder})
        if (!kept.isEmpty() && holds(c, canonical(kept)))
            return false;
    return true;
}

bool emptyFolder(const QString& folder)
{
    if (!mayEmptyFolder(folder))
        return false;
    QDir d(folder);
    // A missing folder is created and counts as emptied. A file or a link in its place is left
    // alone and gives false, so a link's target is not emptied through it.
    if (!QFileInfo(folder).isDir() || QFileInfo(folder).isSymLink())
        return !QFileInfo::exists(folder) && !QFileInfo(folder).isSymLink() && QDir().mkpath(folder);
    bool ok = true;
    const QFileInfoList entries =
        d.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& fi : entries) {
        // isDir() is also true for a link to a folder; such a link is removed as a link and its
        // target is not entered. The removal stands before "&& ok" so that the remaining entries
        // are still tried after one has failed.
        if (fi.isDir() && !fi.isSymLink())
            ok = QDir(fi.filePath()).removeRecursively() && ok;
        else
            ok = QFile::remove(fi.filePath()) && ok;
    }
    // The folder is read again, so an entry that appeared since the listing also makes the result
    // false.
    return ok && d.isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

}  // namespace coffrel::archives
