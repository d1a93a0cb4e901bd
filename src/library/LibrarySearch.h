#pragma once
// The searches of one library: titles, contents, pinyin initials, formats, sizes and dates, listed as result
// rows. Keys reach the database only as query parameters; records inside a folder the user has not unlocked
// are never listed.
#include <QByteArray>
#include <QHash>
#include <QString>
#include <functional>
#include <vector>

#include "library/BulkMemory.h"
#include "library/LibraryTables.h"
#include "library/ResultList.h"

class ctreebook;
struct sqlite3_stmt;

namespace coffrel::library {

class ContentCodec;
class FolderPasswords;
class MediaLock;

class LibrarySearch {
public:
    LibrarySearch(ctreebook& book, LibraryTables& tables, ContentCodec& codec, FolderPasswords& passwords,
                  MediaLock& media)
        : m_book(book), m_tables(tables), m_codec(codec), m_passwords(passwords), m_media(media)
    {
    }

    // The search of a type: 1 entry titles, 2 folder titles, 3 all titles, 4 contents, 5 text contents,
    // 6 pinyin initials, 7 format, 8 larger than, 9 smaller than, 10 changed after.
    qint32 search(const QString& key1, ListView& lvw, qint32 searchType, qint32 pid);
    qint32 attrToLVWNR(qint32 pid, ListView& lvw);
    qint32 searchKeyToLVWNR(const QString& key1, ListView& lvw, qint32 id, const QString& gs);
    qint32 searchPYCodeToLVW2(QString& key1, ListView& lvw, qint32& pid);
    qint32 searchPYCodeToLVW(const QString& key1, ListView& lvw);
    qint32 searchKeyToLVW(const QString& key1, ListView& lvw, bool searchForPath);
    qint32 searchKeyToLVWByType(const QString& key1, ListView& lvw, qint32 searchType);
    qint32 searchFileDateToLVW(const QString& key, ListView& lvw, qint32 type);
    qint32 searchFileExtSizeToLVW(const QString& key, ListView& lvw, qint32 type);

private:
    // The statements, caches and visited folders of one search.
    struct SearchScan;
    void initSearchListView(ListView& lvw, qint32 kind);
    void addRow(ListView& lvw, qint32 id, const QString& title, const QString& path, qint64 size, const QString& gs,
                bool folder);
    void searchNRToLVW(const QByteArray& key, ListView& lvw, qint32 folder, const QString& filter, qint32& count,
                       SearchScan& scan);
    bool holdsKey(sqlite3_stmt* st, qint32 id, const QByteArray& key, const QString& filter, SearchScan& scan,
                  qint32& size, QString& gs);
    void searchAllNR(const QByteArray& key, ListView& lvw, const QString& filter, qint32& count, SearchScan& scan);
    // The path shown for a record (the library object's message tells of a parent chain that loops).
    QString pathOf(qint32 start, const TreeFetch& fetch);

    ctreebook& m_book;
    LibraryTables& m_tables;
    ContentCodec& m_codec;
    FolderPasswords& m_passwords;
    MediaLock& m_media;
    bool m_pinyinBusy = false;  // the pinyin search lets events run: no second one meanwhile

    // What the pinyin search keeps of the tree between its searches: every record with its title and the
    // title's initials (one character for each of the title's), and the formats of the entries it listed. It
    // is read again when the library changed in between: any row written through this connection (which
    // counts them) or committed through another one. The titles and initials lie in bulk memory, filled in one
    // pass without a string for each.
    struct TitleIndex {
        quint64 serial = 0;  // the opening it was read in
        QString treeTab, nrTab;
        qint64 changes = -1, dataVersion = -1;
        struct Row {
            qint32 id, pid, size, attr;
            quint32 at, len;  // the title in titles, its initials in initials
            quint16 format;   // 1 + the format's place in formats; 0: not read yet
            bool path;
        };
        BulkVector<Row> rows;  // in the table's order
        BulkVector<char16_t> titles, initials;
        QHash<qint32, qsizetype> folders;  // folder id: its row
        QStringList formats;               // the distinct formats read, in lower case
        QHash<QString, quint16> formatCodes;
        QString title(const Row& r) const
        {
            return QString(reinterpret_cast<const QChar*>(titles.data() + r.at), qsizetype(r.len));
        }
        QStringView initialsOf(const Row& r) const { return QStringView(initials.data() + r.at, qsizetype(r.len)); }
    };
    // The index, read again unless it is current; false when it cannot be (ids not unique, a failed read).
    bool titleIndex(SearchScan& scan, const std::function<void()>& letEventsRun);
    qint64 changeMark(qint64& dataVersion);
    qint32 pinyinByWalk(const QString& key1, ListView& lvw, qint32 pid, SearchScan& scan);
    TitleIndex m_titles;
};

}  // namespace coffrel::library
