#pragma once
// The entry table both archive readers fill by listing: one row per entry, folders included, numbered from 1.
// Every accessor checks its index: a row outside the table answers an empty text, 0 or false, and setting its
// selected flag does nothing.
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <optional>
#include <vector>

namespace coffrel::archives {

struct ArchiveEntry {
    QString name;    // last part of the entry's path
    QString folder;  // the path before it, "\" separators, empty at the archive's root
    qint64 size = 0;        // unpacked size
    qint32 packedSize = 0;  // 0: libarchive does not tell
    qint32 ratio = 0;       // 0: libarchive does not tell
    QString method;
    QDateTime date;  // what FileDate gives when `mtime` is not set
    // A listed entry's modification time, seconds since 1970, turned into local time only when asked
    // (FileDate): each turning costs the C library a look at the time zone file, 2.4 µs, 24 ms for the
    // listing of 10,000 entries (bench_archive_zip).
    std::optional<qint64> mtime;
    qint32 crc = 0;  // 0: libarchive does not tell
    bool encrypted = false;
    bool selected = false;
    bool isFolder = false;
    qint32 walkIndex = -1;  // its place in the archive's walk (ArchiveItem::index)
    qint64 record = -1;     // where it lies in the file (ArchiveItem::record)
};

class ArchiveEntryTable {
public:
    virtual ~ArchiveEntryTable() = default;
    qint32 FileCount() const { return qint32(m_rows.size()); }
    QString Filename(qint32 i) const { return row(i) ? row(i)->name : QString(); }
    QString FileDirectory(qint32 i) const { return row(i) ? row(i)->folder : QString(); }
    qint64 FileSize(qint32 i) const { return row(i) ? row(i)->size : 0; }
    qint32 FilePackedSize(qint32 i) const { return row(i) ? row(i)->packedSize : 0; }
    qint32 FileCompressionRatio(qint32 i) const { return row(i) ? row(i)->ratio : 0; }
    QDateTime FileDate(qint32 i) const
    {
        const ArchiveEntry* e = row(i);
        return !e ? QDateTime() : e->mtime ? QDateTime::fromSecsSinceEpoch(*e->mtime) : e->date;
    }
    qint32 FileCRC(qint32 i) const { return row(i) ? row(i)->crc : 0; }
    QString FileCompressionMethod(qint32 i) const { return row(i) ? row(i)->method : QString(); }
    bool FileEncrypted(qint32 i) const { return row(i) && row(i)->encrypted; }
    bool FileSelected(qint32 i) const { return row(i) && row(i)->selected; }
    void FileSelected(qint32 i, bool state)
    {
        if (i >= 1 && i <= FileCount())
            m_rows[i - 1].selected = state;
    }
    // Takes the rows of another table (a listing that succeeded replaces the one shown).
    void adoptRows(const ArchiveEntryTable& other)
    {
        m_rows = other.m_rows;
        rowsReplaced();
    }
    // True for a row that is a folder of the archive.
    bool FileIsFolder(qint32 i) const { return row(i) && row(i)->isFolder; }
    void selectAll()
    {
        for (ArchiveEntry& e : m_rows)
            e.selected = true;
    }
    // The row's path in the archive's form: the name alone at the root, else folder, "/" and name with every
    // "\" turned into "/".
    QString getPath(qint32 i) const
    {
        const ArchiveEntry* e = row(i);
        if (!e)
            return {};
        QString p = e->folder.isEmpty() ? e->name : e->folder + QLatin1Char('/') + e->name;
        p.replace(QLatin1Char('\\'), QLatin1Char('/'));
        return p;
    }

    // The first row of a file (not a folder) of that path ("\\" or "/" separators); 0 when there is none. An
    // exact match is found through an index of the names (an archive of 100,000 entries is not searched row
    // by row on every open).
    qint32 findFileRow(const QString& path, Qt::CaseSensitivity cs) const
    {
        QString p = path;
        p.replace(QLatin1Char('/'), QLatin1Char('\\'));
        while (p.startsWith(QLatin1Char('\\')))
            p.remove(0, 1);
        const qsizetype at = p.lastIndexOf(QLatin1Char('\\'));
        const QString folder = at > 0 ? p.left(at) : QString(), name = at > 0 ? p.mid(at + 1) : p;
        auto matches = [&](qint32 i) {
            const ArchiveEntry& e = m_rows[i];
            return !e.isFolder && e.name.compare(name, cs) == 0 && e.folder.compare(folder, cs) == 0;
        };
        if (cs == Qt::CaseSensitive) {
            indexNames();
            qint32 first = -1;
            for (qint32 i = m_lastOfName.value(name, -1); i >= 0; i = m_before[size_t(i)])
                if (matches(i))
                    first = i;
            return first + 1;
        }
        for (qint32 i = 0; i < FileCount(); ++i)
            if (matches(i))
                return i + 1;
        return 0;
    }
    const ArchiveEntry* entry(qint32 i) const { return row(i); }
    // What the last extraction into a folder tells the user besides success or failure: the entries it wrote with
    // "?" standing in for control characters or bytes of no character (standInNamesText); empty when none.
    QString extractNote() const { return m_note; }

protected:
    const ArchiveEntry* row(qint32 i) const { return i >= 1 && i <= FileCount() ? &m_rows[i - 1] : nullptr; }
    // Every change of m_rows but appending rows calls this.
    void rowsReplaced()
    {
        m_lastOfName.clear();
        m_before.clear();
    }
    QList<ArchiveEntry> m_rows;
    QString m_note;

private:
    // Rows appended since the last call join the index: the last row of each name, each row chained to the
    // row of its name before it.
    void indexNames() const
    {
        for (auto i = qint32(m_before.size()); i < FileCount(); ++i) {
            const QString& name = m_rows[i].name;
            m_before.push_back(m_lastOfName.value(name, -1));
            m_lastOfName.insert(name, i);
        }
    }
    mutable QHash<QString, qint32> m_lastOfName;
    mutable std::vector<qint32> m_before;
};

}  // namespace coffrel::archives
