// Texts of the library: find and replace, merging entries, extracting text and trimming leading blank lines.
#include <gtest/gtest.h>

#include <QFile>

#include "../support/LibraryFixture.h"
#include "../support/TestSupport.h"
#include "LibraryTestHelpers.h"
#include "common/Dialogs.h"
#include "library/CompressTypes.h"
#include "library/ctreebook.h"

namespace {

using Lib = coffrel::test::TestLibrary;
using coffrel::test::gb;

}  // namespace

// An entry is rewritten when its format counts as text and the search finds something in it;
// otherwise the answer is false and the content stays.
TEST(LibraryReplace, OnlyTextAndOnlyWhenChanged)
{
    Lib L(QStringLiteral("replace"));
    L.add(2, 1, "F", true);
    L.add(3, 2, "t", false, "a cat", "txt");
    L.add(4, 2, "h", false, "a cat", "htm");
    L.add(5, 2, "p", false, "a cat", "jpg");
    L.add(6, 2, "n", false, "dog", "txt");
    // What stands before \#/ is searched for and what follows takes its place, at every
    // occurrence: "a cat" turns into "b cbt", both letters a replaced.
    L.book.setSrcRep(QStringLiteral("a\\#/b"));
    EXPECT_TRUE(L.book.s_replaceStrNR(3, QString()));
    EXPECT_EQ(L.read(3), QByteArray("b cbt"));
    EXPECT_FALSE(L.book.s_replaceStrNR(5, QString()));
    // The jpg holds the same bytes as the txt entry 3, so its format alone keeps it from being
    // rewritten.
    EXPECT_EQ(L.read(5), QByteArray("a cat"));
    const QByteArray before = L.stored(6);
    EXPECT_FALSE(L.book.s_replaceStrNR(6, QString()));
    EXPECT_EQ(L.stored(6), before);
    EXPECT_TRUE(L.book.replaceStrLX(4, QStringLiteral("cat\\#/cow")));
    EXPECT_EQ(L.read(4), QByteArray("a cow"));
    // Searching for cbt relies on the first replacement having turned entry 3 into "b cbt"; a
    // change to that step breaks this one too.
    L.book.replaceStrLXsub(2, QStringLiteral("cbt\\#/bird"));
    EXPECT_EQ(L.read(3), QByteArray("b bird"));
    coffrel::ComboList combo;
    // One folder below the root gives two lines: the folder, with its id 2 as data, and after it
    // the line for the whole content.
    EXPECT_EQ(L.book.lxToCombo2(combo), 2);
    EXPECT_EQ(combo.itemText(1), QStringLiteral("全部内容"));
    EXPECT_EQ(combo.itemData(0), 2);
}

TEST(LibraryText, MergeExtractAndTrim)
{
    Lib L(QStringLiteral("text"));
    L.add(2, 1, "F", true);
    L.add(3, 2, "one", false, gb("第一"), "txt");
    L.add(4, 2, "pic", false, "\x89PNG", "jpg");
    L.add(5, 2, "web", false, "<html><body><p>Hi <b>there</b></p><script>x()</script></body></html>", "htm");
    L.add(6, 2, "lead", false, "\r\n\r\n " + gb("　") + "\tbody", "txt");
    L.add(7, 2, "Sub", true);
    EXPECT_EQ(L.book.getTextNR(4), QString());
    EXPECT_EQ(L.book.getTextNR(3), QString::fromUtf8("第一"));
    EXPECT_TRUE(L.book.getHtmNR(5).contains(QStringLiteral("Hi there")));
    const qint32 m = L.book.combineNR({3, 4, 5}, 3, 2, QStringLiteral("merged"), true, false);
    ASSERT_GT(m, 7);
    const QString merged = coffrel::fromGB(L.read(m));
    // The fifth argument asked for numbered headings. A blank line follows the heading and the
    // text, and the picture keeps its number and heading though it has no text to give.
    EXPECT_TRUE(merged.startsWith(QString::fromUtf8("~~~《  1  》one\r\n\r\n第一\r\n\r\n~~~《  2  》pic")));
    EXPECT_TRUE(merged.endsWith(QStringLiteral("\r\n\r\n")));
    // A sub-folder of that title is never overwritten.
    EXPECT_EQ(L.book.combineNR({3}, 1, 2, QStringLiteral("Sub"), false, true), 0);
    EXPECT_TRUE(L.book.pathExist(2, QStringLiteral("Sub")));
    // Replacing a source keeps the merged entry, the other sources go.
    coffrel::Dialogs::queueAnswer(coffrel::vbYes);
    // Entry m is both a source and the entry whose title is taken, so it must survive the removal
    // of the sources while 3 goes.
    EXPECT_EQ(L.book.combineNR({m, 3}, 2, 2, QStringLiteral("merged"), false, true), m);
    EXPECT_NE(L.read(m), QByteArray("<missing>"));
    EXPECT_EQ(L.read(3), QByteArray("<missing>"));
    EXPECT_EQ(L.book.combineNR({4}, 1, 2, QStringLiteral("merged"), false, false), 0);  // answered No
    EXPECT_TRUE(L.book.deletePreNullLine(6));
    // Line breaks, the plain space and the full-width space go, but the tab in front of body
    // stays.
    EXPECT_EQ(L.read(6), QByteArray("\tbody"));
    EXPECT_TRUE(L.book.deletePreNullLine(6));  // nothing left to trim: the text stays as it is
    EXPECT_EQ(L.read(6), QByteArray("\tbody"));
    L.add(50, 2, "blank", false, "\r\n  ", "txt");
    EXPECT_FALSE(L.book.deletePreNullLine(50));
    EXPECT_EQ(L.read(50), QByteArray("\r\n  "));
    EXPECT_TRUE(L.book.HtmToTxt(5));
    // In the page a tag parts the two words, so finding them side by side shows the markup went.
    EXPECT_TRUE(L.book.getTextNR(5).contains(QStringLiteral("Hi there")));
}

TEST(LibraryText, MergedEntryFollowsTheCompressionFlagOfTexts)
{
    Lib L(QStringLiteral("text_merge_zed"));
    L.add(2, 1, "F", true);
    const QString text = QString::fromUtf8("第一段").repeated(200);
    L.add(3, 2, "one", false, gb(text.toUtf8().constData()), "txt");
    // The flag belongs to the format and not to L, so the value found is put back at the end for
    // the tests that run after this one.
    const qint16 keep = findTypeCompress(QStringLiteral("txt"));
    for (const qint16 flag : {qint16(0), qint16(1)}) {
        SCOPED_TRACE(flag);
        setTypeCompress(QStringLiteral("txt"), flag);
        coffrel::Dialogs::queueAnswer(coffrel::vbYes);  // the second round overwrites the first's entry
        const qint32 m = L.book.combineNR({3}, 1, 2, QStringLiteral("merged"), false, false);
        ASSERT_GT(m, 3);
        EXPECT_EQ(L.book.views().zedByID(m), flag != 0);
        EXPECT_EQ(coffrel::fromGB(L.read(m)), text + QStringLiteral("\r\n\r\n"));
    }
    setTypeCompress(QStringLiteral("txt"), keep);
}

TEST(LibraryText, KeptOutsideTextsAreReadFromTheirFile)
{
    Lib L(QStringLiteral("text_media"));
    L.add(2, 1, "F", true);
    const QString file = coffrel::test::freshDir(QStringLiteral("text_media_files")) + QStringLiteral("long.txt");
    QByteArray text;
    for (int i = 0; i < 600; ++i)
        text += gb("第") + QByteArray::number(i) + gb("行\r\n");  // longer than the head kept in the library
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
    f.close();
    const qint32 media = L.book.insertAMediaFile(2, file);
    ASSERT_GT(media, 0);
    // Getting back the 600 lines whole proves that the text came from the file and not from the
    // shorter head.
    EXPECT_EQ(L.book.getTextNR(media), coffrel::fromGB(text));
}
