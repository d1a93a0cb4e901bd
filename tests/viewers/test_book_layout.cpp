// The book windows' layout files: the window's block byte for byte, the three blocks in order, wrong files.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QtEndian>

#include "TestSupport.h"
#include "drawing/ucCanvasModel.h"
#include "viewers/BookLayoutFile.h"
#include "viewers/cCairoBookStyleText.h"

using namespace coffrel::books;

// Checks the size of an empty record, then the place and byte order of single fields.
TEST(BookLayout, WindowBlockByteForByte)
{
    BookLayoutRecord r;
    QByteArray text = layoutRecordToBytes(r, LayoutKind::TextBook);
    QByteArray pict = layoutRecordToBytes(r, LayoutKind::PictureBook);
    // The 4 added is the mark that opens the file and is not part of the block: 452 + 4 = 456, and
    // the picture kind has 4 bytes more.
    EXPECT_EQ(text.size() + 4, 456);
    EXPECT_EQ(pict.size() + 4, 460);
    EXPECT_EQ(text, QByteArray(452, '\0'));

    r.title = QStringLiteral("中");
    r.position = 0x01020304;
    // The last number in the block, so its four 0xff bytes must close it after 400 zero bytes,
    // which are numbers 0 to 99.
    r.numbers[100] = -1;
    text = layoutRecordToBytes(r, LayoutKind::TextBook);
    QByteArray expect(18, '\0');                           // empty font name, size, four flags, colour
    // The explicit length matters: without it the array would end at the first zero byte.
    expect += QByteArray("\x00\x00", 2);                   // reserved text
    // The length comes first, low byte first, and counts encoded bytes rather than characters: one
    // character, two bytes.
    expect += QByteArray("\x02\x00\xd6\xd0", 4);           // "中" in code page 936
    expect += QByteArray("\x04\x03\x02\x01", 4);           // the reading position
    expect += QByteArray(22, '\0');                        // 11 empty texts
    expect += QByteArray(400, '\0') + QByteArray(4, '\xff');
    EXPECT_EQ(text, expect);
}

// Writes a file, reads it into fresh objects and writes it again, then tries damaged, foreign and
// absent files.
TEST(BookLayout, FileHoldsWindowBookAndCanvasBlocks)
{
    const QString dir = coffrel::test::freshDir(QStringLiteral("layout"));
    const QString path = dir + QStringLiteral("文本书本模式配置4.cfg");
    ucCanvasModel canvas;
    canvas.resize(640, 480);
    cCairoBookStyleText book;
    // Differs from a new book's value, which the check on `third` below depends on.
    book.setRowSkip(9);
    BookLayoutRecord r;
    r.title = QStringLiteral("书名");
    r.position = 1234;
    auto save = [&](QIODevice& d) { return book.SaveFile(d); };
    ASSERT_TRUE(writeLayoutFile(path, LayoutKind::TextBook, r, save, canvas));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray first = f.readAll();
    f.close();
    EXPECT_EQ(first.left(4), QByteArray("\xac\xbb\xf2\x3e", 4));
    // The title takes 4 bytes in code page 936, so the block is 452 + 4 bytes long and starts
    // right after the mark.
    EXPECT_EQ(first.mid(4, 452 + 4), layoutRecordToBytes(r, LayoutKind::TextBook));

    cCairoBookStyleText other;
    BookLayoutRecord back;
    auto load = [&](QIODevice& d) { return other.stageLoad(d); };
    ASSERT_EQ(readLayoutFile(path, LayoutKind::TextBook, back, load, canvas), LayoutRead::Done);
    EXPECT_EQ(back, r);
    EXPECT_EQ(other.rowSkip(), 9);

    // Written again from what was read: the same bytes.
    auto save2 = [&](QIODevice& d) { return other.SaveFile(d); };
    ASSERT_TRUE(writeLayoutFile(path, LayoutKind::TextBook, back, save2, canvas));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), first);
    f.close();

    // Cut short in the canvas's block, or in the book's: refused, and neither the record nor the book takes its
    // block.
    const qsizetype bookEnd = first.size() - [&] {
        QByteArray b;
        QBuffer cb(&b);
        cb.open(QIODevice::WriteOnly);
        // Writing the canvas alone gives the length of its block. As that block comes last, the
        // file size less this length is where the book's block ends.
        canvas.writeBlock(cb);
        return b.size();
    }();
    // The first cut loses the last 3 bytes of the canvas's block and leaves the book's whole; the
    // second stops 3 bytes before the book's end, with no canvas at all.
    for (const QByteArray& cut : {first.chopped(3), first.left(bookEnd - 3)}) {
        const QString damaged = dir + QStringLiteral("cut.cfg");
        QFile w(damaged);
        ASSERT_TRUE(w.open(QIODevice::WriteOnly | QIODevice::Truncate));
        w.write(cut);
        w.close();
        // New for each cut, so values from the earlier round can't hide a partial load.
        cCairoBookStyleText third;
        BookLayoutRecord kept;
        EXPECT_EQ(readLayoutFile(damaged, LayoutKind::TextBook, kept,
                                 [&](QIODevice& d) { return third.stageLoad(d); }, canvas),
                  LayoutRead::Failed)
            << cut.size();
        EXPECT_EQ(kept, BookLayoutRecord{}) << cut.size();
        // Matters most for the first cut: the book's block was complete, and still must not take
        // effect because a later block failed.
        EXPECT_NE(third.rowSkip(), 9) << cut.size();
    }

    // The other window's file is refused and nothing changes.
    BookLayoutRecord untouched;
    // A text book's file read as a picture book's. The result is WrongMagic rather than Failed, so
    // a caller can tell a foreign file from a damaged one.
    EXPECT_EQ(readLayoutFile(path, LayoutKind::PictureBook, untouched, {}, canvas), LayoutRead::WrongMagic);
    EXPECT_EQ(untouched, BookLayoutRecord{});
    EXPECT_EQ(readLayoutFile(dir + QStringLiteral("none.cfg"), LayoutKind::TextBook, untouched, {}, canvas),
              LayoutRead::Missing);
}

// A number outside 1 to 10 comes back as 1, not as the nearest limit: 11 gives 1, not 10. Both
// limits of the accepted range need care when changed, as 10 itself is kept.
TEST(BookLayout, PictureWindowNumberKeptInRange)
{
    const QString dir = coffrel::test::freshDir(QStringLiteral("layout5"));
    ucCanvasModel canvas;
    canvas.resize(320, 240);
    for (auto [stored, read] : {std::pair{0, 1}, {11, 1}, {10, 10}, {3, 3}}) {
        BookLayoutRecord r;
        r.number5 = stored;
        const QString path = dir + QStringLiteral("p.cfg");
        // No book callback is given for this kind, here or in the read. The same path is used in
        // each round, so the file must be replaced, not added to.
        ASSERT_TRUE(writeLayoutFile(path, LayoutKind::PictureBook, r, {}, canvas));
        BookLayoutRecord back;
        // An out-of-range number does not make the read fail; it still ends in Done.
        ASSERT_EQ(readLayoutFile(path, LayoutKind::PictureBook, back, {}, canvas), LayoutRead::Done);
        EXPECT_EQ(back.number5, read) << stored;
    }
}
