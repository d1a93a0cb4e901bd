// The main window's commands that are declared but have no provider yet, with every folder installed as
// src/main.cpp installs them. The list is kept here: a folder that provides one strikes it from the list in
// the same commit, and the last folder empties it.
#include <gtest/gtest.h>

#include <QStringList>
#include <vector>

#include "ShellFixture.h"
#include "app/widgets/MainWindow.h"
#include "app/widgets/MainWindowParts.h"
#include "archives/widgets/Install.h"
#include "batch/widgets/Install.h"
#include "composition/widgets/Install.h"
#include "gl3d/widgets/Install.h"
#include "librarytools/widgets/Install.h"
#include "pictures/widgets/Install.h"
#include "workspace/widgets/Install.h"
#include "workspace/widgets/LibraryWorkspace.h"

namespace {

// The declared commands no folder provides yet, by name.
const std::vector<const char*> withoutProvider = {};

class ProgramCommands : public coffrel::test::ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        // The installs of src/main.cpp, in its order.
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
        ShellTest::TearDown();
        coffrel::setMainWorkspaceFactory(nullptr);
        coffrel::setMainViewerHostFactory(nullptr);
        coffrel::setMainPopupLayerFactory(nullptr);
    }
};

TEST_F(ProgramCommands, TheCommandsWithoutAProviderAreTheWrittenList)
{
    ASSERT_TRUE(start());
    FormTamsel私密保险库* w = open();
    auto* ws = dynamic_cast<coffrel::workspace::LibraryWorkspace*>(w->workspace());
    ASSERT_NE(ws, nullptr);
    const coffrel::workspace::CommandTable& table = ws->menus().commands();
    QStringList missing;
    for (const QString& name : table.names())
        if (!table.isProvided(name))
            missing << name;
    missing.sort();
    QStringList written;
    for (const char* name : withoutProvider)
        written << QString::fromUtf8(name);
    written.sort();
    QStringList providedNow, notListed;
    for (const QString& name : written)
        if (!missing.contains(name))
            providedNow << name;
    for (const QString& name : missing)
        if (!written.contains(name))
            notListed << name;
    EXPECT_TRUE(missing == written) << "provided now, strike from the list: "
                                    << providedNow.join(QLatin1Char(' ')).toStdString()
                                    << "\nwithout a provider, not listed: " << notListed.join(QLatin1Char(' ')).toStdString();
}

}  // namespace
