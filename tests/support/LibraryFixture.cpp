/*
 * Builds a real library file on disk and moves rows in and out through the library's own cursors
 * and codec. The constructor creates and opens the file; add then writes a tree row and, for an
 * entry, passes its bytes to addContent, which encodes them into the content row with the same id.
 * readFrom reverses that with a check, while stored skips decoding. Failed steps are reported as
 * non-fatal test failures, so the code runs on after them.
 */
#include "LibraryFixture.h"

#include <gtest/gtest.h>

#include <QFile>

#include "TestSupport.h"
#include "library/Modcrc32.h"

namespace coffrel::test {

TestLibrary::TestLibrary(const QString& name, qint32 encodeType)
{
    // Set before the library is created, so that its creation already uses the cheap limits. The
    // setting is static and stays for later libraries.
    ctreebook::setPasswdHashLimits(1, 8192);
    dir = freshDir(name);
    path = dir + QStringLiteral("lib.cfk");
    EXPECT_TRUE(book.createBookMDB(path));
    EXPECT_TRUE(book.openDB(path));
    // Chosen before any row exists, as addContent encodes with the library's current type; a
    // negative value leaves the type as created.
    if (encodeType >= 0) {
        EXPECT_TRUE(book.setEncodeType(encodeType));
    }
}

QString TestLibrary::writeFile(const QString& name, const QByteArray& bytes)
{
    QFile f(dir + name);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return dir + name;
}

qint32 TestLibrary::add(qint32 id, qint32 pid, const QString& bt, bool path, const QByteArray& content,
                        const QString& gs, qint32 attr)
{
    auto* t = book.myRS();
    EXPECT_TRUE(t->addNew());
    t->setValue(QStringLiteral("id"), id);
    t->setValue(QStringLiteral("pid"), pid);
    t->setValue(QStringLiteral("bt"), bt);
    t->setValue(QStringLiteral("path"), path);
    t->setValue(QStringLiteral("size"), qint32(content.size()));
    // An attr of 0 asks for the default, so a literal 0 can't be stored through add.
    t->setValue(QStringLiteral("attr"), attr ? attr : (path ? 16 : 32));
    EXPECT_TRUE(t->update()) << t->lastError().toStdString();
    if (!path)
        addContent(id, content, gs);
    return id;
}

void TestLibrary::addContent(qint32 id, const QByteArray& content, const QString& gs)
{
    QByteArray b = content;
    bool zed = true;
    // b is encoded in place and zed may be changed by the call, so the flag is stored as it comes
    // back. Size and crc are taken from the plain content, which is what readFrom checks against.
    EXPECT_TRUE(book.encodeData(b, qint32(content.size()), zed));
    auto* n = book.nrRS();
    EXPECT_TRUE(n->addNew());
    n->setValue(QStringLiteral("id"), id);
    n->setValue(QStringLiteral("gs"), gs);
    n->setValue(QStringLiteral("zed"), zed);
    n->setValue(QStringLiteral("size"), qint32(content.size()));
    n->setValue(QStringLiteral("crc"), getCRC32(content));
    n->setValue(QStringLiteral("nr"), b);
    EXPECT_TRUE(n->update()) << n->lastError().toStdString();
}

QByteArray TestLibrary::readFrom(ctreebook& c, qint32 id)
{
    auto* n = c.nrRS();
    n->setIndex(QStringLiteral("primaryKey"));
    if (!n->seek(QStringLiteral("="), id) || n->noMatch())
        return "<missing>";
    QByteArray b = n->value(QStringLiteral("nr")).toByteArray();
    const qint32 sz = n->value(QStringLiteral("size")).toInt();
    if (!c.decodeDataChecked(b, sz, n->value(QStringLiteral("zed")).toBool(), n->value(QStringLiteral("crc")).toInt()))
        return "<undecodable>";
    // Cut to the recorded plain size, in case the decoded buffer is longer.
    return b.left(sz);
}

QByteArray TestLibrary::stored(qint32 id)
{
    auto* n = book.nrRS();
    n->setIndex(QStringLiteral("primaryKey"));
    n->seek(QStringLiteral("="), id);
    return n->noMatch() ? QByteArray() : n->value(QStringLiteral("nr")).toByteArray();
}

}  // namespace coffrel::test
