#pragma once
// The ground of the library object's inner steps: each ctreebook_*.cpp file that has steps of its own keeps
// them in a nested class of the object derived from this one, which reaches the object and its families.
#include "library/ctreebook.h"

struct ctreebook::Steps {
    explicit Steps(ctreebook& book)
        : cb(book),
          m_tables(book.m_tables),
          m_passwords(book.m_passwords),
          m_codec(book.m_codec),
          m_media(book.m_media),
          m_records(book.m_records)
    {
    }

    // Entry routines the files share (ctreebook_walks.cpp, ctreebook_text.cpp). readEntryBytes restores a
    // kept-outside media file and reads it whole.
    bool readEntryBytes(qint32 id, QByteArray& bytes);
    bool storeContent(qint32 id, const QByteArray& plain);
    void allEntries(qint32 pid, QList<qint32>& out, const QString& gsType, QSet<qint32>& seen, bool skipLocked);
    bool replaceFolderStep(qint32 pid, bool& any, ReplaceTally* tally);

    ctreebook& cb;
    coffrel::library::LibraryTables& m_tables;
    coffrel::library::FolderPasswords& m_passwords;
    coffrel::library::ContentCodec& m_codec;
    coffrel::library::MediaLock& m_media;
    coffrel::library::RecordBuffer& m_records;
};
