// Path splitting, folder listings, counts and existence tests of the file utility object.
#include <sys/stat.h>

#include "common/VbString.h"
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <cmath>

#include "common/FileOps.h"
#include "common/Random.h"
#include "common/clsFilePath.h"

namespace {

bool isNumericText(const QString& s)
{
    // Accepts a sign, a decimal point at either end and an exponent, so "12", "1.", ".5" and
    // "-3e4" are numbers, while an empty text or "1a" is not.
    static const QRegularExpression re(QStringLiteral("^\\s*[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?\\s*$"));
    return re.match(s).hasMatch();
}

// The pattern rules of the Like comparison: ? * # [list] [!list], case-sensitive.
bool likeMatch(const QString& s, qsizetype si, const QString& p, qsizetype pi)
{
    // Both positions move forward together, and only "*" needs to try several ways. For "a1.txt"
    // against "a#.*", the "a", the digit and the dot each use one character, and the closing star
    // takes the rest.
    while (pi < p.size()) {
        const QChar c = p[pi];
        if (c == QLatin1Char('*')) {
            // A run of stars means the same as one; skipping it here avoids a level of recursion
            // for every extra star.
            while (pi < p.size() && p[pi] == QLatin1Char('*'))
                ++pi;
            if (pi == p.size())
                return true;
            // k goes up to and including s.size(), so the star may stand for nothing at all or for
            // the whole rest of the text.
            for (qsizetype k = si; k <= s.size(); ++k)
                if (likeMatch(s, k, p, pi))
                    return true;
            return false;
        }
        if (si >= s.size())
            return false;
        if (c == QLatin1Char('?')) {
            ++si;
            ++pi;
        } else if (c == QLatin1Char('#')) {
            // isDigit is also true for digits of other scripts, such as full-width ones; the limit
            // of 127 leaves just 0 to 9.
            if (!s[si].isDigit() || s[si].unicode() > 127)
                return false;
            ++si;
            ++pi;
        } else if (c == QLatin1Char('[')) {
            const qsizetype close = p.indexOf(QLatin1Char(']'), pi + 1);
            if (close < 0) {  // a lone "[" matches itself
                if (s[si] != c)
                    return false;
                ++si;
                ++pi;
                continue;
            }
            qsizetype k = pi + 1;
            bool negate = false;
            if (k < close && p[k] == QLatin1Char('!')) {
                negate = true;
                ++k;
            }
            bool hit = false;
            for (; k < close; ++k) {
                // A "-" makes a range only with a character on both sides of it inside the
                // brackets. In "[a-c]" it does; in "[a-]" it is an ordinary character of the list.
                // The loop's own step then moves past the end of the range.
                if (k + 2 < close && p[k + 1] == QLatin1Char('-')) {
                    if (s[si] >= p[k] && s[si] <= p[k + 2])
                        hit = true;
                    k += 2;
                } else if (s[si] == p[k]) {
                    hit = true;
                }
            }
            // An empty list follows from the same test: "[]" matches no character and "[!]"
            // matches any one character.
            if (hit == negate)
                return false;
            ++si;
            pi = close + 1;
        } else {
            if (s[si] != c)
                return false;
            ++si;
            ++pi;
        }
    }
    // The pattern is used up, so the text must be too: "ab" does not match the pattern "a".
    return si == s.size();
}

// QDir::System is not among the filters, so FIFOs, devices and broken links stay out of the lists
// and counts built on these.
constexpr QDir::Filters kFiles = QDir::Files | QDir::Hidden;
constexpr QDir::Filters kDirs = QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden;
constexpr QDir::SortFlags kOrder = QDir::Name | QDir::IgnoreCase;

// Fills a 1-based list: index 0 is an empty placeholder. Nothing found leaves the list as it was.
void fillList(QStringList& out, const QStringList& found)
{
    if (found.isEmpty())
        return;
    out.clear();
    out.reserve(found.size() + 1);
    out.append(QString());
    out.append(found);
}

bool realDir(const QString& p)
{
    struct stat st;
    // lstat looks at the entry itself, so a link to a folder answers false here, while
    // QFileInfo::isDir would follow it and answer true.
    return ::lstat(QFile::encodeName(p).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

QString clsFilePath::justPath(const QString& path)
{
    QString s = path;
    s.replace(QStringLiteral("//"), QStringLiteral("/"));
    // The root "/" becomes empty here, so callers that walk folders go through listFolder, which
    // turns it back into "/".
    while (s.endsWith(QLatin1Char('/')))
        s.chop(1);
    return s;
}

// The folder a listing walks: the normalised path, the root for "/".
QString clsFilePath::listFolder(const QString& path) const
{
    // The cast is needed because justPath is not declared const; it works on a copy of the text
    // and changes nothing in the object.
    const QString d = const_cast<clsFilePath*>(this)->justPath(path);
    if (d.isEmpty() && path.startsWith(QLatin1Char('/')))
        return QStringLiteral("/");
    return d;
}

QString clsFilePath::GetFileName(const QString& Filename)
{
    const QString& s = Filename;
    if (s.isEmpty())
        return {};
    // A closing slash is passed over in the search but kept in the result: "/a/b/" gives "b/".
    const qsizetype from = s.endsWith(QLatin1Char('/')) ? s.size() - 2 : s.size() - 1;
    // For "/" alone, from is -1, which lastIndexOf would take as the last character; the test
    // avoids that, and "/" comes back whole.
    const qsizetype i = from < 0 ? -1 : s.lastIndexOf(QLatin1Char('/'), from);
    return i < 0 ? s : s.mid(i + 1);
}

QString clsFilePath::GetFileNameNoEXT(const QString& Filename)
{
    const QString& s = Filename;
    qsizetype i = s.endsWith(QLatin1Char('/')) ? s.size() - 2 : s.size() - 1;
    // The folder stays in the result: "/a/b.txt" gives "/a/b". The search stops at the first slash
    // from the end, so the dot in "/a.b/c" is not taken for an extension and the path comes back
    // unchanged.
    for (; i >= 0; --i) {
        if (s[i] == QLatin1Char('/'))
            return Filename;
        if (s[i] == QLatin1Char('.'))
            return s.left(i);
    }
    return Filename;
}

QString clsFilePath::getFileExtName(const QString& FName)
{
    const QString& s = FName;
    // The extension comes back in lower case without its dot, "b.TXT" giving "txt". Index 0 is not
    // looked at, so a bare ".rc" has no extension, while "/a/.rc" gives "rc".
    for (qsizetype i = s.size() - 1; i >= 1; --i) {
        if (s[i] == QLatin1Char('/'))
            return {};
        if (s[i] == QLatin1Char('.'))
            return s.mid(i + 1).toLower();
    }
    return {};
}

QString clsFilePath::getFilePathName(const QString& FName, bool noLastSlash)
{
    const QString& s = FName;
    const qsizetype i = s.lastIndexOf(QLatin1Char('/'));
    // A name without any slash has no folder part and gives an empty text, not the current folder.
    if (i < 0)
        return {};
    const QString r = s.left(i + 1);
    return noLastSlash ? justPath(r) : r;
}

QString clsFilePath::getFileTitleName(const QString& fname2, bool killnum)
{
    QString s = coffrel::vbTrim(fname2);
    const qsizetype L = s.size();
    qsizetype extStart = -1, titleStart = 0;
    for (qsizetype i = 0; i < L; ++i) {
        if (s[i] == QLatin1Char('.')) {
            // A dot starts the extension only when at most four characters follow it; earlier dots
            // turn into "_". In "v1.2.html" the dot at index 2 is replaced and the one at index 4
            // counts, so the title is "v1_2".
            if (i + 1 > L - 5)
                extStart = i;
            else
                s[i] = QLatin1Char('_');
        } else if (s[i] == QLatin1Char('/')) {
            titleStart = i + 1;
        }
    }
    const qsizetype end = extStart < 0 ? L : extStart;
    if (end < titleStart)
        return {};
    QString title = s.mid(titleStart, end - titleStart);
    while (title.startsWith(QLatin1Char(' ')))
        title.remove(0, 1);
    if (killnum) {
        const qsizetype u = title.indexOf(QLatin1Char('_'));
        // Only a number before the first "_" is taken off: "012_name" gives "name", while
        // "ab_name" stays whole.
        if (u > 0 && isNumericText(title.left(u)))
            title = title.mid(u + 1);
    }
    return title;
}

qint32 clsFilePath::getAllFnameInPath(const QString& path, const QString& fgs, QStringList& FName, bool keepPath)
{
    const QString folder = listFolder(path);
    // A link to a folder is refused here, whereas listFiles and the counting methods accept one as
    // their starting folder.
    if (folder.isEmpty() || !realDir(folder))
        return 0;
    // fgs is an extension without its dot. Both an empty text and "*" end up as the pattern "*",
    // because "*.*" would miss names that have no dot.
    QString pattern = fgs.isEmpty() ? QStringLiteral("*") : QStringLiteral("*.") + fgs;
    if (pattern == QLatin1String("*.*"))
        pattern = QStringLiteral("*");
    QDir dir(folder);
    dir.setNameFilters({pattern});
    QStringList found;
    const QFileInfoList list = dir.entryInfoList(kFiles, kOrder);
    for (const QFileInfo& fi : list) {
        const QString name = cutAtNull(fi.fileName());
        // Names starting with a dot are skipped here though kFiles lets them through, so the count
        // can be lower than that of subFilecount for the same folder.
        if (name.startsWith(QLatin1Char('.')))
            continue;
        // The root adds nothing before the slash, otherwise its files would come out as "//name".
        found.append(keepPath ? (folder == QLatin1String("/") ? QString() : folder) + QLatin1Char('/') + name : name);
    }
    fillList(FName, found);
    return qint32(found.size());
}

bool clsFilePath::createNullFile(const QString& FName)
{
    return createFilex(FName);
}

bool clsFilePath::pathIsNull(const QString& path)
{
    const QString d = listFolder(path);
    // A missing folder, or a path that is no folder, counts as empty too; true does not prove that
    // the folder exists.
    if (d.isEmpty() || !QFileInfo(d).isDir())
        return true;
    // QDir::System is included here, so a folder holding nothing but a broken link or a FIFO is
    // not empty, although subFilecount gives 0 for it.
    return QDir(d).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).isEmpty();
}

qint32 clsFilePath::subFilecount(const QString& path)
{
    const QString d = listFolder(path);
    if (d.isEmpty() || !QFileInfo(d).isDir())
        return 0;
    return qint32(QDir(d).entryList(kFiles).size());
}

qint32 clsFilePath::subPathCount(const QString& path)
{
    const QString d = listFolder(path);
    if (d.isEmpty() || !QFileInfo(d).isDir())
        return 0;
    return qint32(QDir(d).entryList(kDirs).size());
}

qint32 clsFilePath::pathTotalsubFiles(const QString& path)
{
    const QString d = listFolder(path);
    if (d.isEmpty() || !QFileInfo(d).isDir())
        return 0;
    const QDir dir(d);
    qint32 n = qint32(dir.entryList(kFiles).size());
    for (const QFileInfo& sub : dir.entryInfoList(kDirs)) {
        // Linked folders are not entered: a link to a parent folder would make the walk go round
        // in circles, and other links could count files twice.
        if (!sub.isSymLink())
            n += pathTotalsubFiles(sub.filePath());
        // Lets the window answer during a long walk. Other slots may therefore run in the middle
        // of the count, and the files may change under it.
        QCoreApplication::processEvents();
    }
    return n;
}

qint32 clsFilePath::pathTotalsubPaths(const QString& path)
{
    const QString d = listFolder(path);
    if (d.isEmpty() || !QFileInfo(d).isDir())
        return 0;
    const QFileInfoList subs = QDir(d).entryInfoList(kDirs);
    // Linked folders are counted among the direct sub-folders, but the loop below does not look
    // inside them.
    qint32 n = qint32(subs.size());
    for (const QFileInfo& sub : subs) {
        if (!sub.isSymLink())
            n += pathTotalsubPaths(sub.filePath());
        QCoreApplication::processEvents();
    }
    return n;
}

double clsFilePath::pathTotalSize(const QString& path)
{
    const QString d = listFolder(path);
    if (d.isEmpty() || !QFileInfo(d).isDir())
        return 0;
    double total = 0;
    const QFileInfoList entries = QDir(d).entryInfoList(kFiles | QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QFileInfo& fi : entries) {
        if (fi.isDir()) {
            // A linked folder adds nothing to the total, while a linked file adds the size of its
            // target, since QFileInfo follows links.
            if (!fi.isSymLink())
                total += pathTotalSize(fi.filePath());
        } else {
            total += double(fi.size());
        }
    }
    return total;
}

qint64 clsFilePath::FileSize(const QString& FName)
{
    const QFileInfo fi(FName);
    // -1 marks a path that is no file, to keep it apart from an empty file, whose size is 0.
    if (!fi.isFile())
        return -1;
    return fi.size();
}

QString clsFilePath::newFileName(const QString& oldName, qint32 n)
{
    if (!fileExist(oldName))
        return {};
    // Widened to 64 bits first, because the lowest qint32 has no positive counterpart. The sign is
    // put in front of the padding later, so 7 gives "007" and -5 gives "-005".
    const QString digits = QString::number(qAbs(qint64(n))).rightJustified(3, QLatin1Char('0'));
    const QString ext = getFileExtName(oldName);
    const QString target = getFilePathName(oldName) + tmpNamePrefix() + (n < 0 ? QStringLiteral("-") : QString()) +
                           digits + (ext.isEmpty() ? QString() : QLatin1Char('.') + ext);
    // The file already has the wanted name, so there is nothing to move.
    if (target == oldName)
        return target;
    return coffrel::fileops::moveReplace(oldName, target) ? target : QString();
}

QStringList clsFilePath::listFiles(const QString& folder, bool fullpathname)
{
    QStringList out;
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return out;
    // The name order, ignoring case, decides which number a file gets in renameAllFiles and which
    // files rndFilesByGS takes first.
    const QFileInfoList list = QDir(folder).entryInfoList(kFiles, kOrder);
    // The folder must come without a closing slash, as listFolder gives it, because one is added
    // to every full path; for the root the base is empty.
    const QString base = folder == QLatin1String("/") ? QString() : folder;
    for (const QFileInfo& fi : list)
        out.append(fullpathname ? base + QLatin1Char('/') + fi.fileName() : fi.fileName());
    return out;
}

qint32 clsFilePath::renameAllFiles(const QString& fullPath, QStringList& FName, bool fullpathname)
{
    const QString folder = listFolder(fullPath);
    const QStringList files = listFiles(folder, true);
    // With no files to rename, FName keeps its former content, unlike below, where it is filled
    // anew.
    if (files.isEmpty())
        return 0;
    // First every file moves to a private interim name, so that a file already carrying one of the
    // numbered names is never replaced by another one.
    const QString stamp = QString::number(QCoreApplication::applicationPid()) + QLatin1Char('_') +
                          QString::number(quint32(coffrel::appRandom().next() * 4294967295.0), 36);
    QStringList interim;
    for (qsizetype i = 0; i < files.size(); ++i) {
        const QString ext = getFileExtName(files[i]);
        const QString mid = getFilePathName(files[i]) + QStringLiteral(".") + tmpNamePrefix() + stamp +
                            QLatin1Char('_') + QString::number(i + 1) +
                            (ext.isEmpty() ? QString() : QLatin1Char('.') + ext);
        // A file that cannot be moved leaves an empty entry, which keeps the positions in interim
        // and files in step for the second loop.
        interim.append(coffrel::fileops::moveNoReplace(files[i], mid) ? mid : QString());
    }
    QStringList result;
    for (qsizetype i = 0; i < interim.size(); ++i) {
        // The number follows the position in the listing, so a file that failed leaves a gap. If
        // the second of three stays behind, the others get 001 and 003, FName holds an empty text
        // at index 2, and 3 is returned all the same.
        QString now = interim[i].isEmpty() ? QString() : newFileName(interim[i], qint32(i + 1));
        if (now.isEmpty() && !interim[i].isEmpty())
            coffrel::fileops::moveNoReplace(interim[i], files[i]);  // put it back under its own name
        result.append(fullpathname || now.isEmpty() ? now : GetFileName(now));
    }
    FName.clear();
    FName.append(QString());
    FName.append(result);
    return qint32(files.size());
}

qint32 clsFilePath::rndFilesByGS(const QString& fullPath, QStringList& FName, qint32 nn, int gsid, bool fullpathname)
{
    const QString folder = listFolder(fullPath);
    QStringList found;
    if (nn <= 0)
        return 0;
    // Takes the first nn files of the wanted kind in name order and stops there, so the rest are
    // not tested.
    for (const QString& f : listFiles(folder, true)) {
        if (!isOfKind(f, gsid))
            continue;
        found.append(fullpathname ? f : GetFileName(f));
        if (found.size() >= nn)
            break;
    }
    fillList(FName, found);
    return qint32(found.size());
}

QString clsFilePath::rndFileInPath(const QString& fullPath)
{
    const QStringList files = listFiles(listFolder(fullPath), true);
    if (files.isEmpty())
        return {};
    // The draw is stretched over the index range and rounded: with five files, 0.5 gives 0.5 * 4 =
    // 2, the third file. The bound below keeps the index inside the list.
    const qsizetype k = qsizetype(std::nearbyint(coffrel::appRandom().next() * double(files.size() - 1)));
    return files.value(qBound<qsizetype>(0, k, files.size() - 1));
}

qint32 clsFilePath::AllFilesByGS(const QString& fullPath, QStringList& FName, int gsid, bool fullpathname)
{
    QStringList found;
    for (const QString& f : listFiles(listFolder(fullPath), true))
        if (isOfKind(f, gsid))
            found.append(fullpathname ? f : GetFileName(f));
    fillList(FName, found);
    return qint32(found.size());
}

qint32 clsFilePath::AllFiles(const QString& fullPath, QStringList& FName, bool fullpathname)
{
    const QStringList found = listFiles(listFolder(fullPath), fullpathname);
    fillList(FName, found);
    return qint32(found.size());
}

qint32 clsFilePath::AllFilesLike(const QString& fullPath, QStringList& FName, const QString& likes, bool fullpathname)
{
    QStringList found;
    for (const QString& f : listFiles(listFolder(fullPath), true)) {
        // The pattern is compared with the bare name, even when full paths are asked for, so a
        // folder's name cannot affect the match.
        const QString name = GetFileName(f);
        if (likeMatch(name, 0, likes, 0))
            found.append(fullpathname ? f : name);
    }
    fillList(FName, found);
    return qint32(found.size());
}

qint32 clsFilePath::getAllPathInPath(const QString& fullPath, QStringList& pname, bool fullpathname)
{
    QString d = fullPath;
    // The size test keeps "/" whole, since without its slash the root would be an empty path and
    // give 0.
    if (d.endsWith(QLatin1Char('/')) && d.size() > 1)
        d.chop(1);
    if (d.isEmpty() || !QFileInfo(d).isDir())
        return 0;
    QStringList found;
    const QString base = d == QLatin1String("/") ? QString() : d;
    for (const QFileInfo& fi : QDir(d).entryInfoList(kDirs, kOrder))
        found.append(fullpathname ? base + QLatin1Char('/') + fi.fileName() : fi.fileName());
    fillList(pname, found);
    return qint32(found.size());
}

int clsFilePath::getFileAttr(const QString& FName)
{
    if (FName.isEmpty())
        return -1;
    const QFileInfo fi(FName);
    // exists() follows links, so a broken link gives -1 like a missing file. No combination of the
    // flags below is negative.
    if (!fi.exists())
        return -1;
    int a = 0;
    if (fi.isDir())
        a |= coffrel::attr::Directory;
    else if (fi.isFile())
        a |= coffrel::attr::Archive;
    // The read-only bit is the file's own mark (no write bit for its owner), as on the old system.
    if (!(fi.permissions() & QFileDevice::WriteOwner))
        a |= coffrel::attr::ReadOnly;
    // Hidden depends on the last name alone: "/a/.rc" is hidden, "/.x/y" is not. A read-only
    // "/a/.rc" file thus carries Archive, ReadOnly and Hidden together.
    if (GetFileName(justPath(FName)).startsWith(QLatin1Char('.')))
        a |= coffrel::attr::Hidden;
    return a;
}

bool clsFilePath::fileOrPathExist(const QString& FName)
{
    // Both tests follow links, but a FIFO or a device is neither a file nor a folder to them, so
    // false does not mean that the name is free.
    return fileExist(FName) || pathExist(FName);
}

bool clsFilePath::fileExist(const QString& FName)
{
    return !FName.isEmpty() && QFileInfo(FName).isFile();
}

bool clsFilePath::pathExist(const QString& FName)
{
    return !FName.isEmpty() && QFileInfo(FName).isDir();
}
