// The disk batch window's "解压文件" tab on archives the tests write themselves: what it extracts, in which order,
// what it asks through the dialog service and what the readers tell its status line.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include "../archives/ArchiveFixture.h"
#include "TestSupport.h"
#include "batch/widgets/BatchWindows.h"
#include "common/Dialogs.h"

using coffrel::DialogKind;
using coffrel::DialogRequest;
using coffrel::Dialogs;
using namespace coffrel::test;

namespace {
// Every text the status line shows while a button runs (the window lets events run as it writes it).
class StatusLog {
public:
    explicit StatusLog(const coffrel::batch::BatchFrame& w) : m_w(w)
    {
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const QString now = m_w.statusText();
            if (m_texts.isEmpty() || m_texts.last() != now)
                m_texts << now;
        });
        m_timer.start();
    }
    QStringList texts() const { return m_texts; }
    QStringList startingWith(const QString& prefix) const
    {
        QStringList out;
        for (const QString& t : m_texts)
            if (t.startsWith(prefix))
                out << t;
        return out;
    }

private:
    const coffrel::batch::BatchFrame& m_w;
    QTimer m_timer;
    QStringList m_texts;
};

QList<DialogRequest> askedOf(DialogKind kind)
{
    QList<DialogRequest> out;
    for (const DialogRequest& r : Dialogs::asked())
        if (r.kind == kind)
            out << r;
    return out;
}

QStringList rowNames(QTreeWidget* t)
{
    QStringList out;
    for (int i = 0; i < t->topLevelItemCount(); ++i)
        out << t->topLevelItem(i)->text(0);
    return out;
}
}  // namespace

// With the target box empty the window asks first and extracts into the source folder; declining extracts
// nothing. Archives go from the bottom row up, an upper-case ".ZIP" to the zip reader, and a file that is no
// archive fails with the reader's word in the status line.
TEST(BatchArchiveTab, ExtractsTheSelectedArchivesIntoTheSourceFolderOnceConfirmed)
{
    const QString src = freshDir(QStringLiteral("unpack-src")) + QStringLiteral("in");
    QDir().mkpath(src);
    ASSERT_TRUE(writeZipFile(src + QStringLiteral("/a.zip"), {zipFile("c.txt", "c"), zipFile("d/b.txt", "b")}));
    ASSERT_TRUE(writeZipFile(src + QStringLiteral("/B.ZIP"), {zipFile("e.txt", "e")}));
    ASSERT_TRUE(writeBytes(src + QStringLiteral("/junk.rar"), "no archive at all"));
    ASSERT_TRUE(writeBytes(src + QStringLiteral("/note.txt"), "left alone"));

    Form批量处理文件 w;
    w.setPath(src);
    w.edit(QStringLiteral("Text18"))->setText(QStringLiteral("*"));
    w.button(QStringLiteral("Command9"))->click();
    QTreeWidget* t = w.table(7);
    ASSERT_EQ(t->topLevelItemCount(), 4) << rowNames(t).join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(w.statusText(), QStringLiteral("共搜索到 4 文件。"));
    QStringList selected;
    for (int i = 0; i < t->topLevelItemCount(); ++i)
        if (!t->topLevelItem(i)->text(0).endsWith(QLatin1String("note.txt"))) {
            t->topLevelItem(i)->setSelected(true);
            selected << t->topLevelItem(i)->text(0);
        }

    Dialogs::queueAnswer(coffrel::vbNo);
    w.button(QStringLiteral("Command28"))->click();
    const QList<DialogRequest> asked = askedOf(DialogKind::Message);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].text, QStringLiteral("你确信要解压到 ") + src + QStringLiteral(" 目录吗？"));
    EXPECT_EQ(asked[0].title, QStringLiteral("提示"));
    EXPECT_FALSE(QFileInfo::exists(src + QStringLiteral("/c.txt")));

    StatusLog log(w);
    Dialogs::queueAnswer(coffrel::vbYes);
    w.button(QStringLiteral("Command28"))->click();
    EXPECT_EQ(readBytes(src + QStringLiteral("/c.txt")), QByteArray("c"));
    EXPECT_EQ(readBytes(src + QStringLiteral("/d/b.txt")), QByteArray("b"));  // "解压到子目录" keeps the folders
    EXPECT_EQ(readBytes(src + QStringLiteral("/e.txt")), QByteArray("e"));
    EXPECT_EQ(w.statusText(), QStringLiteral("共解压 3 个文件。1 个文件解压失败。"));
    EXPECT_EQ(t->topLevelItemCount(), 4);  // the rows stay

    QStringList order;
    for (const QString& s : log.startingWith(QStringLiteral("正在解压<")))
        order << s.mid(5, s.size() - 5 - 7);
    QStringList bottomUp = selected;
    std::reverse(bottomUp.begin(), bottomUp.end());
    EXPECT_EQ(order, bottomUp) << log.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(log.texts().contains(src + QStringLiteral("/junk.rar 不是一个 RAR 文件。")))
        << log.texts().join(QLatin1Char('|')).toStdString();
}

// The archive password is never shown as typed; a password the zip needs is asked in the password window, not
// an input box; a missing RAR volume is told in the status line and asked for with an open-file dialog, and the
// reader's file events show there too.
TEST(BatchArchiveTab, AsksPasswordsInThePasswordWindowAndMissingVolumesWithAFileDialog)
{
    const QString d = freshDir(QStringLiteral("unpack-ask"));
    const QString src = d + QStringLiteral("in");
    QDir().mkpath(src);
    Form批量处理文件 w;
    w.setPath(src);
    EXPECT_EQ(w.edit(QStringLiteral("Text17"))->echoMode(), QLineEdit::Password);

    if (const QString zip = zipTool(); !zip.isEmpty()) {
        ASSERT_TRUE(writeBytes(d + QStringLiteral("secret.txt"), "hidden words"));
        ASSERT_EQ(QProcess::execute(zip, {QStringLiteral("-q"), QStringLiteral("-j"), QStringLiteral("-P"), QStringLiteral("pw"),
                                          src + QStringLiteral("/enc.zip"), d + QStringLiteral("secret.txt")}),
                  0);
        w.edit(QStringLiteral("Text18"))->setText(QStringLiteral("zip"));
        w.edit(QStringLiteral("Text19"))->setText(d + QStringLiteral("out-zip"));
        w.button(QStringLiteral("Command9"))->click();
        ASSERT_EQ(w.table(7)->topLevelItemCount(), 1);
        w.table(7)->selectAll();
        Dialogs::queueAnswer(QStringLiteral("pw"));
        w.button(QStringLiteral("Command28"))->click();
        EXPECT_EQ(readBytes(d + QStringLiteral("out-zip/secret.txt")), QByteArray("hidden words"));
        const QList<DialogRequest> asked = askedOf(DialogKind::Custom);
        ASSERT_EQ(asked.size(), 1);
        EXPECT_EQ(asked[0].customKind, QStringLiteral("password"));
        EXPECT_EQ(asked[0].text, QStringLiteral("请输入此压缩文件密码："));
        EXPECT_TRUE(askedOf(DialogKind::Input).isEmpty());
        EXPECT_EQ(w.statusText(), QStringLiteral("共解压 1 个文件。0 个文件解压失败。"));
    }

    QByteArray data;
    for (int i = 0; i < 3000; ++i)
        data += QByteArray::number(i) + ' ';
    const QStringList vols = writeRarVolumes(src + QStringLiteral("/set"), RarItem{"big.txt", data}, 3);
    ASSERT_EQ(vols.size(), 3);
    QDir().mkpath(d + QStringLiteral("elsewhere"));
    const QString moved = d + QStringLiteral("elsewhere/set.part3.rar");
    ASSERT_TRUE(QFile::rename(vols[2], moved));
    w.edit(QStringLiteral("Text18"))->setText(QStringLiteral("rar"));
    w.button(QStringLiteral("Command9"))->click();
    QTreeWidget* t = w.table(7);
    ASSERT_EQ(t->topLevelItemCount(), 2);  // the first two volumes
    Dialogs::clearAsked();
    for (const auto& [out, answer, done] :
         {std::tuple{QStringLiteral("out-rar"), moved, true}, std::tuple{QStringLiteral("out-none"), QString(), false}}) {
        SCOPED_TRACE(out.toStdString());
        Dialogs::clearAsked();
        w.edit(QStringLiteral("Text19"))->setText(d + out);
        t->clearSelection();
        t->topLevelItem(0)->setSelected(true);
        Dialogs::queueAnswer(answer);
        StatusLog log(w);
        w.button(QStringLiteral("Command28"))->click();
        const QList<DialogRequest> asked = askedOf(DialogKind::OpenFile);
        ASSERT_EQ(asked.size(), 1);
        EXPECT_EQ(asked[0].title, QStringLiteral("文件 set.part3.rar 不存在！"));
        EXPECT_EQ(asked[0].filter, QStringLiteral("rar文件 (*.rar)"));
        EXPECT_TRUE(log.texts().contains(QStringLiteral("文件 set.part3.rar 不存在！"))) << log.texts().join(QLatin1Char('|')).toStdString();
        EXPECT_FALSE(log.startingWith(QStringLiteral("正处理文件: big.txt ")).isEmpty()) << log.texts().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(readBytes(d + out + QStringLiteral("/big.txt")), done ? data : QByteArray());
        EXPECT_EQ(w.statusText(), done ? QStringLiteral("共解压 1 个文件。0 个文件解压失败。") : QStringLiteral("共解压 1 个文件。1 个文件解压失败。"));
    }
}
