/*
 * Moves combo and list entries to and from settings sections, text files and string lists, opens
 * files on the desktop, orders lists, and picks or invents file names. The methods keep no state
 * of their own: they work on the list, settings or dialog object passed in. The sorting methods
 * treat index 0 as a placeholder and order the entries from index 1, so a list built for them
 * needs that empty first element. Text files are converted between GB bytes and strings on the way
 * in and out.
 */
#include "common/clsFilePathLists.h"

#include <sys/stat.h>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QTimeZone>
#include <QUrl>
#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

#include "common/Dialogs.h"
#include "common/clsFilePath.h"
#include "common/PathBits.h"
#include "common/TextCodec.h"
#include "common/cInifile.h"
#include "common/mPrettySort.h"

using namespace coffrel;

namespace coffrel {
QString dialogFilterToQt(const QString& filter)
{
    if (filter.isEmpty())
        return {};
    const QStringList parts = filter.split(QLatin1Char('|'));
    if (parts.size() < 2)
        return filter;
    QStringList out;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        out << parts[i] + QStringLiteral(" (") + patterns.simplified() + QLatin1Char(')');
    }
    return out.join(QStringLiteral(";;"));
}
}  // namespace coffrel

namespace {
// Leading decimal number of a text, rounded half to even; 0 for none.
qint64 leadingNumber(const QString& s)
{
    const QString t = s.trimmed();
    qsizetype i = 0;
    if (i < t.size() && (t[i] == QLatin1Char('-') || t[i] == QLatin1Char('+')))
        ++i;
    // Parsing stops at the first other character: "12 items" gives 12 and "2.5" gives 2, while
    // "1.2.3" is taken whole, is no number and gives 0.
    while (i < t.size() && (t[i].isDigit() || t[i] == QLatin1Char('.')))
        ++i;
    bool ok = false;
    const double v = t.left(i).toDouble(&ok);
    return ok ? qint64(std::nearbyint(v)) : 0;
}
}  // namespace

bool clsFilePathLists::comboLoadFromIni(ComboItems& cmb, cInifile& cini, const QString& secName)
{
    cini.setSection(secName);
    cmb.clear();
    // The section is read once; the count is held to the keys that are there, so a damaged count costs nothing.
    QHash<QString, QString> values;
    // Keys are trimmed and lower-cased to make the lookups below independent of case; when two
    // become equal, the later line wins.
    for (const auto& [key, value] : cini.sectionEntries(secName))
        values.insert(key.trimmed().toLower(), value);
    const qint64 n = qMin<qint64>(leadingNumber(values.value(QStringLiteral("条数"))), values.size());
    if (n <= 0)
        return false;
    for (qint64 i = 1; i <= n; ++i) {
        const QString v = values.value(QStringLiteral("条目") + QString::number(i));
        // Gaps and empty entries are skipped, so the list can end up shorter than the stored
        // count.
        if (!v.isEmpty())
            cmb.addItem(v);
    }
    const QString cur = values.value(QStringLiteral("当前"));
    if (!cur.isEmpty())
        cmb.setText(cur);
    return false;
}

bool clsFilePathLists::comboSaveToIni(ComboItems& cmb, cInifile& cini, const QString& secName)
{
    // Entries of a longer, earlier save stay in the section. After saving 5 and then 3 items, 条目4
    // and 条目5 are still there, but the count of 3 stops the loader before them. Each write passes
    // over the file unless the caller has opened a batch on cini.
    cini.setSection(secName);
    cini.write(secName, QStringLiteral("条数"), QString::number(cmb.count()));
    cini.write(secName, QStringLiteral("当前"), cmb.text());
    for (int i = 0; i < cmb.count(); ++i)
        cini.write(secName, QStringLiteral("条目") + QString::number(i + 1), cmb.itemText(i));
    return false;
}

qint32 clsFilePathLists::comboSaveToFile(ComboItems& cmb, const QString& FName)
{
    QByteArray bytes;
    for (int i = 0; i < cmb.count(); ++i)
        bytes += toGB(cmb.itemText(i)) + "\r\n";
    // The old list stays until the new one is completely written.
    QSaveFile f(FName);
    if (!f.open(QIODevice::WriteOnly))
        return 0;
    // A short write drops the temporary file, and the list on disk remains as it was. An empty
    // list is no failure: it writes an empty file and returns 1.
    if (f.write(bytes) != bytes.size()) {
        f.cancelWriting();
        return 0;
    }
    return f.commit() ? 1 : 0;
}

// Appends to the items already in cmb, without clearing them, and returns the number of lines
// added.
qint32 clsFilePathLists::comboLoadFromFile(ComboItems& cmb, const QString& FName)
{
    QFile f(FName);
    if (!f.exists()) {
        // Opening for writing creates the missing file empty, so it exists from then on; there is
        // nothing to load yet.
        if (!f.open(QIODevice::WriteOnly))
            return 0;
        return 0;
    }
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    QString text = fromGB(f.readAll());
    if (text.isEmpty())
        return 0;
    // A final line end closes the last line; it does not start another one.
    if (text.endsWith(QLatin1String("\r\n")))
        text.chop(2);
    else if (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r')))
        text.chop(1);
    // The pair must be replaced before the single CR; the other way round, each CR LF would become
    // two line ends and add an empty item between lines.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString& l : lines)
        cmb.addItem(l);
    return qint32(lines.size());
}

qint32 clsFilePathLists::comboLoadFromCollection(ComboItems& cmb, const QStringList& coll, bool onlyfname)
{
    cmb.clear();
    for (const QString& s : coll)
        cmb.addItem(onlyfname ? pathbits::fileName(s) : s);
    return qint32(coll.size());
}

qint32 clsFilePathLists::comboSaveToCollection(ComboItems& cmb, QStringList* coll)
{
    if (!coll)
        return 0;
    // The new list is complete before it replaces the caller's. It starts at index 0, without the
    // placeholder that the sorting methods expect.
    QStringList fresh;
    for (int i = 0; i < cmb.count(); ++i)
        fresh << cmb.itemText(i);
    *coll = fresh;
    return qint32(coll->size());
}

qint32 clsFilePathLists::listboxAddItem(ComboItems& List1, const QString& ss)
{
    const int i = List1.findExact(ss);
    if (i >= 0)
        return i;
    return List1.addItem(ss);
}

// A missing entry gives 0, which a caller cannot tell from an entry whose stored number is 0.
qint32 clsFilePathLists::getItemDatafromCombo(ComboItems& cmb, const QString& bt)
{
    const int i = cmb.findExact(bt);
    return i >= 0 ? cmb.itemData(i) : 0;
}

// Keeps a list without duplicates and of limited length, with maxNum of 0 or less meaning no
// limit. The index used is returned and also left in the tag as text. A text already in the list
// is only made current; its stored number stays and id is ignored.
qint32 clsFilePathLists::comboAddItem(ComboItems& cmb, const QString& ss, qint16 maxNum, qint32 id)
{
    int i = cmb.findExact(ss);
    if (i >= 0) {
        cmb.setTag(QString::number(i));
        cmb.setText(ss);
        return i;
    }
    if (cmb.count() < maxNum || maxNum <= 0) {
        i = cmb.addItem(ss);
        cmb.setTag(QString::number(i));
        cmb.setItemData(i, id);
        cmb.setText(ss);
        return i;
    }
    // A full list reuses the slot after the current item. With maxNum 5, current item 1 gives slot
    // 2, and current item 3 gives 4, which wraps to 0.
    i = cmb.currentIndex() + 1;
    if (i >= maxNum - 1)
        i = 0;
    cmb.setItemText(i, ss);
    cmb.setText(ss);
    cmb.setTag(QString::number(i));
    cmb.setItemData(i, id);
    return i;
}

qint32 clsFilePathLists::comboRemoveItem(ComboItems& cmb, const QString& ss)
{
    // Searching from the end removes the last of several equal entries and leaves the others. A
    // result of 0 means either that the first item was removed or that none matched.
    for (int i = cmb.count() - 1; i >= 0; --i) {
        if (cmb.itemText(i) == ss) {
            cmb.removeItem(i);
            return i;
        }
    }
    return 0;
}

// The file is left in place after the call, because the viewer is a separate program that may read
// it later. The result is 33 when the desktop accepted the file and 0 when naming, saving or
// opening failed.
qint32 clsFilePathLists::shellShowText(const QString& ss)
{
    // The text goes into this run's private temporary folder, which is emptied when the program ends.
    clsFilePath* fp = coffrel::filePath();
    const QString name = fp->tmpFileName(QStringLiteral("txt"));
    if (name.isEmpty() || fp->saveTxtFile(name, ss) == 0)
        return 0;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(name)) ? 33 : 0;
}

qint32 clsFilePathLists::shellShowFile(const QString& FName, const QString& /*wpath*/)
{
    if (FName.isEmpty())
        return 0;
    // A web address goes to the desktop's browser as the address it is; anything else is a file.
    const QUrl web(FName, QUrl::StrictMode);
    // Both the scheme and a host are required, so a file called "http:notes" is still opened as a
    // file.
    if (web.isValid() && (web.scheme() == QLatin1String("http") || web.scheme() == QLatin1String("https")) &&
        !web.host().isEmpty())
        return QDesktopServices::openUrl(web) ? 33 : 0;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(FName)) ? 33 : 0;
}

namespace {
// Orders elements 1 to n by less and leaves index 0 where it is. An n beyond the list is held to
// the last index: n = 10 on a list of 6 sorts 1 to 5. The sort is stable, so equal elements keep
// their order.
template <typename T, typename Less>
void sortRange(QList<T>& fs, qint32 n, Less less)
{
    if (n < 2 || fs.size() < 2)
        return;
    const qsizetype hi = std::min<qsizetype>(n, fs.size() - 1);
    std::stable_sort(fs.begin() + 1, fs.begin() + hi + 1, less);
}
}  // namespace

void clsFilePathLists::sortInteger(QList<qint16>& fs, qint32 n)
{
    // The comparison is "greater than", so the largest value comes first, as in the long and date
    // versions; the file name sorts run upwards.
    sortRange(fs, n, [](qint16 a, qint16 b) { return a > b; });
}

void clsFilePathLists::sortLong(QList<qint32>& fs, qint32 n)
{
    sortRange(fs, n, [](qint32 a, qint32 b) { return a > b; });
}

void clsFilePathLists::sortDate(QList<QDateTime>& fs, qint32 n)
{
    // Whole hours since the epoch: dates within the same hour are ties.
    auto hour = [](const QDateTime& d) {
        // The offset turns UTC into the date's own clock time, so hours are cut where its clock
        // shows them. An invalid date counts as second 0.
        const qint64 s = d.isValid() ? d.toSecsSinceEpoch() + d.offsetFromUtc() : 0;
        // Negative seconds are rounded down: -1 gives hour -1, whereas plain division would give 0
        // and merge it with the first hour after the epoch.
        return s >= 0 ? s / 3600 : (s - 3599) / 3600;
    };
    sortRange(fs, n, [&](const QDateTime& a, const QDateTime& b) { return hour(a) > hour(b); });
}

void clsFilePathLists::sortfnamesByStr(QStringList& fs, qint32 n)
{
    // Below 3 elements there is at most one name beside the placeholder, so nothing needs
    // ordering.
    if (n < 2 || fs.size() < 3)
        return;
    mPrettySort::prettySort(fs, 1, n, false, false);
}

void clsFilePathLists::sortfnamesByStr2(QStringList& fs, qint32 n)
{
    if (n < 2 || fs.size() < 3)
        return;
    const qsizetype hi = std::min<qsizetype>(n, fs.size() - 1);
    // The width is taken once, before sorting, because the first name may move. If its title is
    // "abc", the width is 9: shorter titles are filled up with spaces for the comparison, and
    // longer ones are used as they are.
    const qsizetype width = pathbits::fileTitle(fs[1], false).size() + 6;
    auto key = [&](const QString& s) {
        const QString t = pathbits::fileTitle(s, false);
        return t.size() >= width ? t : t + QString(width - t.size(), QLatin1Char(' '));
    };
    std::stable_sort(fs.begin() + 1, fs.begin() + hi + 1, [&](const QString& a, const QString& b) {
        return QString::localeAwareCompare(key(a).toLower(), key(b).toLower()) < 0;
    });
}

// Orders titles by number, with each sp in them turned into "0". With sp "-", "3-2" becomes 302
// and "3-12" becomes 3012, so part 2 comes before part 12, which a text comparison would reverse.
void clsFilePathLists::sortfnames3(QStringList& fs, qint32 n, const QString& sp)
{
    const qsizetype hi = std::min<qsizetype>(n, fs.size() - 1);
    auto key = [&](const QString& s) -> std::optional<qint64> {
        QString t = pathbits::fileTitle(s, false);
        if (!sp.isEmpty())
            t.replace(sp, QStringLiteral("0"));
        bool ok = false;
        const qint64 v = t.trimmed().toLongLong(&ok);
        if (!ok)
            return std::nullopt;
        return v;
    };
    // Exchange sort: a title that is no number stops it where it stands.
    for (qsizetype i = 1; i <= hi; ++i) {
        for (qsizetype j = i + 1; j <= hi; ++j) {
            // Both keys are read again in each round, since a swap may just have put another name
            // at i.
            const auto ki = key(fs[i]);
            const auto kj = key(fs[j]);
            // Swaps made so far remain: "2", "1", "x" becomes "1", "2", "x" before the sort ends
            // at "x".
            if (!ki || !kj)
                return;
            if (*kj < *ki)
                fs.swapItemsAt(i, j);
        }
    }
}

namespace {
bool sortByTime(QStringList& names, qint32 n, QFileDevice::FileTime which)
{
    // Here n is not held to the list: it must be at least 1 and every index up to n must exist, or
    // the list stays untouched and the result is false.
    if (n < 1 || names.size() <= n)
        return false;
    struct Rec {
        QString name;
        QDateTime t;
    };
    // A file that cannot be read counts with the earliest time and sorts first.
    const QDateTime origin(QDate(1601, 1, 1), QTime(0, 0), Qt::UTC);
    // Times are read once per file, up front, so the comparisons stay consistent even if a file
    // changes during the sort. The oldest comes first.
    std::vector<Rec> recs;
    recs.reserve(n);
    for (qint32 i = 1; i <= n; ++i) {
        const QFileInfo fi(names[i]);
        QDateTime t = fi.exists() ? fi.fileTime(which) : QDateTime();
        // Not every file system records a creation time; the time of the last metadata change then
        // takes its place.
        if (!t.isValid() && which == QFileDevice::FileBirthTime && fi.exists())
            t = fi.fileTime(QFileDevice::FileMetadataChangeTime);
        if (!t.isValid())
            t = origin;
        recs.push_back({names[i], t});
    }
    std::stable_sort(recs.begin(), recs.end(), [](const Rec& a, const Rec& b) { return a.t < b.t; });
    for (qint32 i = 1; i <= n; ++i)
        names[i] = recs[i - 1].name;
    return true;
}
}  // namespace

bool clsFilePathLists::sortfnamesByCreateDate(QStringList& FName, qint32 n)
{
    return sortByTime(FName, n, QFileDevice::FileBirthTime);
}

bool clsFilePathLists::sortfnamesByWriteDate(QStringList& FName, qint32 n)
{
    return sortByTime(FName, n, QFileDevice::FileModificationTime);
}

// Builds the text from the inode number, its upper and lower 32 bits each in hexadecimal without
// leading zeros: inode 255 gives "0FF". stat follows symbolic links, so a link gives its target's
// number, and hard links to one file give the same text.
QString clsFilePathLists::getFileIndex(const QString& FName)
{
    struct stat st {};
    if (FName.isEmpty() || ::stat(QFile::encodeName(FName).constData(), &st) != 0)
        return QStringLiteral("00");
    const quint64 ino = quint64(st.st_ino);
    return QString::number(quint32(ino >> 32), 16).toUpper() + QString::number(quint32(ino), 16).toUpper();
}

QString clsFilePathLists::getAfile(CommonDialog& cmg, const QString& title, bool openit, const QString& initPath,
                                   const QString& flter)
{
    QString ext;
    if (!flter.isEmpty()) {
        // The default extension is whatever follows the last point of the filter: "Text|*.txt"
        // gives "txt" and "All|*.*" gives "*", which is never appended to a name below.
        const qsizetype d = flter.lastIndexOf(QLatin1Char('.'));
        ext = d < 0 ? QStringLiteral("urk") : flter.mid(d + 1);
    }
    cmg.CancelError = true;
    cmg.DialogTitle = title;
    cmg.DefaultExt = ext;
    if (!flter.isEmpty())
        cmg.Filter = flter;
    QString proposed = pathbits::fileName(cmg.FileName);
    if (!initPath.isEmpty()) {
        // An existing file supplies both the start folder and the proposed name, without its
        // extension; any other path is taken as the folder itself. Without initPath, the dialog's
        // previous file decides the folder if none is set.
        if (pathbits::fileExists(initPath)) {
            cmg.InitDir = pathbits::justPath(pathbits::folderOf(initPath));
            proposed = pathbits::fileTitle(initPath, false);
            cmg.FileName = proposed;
        } else {
            cmg.InitDir = initPath;
        }
    } else if (!cmg.FileName.isEmpty() && cmg.InitDir.isEmpty()) {
        cmg.InitDir = pathbits::justPath(pathbits::folderOf(cmg.FileName));
    }
    cmg.Flags = openit ? 0x281410 : 0x282415;

    DialogRequest req;
    req.kind = openit ? DialogKind::OpenFile : DialogKind::SaveFile;
    req.title = title;
    req.dir = cmg.InitDir;
    // Taken from the dialog object and not from flter, so an empty flter keeps the filter set
    // earlier.
    req.filter = dialogFilterToQt(cmg.Filter);
    req.defaultText = proposed;
    const QVariant a = Dialogs::request(req);
    // The answer may be a list or a single text; from a list only the first name is used, and an
    // empty list counts as a cancelled dialog.
    QString chosen = a.typeId() == QMetaType::QStringList ? a.toStringList().value(0) : a.toString();
    chosen = chosen.trimmed();
    if (chosen.isEmpty())
        return {};
    // As the classic dialog did, a name typed without extension gets the default one when saving.
    if (!openit && !ext.isEmpty() && !ext.contains(QLatin1Char('*')) && pathbits::extension(chosen).isEmpty() &&
        !QFileInfo(chosen).exists())
        chosen += QLatin1Char('.') + ext;
    cmg.FileName = chosen;
    return chosen;
}

// Returns FName itself when it is free, else the first free numbered name beside it. Nothing is
// created or reserved, so a second call before the file is written gives the same name again.
QString clsFilePathLists::getNewFileNameByNum(const QString& FName, qint16 nCount)
{
    if (!QFileInfo::exists(FName))
        return FName;
    QString folder = pathbits::folderOf(FName);
    QString title = pathbits::fileTitle(FName, true);
    if (title.isEmpty())
        title = pathbits::fileTitle(FName, false) + QLatin1Char('_');
    const QString ext = pathbits::extension(FName);
    for (qint32 k = 1; k <= 32767; ++k) {
        // nCount is a minimum width: with 3, k = 7 gives "007" and k = 1000 gives "1000". Only the
        // number goes through arg, so a "%" in the folder or title is left alone.
        const QString num = QStringLiteral("%1").arg(k, std::max<int>(nCount, 1), 10, QLatin1Char('0'));
        const QString cand = folder + title + num + QLatin1Char('.') + ext;
        if (!QFileInfo::exists(cand))
            return cand;
    }
    return {};
}

QString clsFilePathLists::getAllNRInPath(const QString& path, const QString& gs)
{
    const QString folder = pathbits::justPath(path);
    QDir dir(folder);
    if (folder.isEmpty() || !dir.exists())
        return {};
    const QString pattern = QStringLiteral("*.") + (gs.isEmpty() ? QStringLiteral("*") : gs);
    // The empty first element puts the files at 1 to n, as the sort requires, and makes the index
    // serve as the number in each heading.
    QStringList files{QString()};
    for (const QString& f : dir.entryList({pattern}, QDir::Files | QDir::Hidden | QDir::System)) {
        if (!f.startsWith(QLatin1Char('.')))
            files << folder + QLatin1Char('/') + f;
    }
    const qint32 n = qint32(files.size() - 1);
    sortfnamesByStr(files, n);
    QString out;
    for (qint32 i = 1; i <= n; ++i) {
        QFile f(files[i]);
        // The first file that cannot be opened ends the run; the text gathered from the files
        // before it is returned.
        if (!f.open(QIODevice::ReadOnly))
            return out;
        out += QStringLiteral("《") + QString::number(i) + QStringLiteral("》") + pathbits::fileTitle(files[i], false) +
               QStringLiteral("\r\n\r\n") + fromGB(f.readAll()) + QStringLiteral("\r\n\r\n");
    }
    return out;
}
