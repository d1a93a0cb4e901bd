#pragma once
// The two picture sources of the picture browsers, one design over both: the picture entries of an open library
// by category (LibraryPictures) and the picture files of a disk folder and its sub-folders (FolderPictures).
// A source offers its list of types (categories, or folders), fills its picture list for the type chosen, and
// reads the picture at a 1-based position, which becomes the current one. Widget-free; lists of any length.
#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>

#include "library/ctreebook.h"

namespace coffrel::pictures {

// One item of the type list: its text and, for a category, its id (0 is "全部内容").
struct TypeItem {
    QString text;
    qint32 id = 0;
};

// What a source read for one position.
struct PictureRead {
    QByteArray bytes;
    QString kind;   // lower-case format
    QString title;  // the entry's title or the file's name, for the tool tip
};

class BrowserSource {
public:
    virtual ~BrowserSource() = default;
    virtual QList<TypeItem> types() = 0;
    // The index of the type the opener named (the library's titles compare exactly, folders ignoring case);
    // -1 when none matches.
    virtual int typeIndexOf(const QList<TypeItem>& types, const QString& name) const = 0;
    // Fills the picture list for the type; false when it was refused (a password not given), the list then
    // as it was.
    virtual bool choose(const TypeItem& type) = 0;
    virtual qint32 count() const = 0;
    // 1-based position of the current picture, 0 when it is not in the list.
    virtual qint32 positionOfCurrent() const = 0;
    // Makes position n current (its id or path) and reads it; false outside the list or without bytes (the
    // current item then is the one at n all the same when n is in the list).
    virtual bool readAt(qint32 n, PictureRead& out) = 0;
    // The title of the position for its tool tip ("" outside).
    virtual QString titleAt(qint32 n) const = 0;
    // Why the last choose left an empty list it could not read ("" when it read it).
    const QString& lastError() const { return m_error; }

protected:
    QString m_error;
};

class LibraryPictures : public BrowserSource {
public:
    // Asks for a folder's password (id 1 the library); true when access is granted.
    using PasswordCheck = std::function<bool(ctreebook* book, qint32 id, const QString& prompt)>;
    explicit LibraryPictures(ctreebook* book, PasswordCheck check = {});

    QList<TypeItem> types() override;
    int typeIndexOf(const QList<TypeItem>& types, const QString& name) const override;
    bool choose(const TypeItem& type) override;
    qint32 count() const override { return qint32(m_ids.size()); }
    qint32 positionOfCurrent() const override { return positionOfId(m_current); }
    bool readAt(qint32 n, PictureRead& out) override;
    QString titleAt(qint32 n) const override;

    qint32 positionOfId(qint32 id) const;
    qint32 currentId() const { return m_current; }
    void setCurrentId(qint32 id) { m_current = id; }
    const QList<qint32>& ids() const { return m_ids; }
    ctreebook* book() const { return m_book; }

private:
    QPointer<ctreebook> m_book;
    PasswordCheck m_check;
    QList<qint32> m_ids;
    qint32 m_current = 0;
};

class FolderPictures : public BrowserSource {
public:
    explicit FolderPictures(const QString& root);

    QList<TypeItem> types() override;
    int typeIndexOf(const QList<TypeItem>& types, const QString& name) const override;
    bool choose(const TypeItem& type) override;
    qint32 count() const override { return qint32(m_files.size()); }
    qint32 positionOfCurrent() const override { return positionOfFile(m_current); }
    bool readAt(qint32 n, PictureRead& out) override;
    QString titleAt(qint32 n) const override;

    // Ignoring case; 0 for an empty name or one not in the list.
    qint32 positionOfFile(const QString& file) const;
    QString currentFile() const { return m_current; }
    void setCurrentFile(const QString& f) { m_current = f; }
    const QStringList& files() const { return m_files; }
    QString root() const { return m_root; }

private:
    QString m_root;
    QStringList m_files;
    QString m_current;
};

// The full paths of the picture files lying directly in `folder`, in natural order (2.jpg before 10.jpg).
QStringList folderPictureFiles(const QString& folder);
// `root` and every folder below it, depth first, each level in natural order; empty for a missing root.
QStringList folderAndSubfolders(const QString& root);

}  // namespace coffrel::pictures
