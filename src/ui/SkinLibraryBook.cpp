/*
 * Serves the skin pictures out of a ctreebook library through the SkinPictureStore interface. The
 * constructor opens the book, and every query first asks isOpen, so a store without an open
 * database answers 0 or empty. The queries run on the book's content table, whose name goes into
 * the SQL text quoted while values are bound as ?1.
 */
#include "ui/SkinLibraryBook.h"

#include "library/ctreebook.h"
#include "ui/ModPublic.h"

namespace coffrel {

namespace {
// Makes an SQL identifier: quotes inside the name are doubled, so a"b becomes "a""b". Table names
// cannot be bound as parameters.
QString quoted(const QString& name)
{
    QString n = name;
    n.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + n + QLatin1Char('"');
}
}  // namespace

LibrarySkinStore::LibrarySkinStore(const QString& file) : m_book(std::make_unique<ctreebook>())
{
    // A book that fails to open is dropped at once, so the destructor closes only a book whose
    // openDB succeeded.
    if (!m_book->openDB(file))
        m_book.reset();
}

LibrarySkinStore::~LibrarySkinStore()
{
    if (m_book)
        m_book->closeDB();
}

bool LibrarySkinStore::isOpen() const
{
    return m_book && m_book->myDB();
}

qint32 LibrarySkinStore::pictureCount()
{
    if (!isOpen())
        return 0;
    auto q = m_book->myDB()->openQuery(QStringLiteral("SELECT COUNT(*) FROM ") + quoted(m_book->myNRTabName()));
    return q && q->next() ? q->value(0).toInt() : 0;
}

qint32 LibrarySkinStore::randomPictureId(const QString& format)
{
    if (!isOpen())
        return 0;
    const QString table = quoted(m_book->myNRTabName());
    // The column is lowered in SQL and the wanted format here, so upper and lower case match; the
    // format is not trimmed.
    auto q = format.isEmpty()
                 ? m_book->myDB()->openQuery(QStringLiteral("SELECT id FROM ") + table + QStringLiteral(" ORDER BY id"))
                 : m_book->myDB()->openQuery(
                       QStringLiteral("SELECT id FROM ") + table + QStringLiteral(" WHERE lower(gs) = ?1 ORDER BY id"),
                       {format.toLower()});
    if (!q)
        return 0;
    QList<qint32> ids;
    while (q->next())
        ids.append(q->value(0).toInt());
    if (ids.isEmpty())
        return 0;
    // Draws a place in the list, not an id, so gaps between ids do no harm. With three rows the
    // place is 0 to 2.
    return ids.at(randomInRange(0, qint32(ids.size()) - 1));
}

QByteArray LibrarySkinStore::pictureBytes(qint32 id)
{
    if (!isOpen() || id <= 0)
        return {};
    auto q = m_book->myDB()->openQuery(
        QStringLiteral("SELECT nr, size, zed FROM ") + quoted(m_book->myNRTabName()) + QStringLiteral(" WHERE id = ?1"),
        {id});
    if (!q || !q->next())
        return {};
    QByteArray b = q->value(0).toByteArray();
    const qint32 size = q->value(1).toInt();
    const bool zed = q->value(2).toBool();
    // The stored bytes are decoded with the row's own size and zed flag; an empty blob, a size of
    // 0 or less, or a failed decoding gives an empty result.
    if (b.isEmpty() || size <= 0 || !m_book->decodeData(b, size, zed))
        return {};
    return b;
}

QString LibrarySkinStore::pictureFormat(qint32 id)
{
    if (!isOpen())
        return {};
    auto q = m_book->myDB()->openQuery(
        QStringLiteral("SELECT gs FROM ") + quoted(m_book->myNRTabName()) + QStringLiteral(" WHERE id = ?1"), {id});
    return q && q->next() ? q->value(0).toString().trimmed().toLower() : QString();
}

qint32 LibrarySkinStore::pictureIdAt(qint32 index)
{
    if (!isOpen() || index < 0)
        return 0;
    // One row by its place, not a walk from the first (a page of thumbnails asks for sixty in a row).
    auto q = m_book->myDB()->openQuery(QStringLiteral("SELECT id FROM ") + quoted(m_book->myNRTabName()) +
                                           QStringLiteral(" ORDER BY id LIMIT 1 OFFSET ?1"),
                                       {index});
    // An index past the last row finds nothing and gives 0.
    return q && q->next() ? q->value(0).toInt() : 0;
}

QString LibrarySkinStore::pictureTitle(qint32 id)
{
    return isOpen() && id > 0 ? m_book->BTByID(id) : QString();
}

std::unique_ptr<SkinPictureStore> openLibrarySkinStore(const QString& file)
{
    // A store that did not open is destroyed here and null returned, so a caller needs to test
    // only the pointer.
    auto s = std::make_unique<LibrarySkinStore>(file);
    if (!s->isOpen())
        return nullptr;
    return s;
}

}  // namespace coffrel
