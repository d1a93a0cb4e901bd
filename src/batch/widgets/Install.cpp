/*
 * Connects the workspace to the batch windows through three services that install() registers with
 * coffrel::provide. The commands read a pane's selection when they run, hand it to the window from
 * instance() and show it, so a second use retargets the same window. The replacement list editor
 * works differently: it is a new modal dialog each time, and its result goes back to the library
 * pane and to disk.
 */
#include "batch/widgets/Install.h"

#include <QApplication>
#include <memory>

#include "batch/widgets/BatchWindows.h"
#include "batch/widgets/ToolWindows.h"
#include "common/AppGlobals.h"
#include "common/Provided.h"
#include "common/clsFilePath.h"
#include "library/ctreebook.h"
#include "ui/widgets/ShowAboveModal.h"
#include "workspace/CommandTable.h"
#include "workspace/FileSystemPane.h"
#include "workspace/LibraryPane.h"
#include "workspace/WorkspaceHooks.h"

namespace coffrel::batch {

namespace {
void showModeless(QWidget* w)
{
    // Opened from a modal window (the two-library window's "批量修改库内容"), it goes on top of it.
    coffrel::showAboveModal(w);
}

void openSplitter(const QString& path)
{
    Form批量分解文件* w = Form批量分解文件::instance();
    w->setPath(path);
    showModeless(w);
}

class Splitter : public workspace::TextSplitterWindow {
public:
    void open(const QString& path) override { openSplitter(path); }
};

class BatchEditor : public workspace::LibraryBatchEditor {
public:
    void open(ctreebook* book, qint32 categoryId) override
    {
        // A null or closed library opens nothing. The library is set before the id, because the id
        // names a category or entry of that library.
        if (!book || !book->openOK())
            return;
        Form批量修改书库* w = Form批量修改书库::instance();
        w->setCbook(book);
        w->setBooklxid(categoryId);
        showModeless(w);
    }
};

class Commands : public workspace::WorkspaceCommands {
public:
    void provide(workspace::CommandTable& commands, const workspace::WorkspaceParts& parts) override
    {
        // The lambdas run after this call has returned, so they capture the panes' addresses and
        // not the parts reference; the panes must outlive the commands.
        workspace::LibraryPane* library = &parts.library;
        workspace::FileSystemPane* files = &parts.files;
        commands.provide(QStringLiteral("批量修改书库内容"), [library] {
            if (auto* editor = coffrel::provided<workspace::LibraryBatchEditor>())
                editor->open(library->book(), library->selectedId());
        });
        commands.provide(QStringLiteral("openBatchFilesWindow"), [files] {
            Form批量处理文件* w = Form批量处理文件::instance();
            w->setPath(files->selectedFolder());
            showModeless(w);
        });
        commands.provide(QStringLiteral("splitFolderFiles"), [files] { openSplitter(files->selectedFolder()); });
        commands.provide(QStringLiteral("splitFile"), [files] { openSplitter(files->selectedFilePath()); });
        commands.provide(QStringLiteral("编辑替换串组"), [library] {
            FormReplace w(QApplication::activeWindow());
            w.setReplaceStr(library->replaceList());
            w.exec();
            if (w.replaceStr().isEmpty())
                return;  // cancelled or emptied: the old list and its file stay
            // The pane gets the new list first, so it holds it even when there is no clsFilePath
            // to save the file with.
            library->setReplaceList(w.replaceStr());
            if (clsFilePath* fp = coffrel::filePath())
                fp->saveTxtFile(clsStrOP::replacementListFile(), w.replaceStr());
        });
    }
};
}  // namespace

void install()
{
    // Ownership of each object passes on here. The batch editor is looked up only when its command
    // runs, so the order of registration does not matter to it.
    coffrel::provide<workspace::WorkspaceCommands>(std::make_unique<Commands>());
    coffrel::provide<workspace::LibraryBatchEditor>(std::make_unique<BatchEditor>());
    coffrel::provide<workspace::TextSplitterWindow>(std::make_unique<Splitter>());
}

}  // namespace coffrel::batch
