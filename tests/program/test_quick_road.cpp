// The command line's options as the program runs them (every folder installed as src/main.cpp installs them):
// -a adds the items to a library the user picks, -n to a new library, -x exports a library into a folder; each
// opens the quick add and export window in its mode, its run leaves the files a person expects, and the
// program ends with the window, without the main window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QPushButton>
#include <QTimer>

#include "LibraryFixture.h"
#include "ShellFixture.h"
#include "TestSupport.h"
#include "app/widgets/AppMain.h"
#include "archives/widgets/Install.h"
#include "batch/widgets/Install.h"
#include "common/Dialogs.h"
#include "composition/widgets/Install.h"
#include "gl3d/widgets/Install.h"
#include "library/ctreebook.h"
#include "librarytools/QuickAdd.h"
#include "librarytools/widgets/FormAddLib.h"
#include "librarytools/widgets/Install.h"
#include "pictures/widgets/Install.h"
#include "workspace/widgets/Install.h"

namespace {

using coffrel::test::writeFile;

// Sorted titles of the content entries below node 1, so that tests need not know the order of ids.
// A library that won't open yields a marker title, which fails the comparison with a readable
// reason. Folders are not listed: docs/sub/two.txt adds "two" but no "sub".
QStringList titlesIn(const QString& library)
{
    ctreebook book;
    QStringList out;
    if (!book.openDB(library))
        return {QStringLiteral("<cannot open>")};
    QList<qint32> ids;
    book.getAllNRSubID2(1, ids);
    for (qint32 id : ids)
        out << book.BTByID(id);
    out.sort();
    return out;
}

class QuickRoad : public coffrel::test::ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        coffrel::workspace::install();
        coffrel::librarytools::install();
        coffrel::pictures::install();
        coffrel::archives::install();
        coffrel::batch::install();
        coffrel::composition::install();
        coffrel::gl3d::install();
    }
    void TearDown() override
    {
        // Answers left in the queue by a failed test are dropped here, so they can't answer a
        // dialog of the next one.
        coffrel::Dialogs::clearAnswers();
        ShellTest::TearDown();
    }
    // Runs the program with the arguments; `use` gets the quick window once it shows (then "执行" and "退出").
    int runProgram(const QStringList& args, const std::function<void(FormAddLib&)>& use)
    {
        // ModUI::Main returns when the program is over, so the window has to be driven from inside
        // its event loop. This timer does that; it is local, and its lambda's references stay
        // valid until Main returns.
        QTimer poll;
        int tries = 0;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            FormAddLib* w = nullptr;
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* f = dynamic_cast<FormAddLib*>(top); f && f->isVisible())
                    w = f;
            if (!w) {
                // At one poll each 50 ms, the 401st miss comes after about 20 seconds. Closing all
                // windows then lets the program end instead of hanging the test run.
                if (++tries > 400) {
                    ADD_FAILURE() << "the quick add and export window never showed";
                    QApplication::closeAllWindows();
                }
                return;
            }
            // Stopped before anything is clicked: if a click runs a nested event loop, another
            // tick would drive the same window a second time.
            poll.stop();
            shown = true;
            use(*w);
            w->Command2->click();
            // Read between the two clicks, after the run has reported and before the window is
            // told to leave; the copy outlives the window.
            status = w->statusText();
            w->Command3->click();
        });
        poll.start(50);
        ModUI::RunOptions o;
        o.keepDialogBackend = true;
        // Records a main window that should not appear; the callers expect the flag to stay false.
        o.onShown = [&](FormTamsel私密保险库&) { mainWindowShown = true; };
        return ModUI::Main(*qApp, args, o);
    }
    // These carry over from one runProgram call to the next, so each block of the test resets both
    // flags before its run.
    bool shown = false, mainWindowShown = false;
    QString status;
};

TEST_F(QuickRoad, EachOptionOpensTheWindowInItsModeAndDoesItsRun)
{
    const QString dir = coffrel::test::freshDir(QStringLiteral("quick-road"));
    // One file lies at the top of docs and one in a subfolder, so the -n run has to descend to
    // reach its count of 2; three.txt stays outside docs for the -a run.
    writeFile(dir + QStringLiteral("docs/one.txt"), "one");
    writeFile(dir + QStringLiteral("docs/sub/two.txt"), "two");
    writeFile(dir + QStringLiteral("three.txt"), "three");
    coffrel::test::TestLibrary existing(QStringLiteral("quick-existing"));
    existing.add(2, 1, QStringLiteral("旧的"), false, QByteArray("kept"), QStringLiteral("txt"));
    // Closed so that the program, and later titlesIn, can open the file themselves.
    existing.book.closeDB();

    {
        SCOPED_TRACE("-a: into the library the user picks");
        shown = mainWindowShown = false;
        const int rc = runProgram({QStringLiteral("-a"), dir + QStringLiteral("three.txt")}, [&](FormAddLib& w) {
            EXPECT_FALSE(w.quick().newLibraryMode());
            EXPECT_FALSE(w.quick().exportMode());
            // The answer has to be queued before the click, because the click is what asks for the
            // library.
            coffrel::Dialogs::queueAnswer(existing.path);
            w.Command1->click();
            EXPECT_EQ(w.text1->currentText(), existing.path);
        });
        EXPECT_EQ(rc, 0);
        EXPECT_TRUE(shown);
        EXPECT_FALSE(mainWindowShown);
        EXPECT_EQ(status, QStringLiteral("共导入 1 个文件。"));
        // The old entry must survive beside the new one. The sort goes by character code, so the
        // Latin title comes first.
        EXPECT_EQ(titlesIn(existing.path), (QStringList{QStringLiteral("three"), QStringLiteral("旧的")}));
    }
    // The new library takes the folder's name and lies next to it: docs gives docs.cfk. The -x
    // block below exports this file, so it depends on the -n block having run.
    const QString made = dir + QStringLiteral("docs.cfk");
    {
        SCOPED_TRACE("-n: into a new library beside the first item");
        shown = mainWindowShown = false;
        const int rc = runProgram({QStringLiteral("-n"), dir + QStringLiteral("docs")}, [&](FormAddLib& w) {
            EXPECT_TRUE(w.quick().newLibraryMode());
            // Both sides are made absolute, so a different spelling of the same path doesn't fail
            // the check.
            EXPECT_EQ(QFileInfo(w.text1->currentText()).absoluteFilePath(), QFileInfo(made).absoluteFilePath());
        });
        EXPECT_EQ(rc, 0);
        EXPECT_TRUE(shown);
        EXPECT_FALSE(mainWindowShown);
        EXPECT_EQ(status, QStringLiteral("共导入 2 个文件。"));
        EXPECT_EQ(titlesIn(made), (QStringList{QStringLiteral("one"), QStringLiteral("two")}));
    }
    {
        SCOPED_TRACE("-x: the library exported into a folder");
        shown = mainWindowShown = false;
        const QString out = coffrel::test::freshDir(QStringLiteral("quick-export"));
        const int rc = runProgram({QStringLiteral("-x"), made}, [&](FormAddLib& w) {
            EXPECT_TRUE(w.quick().exportMode());
            // The target folder is typed into the box, so no dialog answer is needed here.
            w.text1->setEditText(out);
        });
        EXPECT_EQ(rc, 0);
        EXPECT_TRUE(shown);
        EXPECT_FALSE(mainWindowShown);
        QStringList files;
        // Subfolders are searched but bare file names kept, so the check holds wherever in the
        // export two.txt ends up.
        QDirIterator it(out, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString p = it.next();
            files << QFileInfo(p).fileName();
        }
        files.sort();
        EXPECT_EQ(files, (QStringList{QStringLiteral("one.txt"), QStringLiteral("two.txt")})) << status.toStdString();
    }
}

}  // namespace
