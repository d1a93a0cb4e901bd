#pragma once
// A program run (ShellTest) with the folder and archive reading windows on a folder of the test's own: the
// test writes its files below `root` in its SetUp; the windows are opened on it when asked for and closed, with
// any answers left queued, before the run ends.
#include <QString>
#include <memory>

#include "ShellFixture.h"
#include "archives/widgets/FormTreePath.h"
#include "archives/widgets/FormTreeZip.h"
#include "common/Dialogs.h"
#include "library/widgets/QtTreeControls.h"

namespace coffrel::test {

class ReadingShellTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        ASSERT_TRUE(start());
        coffrel::Dialogs::clearAnswers();
    }
    void TearDown() override
    {
        folderWindow.reset();
        zipWindow.reset();
        coffrel::Dialogs::clearAnswers();
        ShellTest::TearDown();
    }
    archives::FormTreePath& openFolderWindow()
    {
        folderWindow = std::make_unique<archives::FormTreePath>();
        folderWindow->setCurrWorkDir(root);
        folderWindow->load();
        folderWindow->show();
        return *folderWindow;
    }
    archives::FormTreeZip& openZipWindow(const QString& zip)
    {
        zipWindow = std::make_unique<archives::FormTreeZip>();
        zipWindow->setZipFile(zip);
        zipWindow->load();
        zipWindow->show();
        return *zipWindow;
    }
    // The folder window's key of the file or folder `name` below root.
    QString keyOf(archives::FormTreePath& w, const QString& name)
    {
        return w.ctp().path2Key(root + QLatin1Char('/') + name);
    }
    // Selects `name` in the folder window and opens it as a click on its node does.
    void open(archives::FormTreePath& w, const QString& name)
    {
        w.treeView().setSelectedKey(keyOf(w, name));
        w.tvw2Click();
    }
    QString root;  // the folder, without a trailing "/"
    std::unique_ptr<archives::FormTreePath> folderWindow;
    std::unique_ptr<archives::FormTreeZip> zipWindow;
};

}  // namespace coffrel::test
