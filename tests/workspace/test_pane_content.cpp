// The entry content commands: an entry's content replaced by a disk file, find and replace over the texts of
// a category, and the conversions of entries and files from UTF-16 or UTF-8 to code page 936.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "PaneRig.h"
#include "common/Dialogs.h"
#include "common/TextCodec.h"

using coffrel::Dialogs;
using coffrel::keyOfId;
using coffrel::test::PaneRig;

namespace {

using coffrel::test::readAll;
using coffrel::test::writeFile;

QByteArray utf16(const QString& s)
{
    QByteArray b("\xFF\xFE", 2);
    b.append(reinterpret_cast<const char*>(s.utf16()), s.size() * 2);
    return b;
}

// The last message box asked, "" when none.
QString lastBox()
{
    const auto asked = Dialogs::asked();
    return asked.isEmpty() ? QString() : asked.last().text;
}

TEST(PaneContent, AnEntryTakesTheContentAndFormatOfExactlyOneFileRow)
{
    PaneRig rig;
    ASSERT_TRUE(rig.open());
    ctreebook& b = rig.book();
    const QString dir = coffrel::test::freshDir(QStringLiteral("content-files"));
    const QByteArray jpg("\xFF\xD8\xFF\xE0 not really a picture", 26);
    writeFile(dir + QStringLiteral("pic.jpg"), jpg);
    const QString elsewhere = writeFile(coffrel::test::freshDir(QStringLiteral("content-else")) + QStringLiteral("far.txt"),
                                        QByteArray("from a full path"));
    rig.window.folder = QDir::cleanPath(dir);

    struct Refusal {
        const char* selected;
        QStringList rows;
        const char* box;
    };
    const Refusal refusals[] = {
        {"2id", {QStringLiteral("pic.jpg")}, "请选中一个要替换文章的标题!(类别不能用文章替换)"},
        {"3id", {}, "请选择一个文件!"},
        {"3id", {QStringLiteral("pic.jpg"), QStringLiteral("far.txt")}, "只能选择一个文件!"},
    };
    for (const Refusal& r : refusals) {
        rig.select(QString::fromLatin1(r.selected));
        rig.window.fileRows = r.rows;
        rig.pane.replaceEntryContentFromFile();
        EXPECT_EQ(lastBox(), QString::fromUtf8(r.box));
        EXPECT_EQ(rig.window.busyDepth, 0) << "the hourglass stays on";
        EXPECT_EQ(b.gsByid(3), QStringLiteral("txt"));
        EXPECT_EQ(coffrel::test::TestLibrary::readFrom(b, 3), QByteArray("hello library"));
    }

    // A ".jpg" row: the entry keeps its title and takes the picture's format and bytes.
    rig.window.fileRows = {QStringLiteral("pic.jpg")};
    rig.pane.replaceEntryContentFromFile();
    EXPECT_EQ(rig.window.status(), QStringLiteral("<说明>的内容替换成功."));
    EXPECT_EQ(b.gsByid(3), QStringLiteral("jpg"));
    EXPECT_EQ(b.BTByID(3), QStringLiteral("说明"));
    EXPECT_EQ(coffrel::test::TestLibrary::readFrom(b, 3), jpg);
    EXPECT_EQ(rig.tree().nodeText(QStringLiteral("3id")), QStringLiteral("说明"));

    // A row holding a full path is used as it stands.
    rig.window.fileRows = {elsewhere};
    rig.pane.replaceEntryContentFromFile();
    EXPECT_EQ(coffrel::test::TestLibrary::readFrom(b, 3), QByteArray("from a full path"));
}

TEST(PaneContent, FindAndReplaceReportsOverEveryTextItVisitedNotTheLastOne)
{
    PaneRig rig;
    rig.lib.add(6, 2, QStringLiteral("二"), false, QByteArray("hello again"), QStringLiteral("txt"));
    rig.lib.add(7, 2, QStringLiteral("三"), false, QByteArray("nothing to change"), QStringLiteral("txt"));
    rig.lib.add(8, 2, QStringLiteral("网页"), false, QByteArray("hello page"), QStringLiteral("htm"));
    rig.lib.add(9, 4, QStringLiteral("深"), false, QByteArray("hello deep"), QStringLiteral("txt"));
    rig.lib.add(10, 5, QStringLiteral("只有网页"), false, QByteArray("hello html"), QStringLiteral("htm"));
    rig.lib.add(11, 5, QStringLiteral("图"), false, QByteArray("hello pixels"), QStringLiteral("jpg"));
    ASSERT_TRUE(rig.open());
    ctreebook& b = rig.book();
    rig.pane.setReplaceList(QStringLiteral("hello\\#/bye\r\n"));
    const auto text = [&](qint32 id) { return coffrel::test::TestLibrary::readFrom(b, id); };

    // Category 2 without its sub-categories: both matching texts change although the last one (7) does not.
    rig.select(QStringLiteral("2id"));
    rig.pane.replaceInCategory(false);
    EXPECT_TRUE(rig.window.status().startsWith(QStringLiteral("替换 文档成功!"))) << rig.window.status().toStdString();
    EXPECT_TRUE(rig.window.status().contains(QStringLiteral("2/3"))) << rig.window.status().toStdString();
    EXPECT_EQ(text(3), QByteArray("bye library"));
    EXPECT_EQ(text(6), QByteArray("bye again"));
    EXPECT_EQ(text(7), QByteArray("nothing to change"));
    EXPECT_EQ(text(8), QByteArray("hello page"));   // only "txt" entries of a category
    EXPECT_EQ(text(9), QByteArray("hello deep"));   // not below
    EXPECT_TRUE(rig.window.wrote(QStringLiteral("处理 二 成功!")));

    // With the sub-categories: the text of category 4 changes; the last category visited changed nothing.
    rig.pane.replaceInCategory(true);
    EXPECT_TRUE(rig.window.status().startsWith(QStringLiteral("替换 文档成功!"))) << rig.window.status().toStdString();
    EXPECT_EQ(text(9), QByteArray("bye deep"));

    // A category of web pages and a picture entry: nothing processed, failure.
    for (const char* k : {"5id", "11id"}) {
        rig.select(QString::fromLatin1(k));
        rig.pane.replaceInCategory(false);
        EXPECT_TRUE(rig.window.status().startsWith(QStringLiteral("替换 ") + rig.tree().nodeText(QString::fromLatin1(k)) +
                                                   QStringLiteral("失败!")))
            << rig.window.status().toStdString();
    }
    EXPECT_EQ(text(10), QByteArray("hello html"));
    EXPECT_EQ(text(11), QByteArray("hello pixels"));
}

TEST(PaneContent, ConversionsToCodePage936TakeOnlyTextInTheEncodingNamed)
{
    const QString chinese = QStringLiteral("中文内容");
    const QByteArray gbk = coffrel::toGB(chinese);
    PaneRig rig;
    rig.lib.add(6, 2, QStringLiteral("宽字符"), false, utf16(chinese), QStringLiteral("txt"));
    rig.lib.add(7, 2, QStringLiteral("八位"), false, chinese.toUtf8(), QStringLiteral("txt"));
    rig.lib.add(8, 2, QStringLiteral("国标"), false, gbk, QStringLiteral("txt"));
    rig.lib.add(9, 2, QStringLiteral("图"), false, QByteArray("\x89PNG", 4), QStringLiteral("png"));
    ASSERT_TRUE(rig.open());
    ctreebook& b = rig.book();

    struct Case {
        const char* key;
        bool fromUtf8;
        const char* status;  // the start of the status line
        QByteArray after;    // the content afterwards ("" for no entry)
    };
    const Case cases[] = {
        {"8id", true, "转换文本失败!", gbk},   // GBK text is no UTF-8: it would be garbled
        {"8id", false, "转换文本失败!", gbk},
        {"7id", false, "转换文本失败!", chinese.toUtf8()},
        {"6id", true, "转换文本失败!", utf16(chinese)},
        {"2id", false, "只能转换文本文件!", {}},
        {"9id", true, "只能转换文本文件!", QByteArray("\x89PNG", 4)},
        {"6id", false, "转换文本成功!", gbk},
        {"7id", true, "转换文本成功!", gbk},
    };
    for (const Case& c : cases) {
        rig.select(QString::fromLatin1(c.key));
        rig.pane.convertEntryToAnsi(c.fromUtf8);
        EXPECT_TRUE(rig.window.status().startsWith(QString::fromUtf8(c.status)))
            << c.key << " " << c.fromUtf8 << " " << rig.window.status().toStdString();
        if (!c.after.isEmpty())
            EXPECT_EQ(coffrel::test::TestLibrary::readFrom(b, coffrel::idFromKey(QString::fromLatin1(c.key))), c.after)
                << c.key << " " << c.fromUtf8;
    }
    rig.treeWidget.setCurrentItem(nullptr);
    rig.pane.convertEntryToAnsi(false);
    EXPECT_EQ(rig.window.status(), QStringLiteral("请选择要转换的主题!"));

    // Disk files: the extension is compared in lower case; other files and wrong encodings fail; an empty
    // file is left alone without a word.
    const QString dir = coffrel::test::freshDir(QStringLiteral("convert-files"));
    const QString upper = writeFile(dir + QStringLiteral("UP.TXT"), chinese.toUtf8());
    const QString doc = writeFile(dir + QStringLiteral("x.doc"), chinese.toUtf8());
    const QString gbFile = writeFile(dir + QStringLiteral("gb.txt"), gbk);
    const QString empty = writeFile(dir + QStringLiteral("empty.txt"), QByteArray());
    rig.window.filePath = upper;
    rig.pane.convertFileToAnsi(true);
    EXPECT_EQ(rig.window.status(), QStringLiteral("文件<") + upper + QStringLiteral(">成功转换."));
    EXPECT_EQ(readAll(upper), gbk);
    for (const QString& f : {doc, gbFile}) {
        rig.window.filePath = f;
        rig.pane.convertFileToAnsi(true);
        EXPECT_TRUE(rig.window.status().startsWith(QStringLiteral("文件<") + f + QStringLiteral(">转换失败！")))
            << rig.window.status().toStdString();
    }
    EXPECT_EQ(readAll(gbFile), gbk);
    rig.window.filePath = empty;
    const auto lines = rig.window.lines.size();
    rig.pane.convertFileToAnsi(false);
    EXPECT_EQ(rig.window.lines.size(), lines);
    EXPECT_EQ(readAll(empty), QByteArray());
    EXPECT_EQ(rig.window.busyDepth, 0);
}

}  // namespace
