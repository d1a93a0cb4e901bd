/*
 * Checks folder selection at two levels: first with answers queued in the Dialogs service, so no
 * window opens, then with a real Qt dialog driven from inside its own callbacks. The queued cases
 * look at what was asked and at how the answer is tidied, while the live case follows selection,
 * validation and closing. compactPath is measured separately with a fixed font. The dialog service
 * is shared state, so a backend set by a case has to be taken out again.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>

#include "TestSupport.h"
#include "common/Dialogs.h"
#include "common/FolderPicker.h"
#include "common/widgets/FolderBrowseDialog.h"
#include "common/widgets/QtDialogBackend.h"

using coffrel::Dialogs;

namespace {
// Twips for a pixel width on the test screen (the one pixel of line width added).
qint32 twips(int px)
{
    // An inch has 1440 twips, and the cast drops the fraction. At 96 dots per inch, 100 pixels
    // give 1500, plus 1 makes 1501.
    return qint32(px * 1440.0 / QGuiApplication::primaryScreen()->logicalDotsPerInchX()) + 1;
}
}  // namespace

TEST(FolderPicker, AsksThroughTheDialogServiceAndTrimsTheAnswer)
{
    const QString dir = coffrel::test::freshDir("picker");
    Dialogs::queueAnswer(QStringLiteral("  /some/folder  "));
    EXPECT_EQ(selectFolder(0, QStringLiteral("请选择结果文件保存目录"), dir), QStringLiteral("/some/folder"));
    ASSERT_EQ(Dialogs::asked().size(), 1);
    EXPECT_EQ(Dialogs::asked()[0].kind, coffrel::DialogKind::Folder);
    EXPECT_EQ(Dialogs::asked()[0].title, QStringLiteral("请选择结果文件保存目录"));
    // freshDir ends its path with a slash, but the dialog is given the cleaned form without it.
    EXPECT_EQ(Dialogs::asked()[0].dir, QDir::cleanPath(dir));

    // Cancel gives the empty text; a missing or empty start folder opens without a selection.
    Dialogs::clearAsked();
    // No answer is queued for these two calls, which counts as a cancel.
    EXPECT_EQ(selectFolder(0, QStringLiteral("t"), dir + "missing"), QString());
    EXPECT_EQ(selectFolder(0, QStringLiteral("t"), QString()), QString());
    ASSERT_EQ(Dialogs::asked().size(), 2);
    EXPECT_TRUE(Dialogs::asked()[0].dir.isEmpty());
    EXPECT_TRUE(Dialogs::asked()[1].dir.isEmpty());
}

TEST(FolderPicker, OptionsFlagsAndFullPaths)
{
    cBrowseForFolder b;
    EXPECT_EQ(b.title(), QStringLiteral("选择目录"));
    EXPECT_EQ(b.flags(), 0);
    b.setValidateEditBox(true);
    b.setStatusText(true);
    b.setEditBox(true);
    b.setUseNewUI(true);
    // The four options together give 0x74. Turning on file-system-only adds 0x09, that is two more
    // bits, which makes 0x7D.
    EXPECT_EQ(b.flags(), 0x74);
    b.setFileSystemOnly(true);
    EXPECT_EQ(b.flags(), 0x7D);
    // Both commands act on an open dialog, so before BrowseForFolder they can only report false.
    EXPECT_FALSE(b.SetStatus(QStringLiteral("x")));  // no dialog shown
    EXPECT_FALSE(b.SetFolder(QStringLiteral("/")));
    b.setInitialDir(QStringLiteral("rel\\sub"));
    Dialogs::queueAnswer(QStringLiteral("/data/照片"));
    EXPECT_EQ(b.BrowseForFolder(), QStringLiteral("/data/照片"));
    // A relative start folder is completed from the current folder, with "\" read as a separator.
    EXPECT_EQ(b.InitialDir(), QDir::cleanPath(QDir::currentPath() + "/rel/sub"));
    EXPECT_EQ(b.DisplayName().toString(), QStringLiteral("照片"));
    EXPECT_EQ(b.SpecialFolderLocation(0x28), QDir::homePath());
    EXPECT_EQ(b.SpecialFolderLocation(12345), QString());
}

TEST(FolderPicker, CompactPathKeepsTheNameAndFits)
{
    QFont f(QStringLiteral("DejaVu Sans"));
    // A size in pixels keeps the text width independent of the screen resolution; only the width
    // argument is converted to twips.
    f.setPixelSize(12);
    const QFontMetrics fm(f);
    const QString path = QStringLiteral("/home/user/documents/projects/coffrel/pictures/holiday.jpg");
    const qint32 wide = twips(fm.horizontalAdvance(path) + 10);
    EXPECT_EQ(compactPath(path, wide, &f), path);
    // Leaves room for one leading folder, the dots and the file name, so the middle of the path
    // must be dropped.
    const qint32 narrow = twips(fm.horizontalAdvance(QStringLiteral("/home/.../holiday.jpg")) + 2);
    const QString c = compactPath(path, narrow, &f);
    EXPECT_TRUE(c.endsWith(QStringLiteral(".../holiday.jpg"))) << c.toStdString();
    // What stands before the dots has to be an unchanged beginning of the path.
    EXPECT_TRUE(path.startsWith(c.left(c.indexOf(QStringLiteral("...")))));
    EXPECT_LE(fm.horizontalAdvance(c), fm.horizontalAdvance(QStringLiteral("/home/.../holiday.jpg")) + 2);
    // Too narrow even for the name: the name itself is cut.
    const QString tiny = compactPath(path, twips(30), &f);
    EXPECT_TRUE(tiny.endsWith(QStringLiteral("...")));
    EXPECT_LE(fm.horizontalAdvance(tiny), 30);
}

namespace {
// The folder dialog open on screen (the one the dialog service shows).
coffrel::FolderBrowseDialog* openDialog()
{
    // The cast gives null when no modal window is open or it is of another kind, so callers test
    // the result first.
    return qobject_cast<coffrel::FolderBrowseDialog*>(QApplication::activeModalWidget());
}
}  // namespace

TEST(FolderPicker, EventsAndCommandsWhileTheDialogIsOpen)
{
    const QString root = QDir::cleanPath(coffrel::test::freshDir("pickerlive"));
    QDir().mkpath(root + "/a");
    QDir().mkpath(root + "/b");
    coffrel::QtDialogBackend backend;
    // The service now points to an object on this function's stack, so it must be reset before the
    // function ends.
    Dialogs::setBackend(&backend);

    cBrowseForFolder b;
    b.setInitialDir(root + "/a");
    b.setStatusText(true);
    b.setEditBox(true);
    b.setValidateEditBox(true);
    QStringList seen, invalid;
    bool initialized = false, refuseB = true;
    // Runs for a newly selected folder. Clearing allowOk refuses it, and refuseB lets the test
    // lift that refusal while the dialog is open.
    b.SelectionChanged = [&](const QString& p, bool& allowOk) {
        seen << p;
        if (refuseB && p == root + "/b")
            allowOk = false;
    };
    b.ValidationFailed = [&](const QString& text, bool& keepOpen) {
        invalid << text;
        keepOpen = invalid.size() == 1;  // the first time the dialog stays open
    };
    // Called while BrowseForFolder is still waiting on the modal dialog, so this callback plays
    // the user. It has to end by closing the dialog, or the call would not return.
    b.Initialized = [&] {
        initialized = true;
        coffrel::FolderBrowseDialog* d = openDialog();
        ASSERT_NE(d, nullptr);
        ASSERT_NE(d->statusLine(), nullptr);
        EXPECT_TRUE(b.SetStatus(QStringLiteral("请选择")));
        EXPECT_EQ(d->statusLine()->text(), QStringLiteral("请选择"));
        // The asker's refusal disables OK, and it stays disabled although the dialog refreshes it.
        EXPECT_TRUE(b.SetFolder(root + "/b"));
        EXPECT_EQ(d->directory().absolutePath(), root + "/b");
        EXPECT_FALSE(d->okButton()->isEnabled());
        // Accepting directly goes past the disabled button, so the dialog itself must also refuse.
        d->accept();
        EXPECT_TRUE(d->isVisible()) << "OK is refused";
        refuseB = false;
        EXPECT_TRUE(b.SetFolder(root + "/a"));
        EXPECT_TRUE(d->okButton()->isEnabled());
        // A typed name that is no folder: reported; kept open the first time, closed the second.
        auto* edit = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(edit, nullptr);
        edit->setText(QStringLiteral("nowhere"));
        d->accept();
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(d->statusLine()->text(), QStringLiteral("Path invalid: nowhere"));
        EXPECT_FALSE(d->okButton()->isEnabled());
        edit->setText(QStringLiteral("nowhere2"));
        // setText does not emit textEdited, which Qt reserves for typing. It is sent by hand here
        // so that the dialog reacts as it would to a user's edit before the second accept.
        emit edit->textEdited(edit->text());
        d->accept();
    };
    // The second failure left keepOpen false, so the dialog closes without a folder and the result
    // is empty.
    EXPECT_EQ(b.BrowseForFolder(), QString()) << "closed after the failed validation";
    EXPECT_TRUE(initialized);
    EXPECT_TRUE(seen.contains(root + "/b"));
    EXPECT_TRUE(seen.contains(root + "/a"));
    EXPECT_EQ(invalid, (QStringList{"Path invalid: nowhere", "Path invalid: nowhere2"}));
    EXPECT_FALSE(b.SetStatus(QStringLiteral("x"))) << "no dialog any more";

    // A folder chosen: its path comes back; without a status line or edit box the dialog has neither.
    cBrowseForFolder plain;
    plain.setInitialDir(root + "/b");
    plain.Initialized = [&] {
        coffrel::FolderBrowseDialog* d = openDialog();
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->statusLine(), nullptr);
        // The edit field exists in the dialog even when it was not asked for; it is merely hidden.
        EXPECT_FALSE(d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->isVisible());
        d->accept();
    };
    // Accepting at once returns the start folder, since that is what the dialog opens on.
    EXPECT_EQ(plain.BrowseForFolder(), root + "/b");
    EXPECT_EQ(plain.DisplayName().toString(), QStringLiteral("b"));
    Dialogs::setBackend(nullptr);
}
