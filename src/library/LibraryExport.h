#pragma once
// Export of one library's entries and folders to disk, and opening an entry with its program. Every title
// becomes one safe file name (no separators, no "." or "..", no control characters) and an export never
// replaces a file that is already there: the entry gets the next free numbered name instead.
#include <QByteArray>
#include <QString>

class ctreebook;

namespace coffrel::library {

class ContentCodec;
class FolderPasswords;
class LibraryTables;
class MediaLock;

class LibraryExport {
public:
    LibraryExport(ctreebook& book, LibraryTables& tables, ContentCodec& codec, FolderPasswords& passwords,
                  MediaLock& media)
        : m_book(book), m_tables(tables), m_codec(codec), m_passwords(passwords), m_media(media)
    {
    }

    qint32 saveToFileUnder(qint32 pid, QString& path, bool addSequence);
    qint32 saveToFileLX(qint32 pid, const QString& path);
    bool saveToFile(qint32 id, const QString& path, const QString& toFile);
    bool saveToFileByID(qint32 id, const QString& FName);
    bool showShell(qint32 id, bool useBTName);

private:
    // Writes an entry's content to exactly fileName, replacing what is there in one step.
    bool writeEntryFile(const QString& fileName, const QByteArray& content, const QString& gs);
    static QString cleanTitleForFile(const QString& t);
    static bool isNumberedTitle(const QString& t);

    ctreebook& m_book;
    LibraryTables& m_tables;
    ContentCodec& m_codec;
    FolderPasswords& m_passwords;
    MediaLock& m_media;
};

}  // namespace coffrel::library
