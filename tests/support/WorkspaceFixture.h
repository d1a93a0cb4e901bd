#pragma once
// What the workspace tests share: the files below a folder with their bytes (TestSupport.h writes and reads
// one, and makes the bytes of a one-colour picture), and the program run (ShellTest) whose main window has the
// library workspace and the viewer host installed, as the program's entry installs them.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMap>
#include <QString>

#include "ShellFixture.h"
#include "app/widgets/MainWindowParts.h"
#include "workspace/widgets/LibraryWorkspace.h"
#include "workspace/widgets/MediaShowHost.h"

namespace coffrel::test {

// Every file below a folder, by its path relative to it, with its bytes.
inline QMap<QString, QByteArray> filesBelow(const QString& folder)
{
    QMap<QString, QByteArray> out;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        out.insert(QDir(folder).relativeFilePath(p), readAll(p));
    }
    return out;
}

// A program run whose main window has the library workspace and the viewer host; both factories are taken out
// again after the run.
class WorkspaceShellTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        workspace::installLibraryWorkspace();
        workspace::installMediaShowHost();
    }
    void TearDown() override
    {
        ShellTest::TearDown();
        setMainWorkspaceFactory(nullptr);
        setMainViewerHostFactory(nullptr);
    }
};

}  // namespace coffrel::test
