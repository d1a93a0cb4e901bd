#pragma once
// What the library pane needs of the main window around it: the status line, the title box, the content
// panes and the viewer host, the file-system pane's selection, the clipboard, the library history and the
// window's settings. The widget side (workspace/widgets/MainLibraryWindow.h) answers for the real window;
// tests answer with a recording stand-in.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include "library/TreeColors.h"

class ctreebook;

namespace coffrel::workspace {

class LibraryWindow {
public:
    virtual ~LibraryWindow() = default;

    // The window's library object (none before the window made it).
    virtual ctreebook* book() const = 0;

    // ---- Status line and cursor
    // Code 0 and 1 write panel 1, 2 panel 2; 99 is a message box titled "提示信息".
    virtual void showMsg(const QString& text, int code) = 0;
    virtual void clearStatus() { showMsg(QString(), 1); }
    // How many times panel 1 was written or cleared so far, by anyone (0 when the window does not count).
    virtual quint64 statusWrites() const { return 0; }
    // The hourglass cursor on (nested calls count) or off.
    virtual void setBusy(bool busy) {}
    // Lets pending window events run (long commands between their steps).
    virtual void processEvents() {}
    // A long command's progress: a bar with "done / total" and a cancel beside it, shown from the first call;
    // false once the cancel was pressed. progressEnd hides them.
    virtual bool progress(qint32 done, qint32 total) { return true; }
    virtual void progressEnd() {}

    // ---- Title box and caption
    virtual QString titleText() const = 0;
    virtual void setTitleText(const QString& text) = 0;
    // The current library path, shown in the window caption and saved as the last library.
    virtual QString currentLibraryPath() const = 0;
    virtual void setCurrentLibraryPath(const QString& path) = 0;
    // Saves the window's settings and the place of the library open now.
    virtual void saveSettings() = 0;
    // The place a library was left at: the key of its selected node ("12id") and the reading position.
    struct SavedPlace {
        QString nodeKey;
        QString position;
    };
    virtual SavedPlace savedPlace(const QString& libraryPath) const { return {}; }
    // The top bar's library box shows the file name of the library opened.
    virtual void showLibraryName(const QString& fileName) {}
    // The library tree's back colour for new nodes (kKeepBackColour keeps the tree's own).
    virtual qint32 treeBackColour() const { return coffrel::treeBackColor(); }

    // ---- Libraries opened before (oldest first, lower case)
    virtual QStringList& history() = 0;
    // The history changed: refill the combo box and the history submenu, rewrite its settings section.
    virtual void historyChanged() = 0;
    // The folder the file dialogs start in ("currWorkPath").
    virtual QString workPath() const = 0;
    virtual void setWorkPath(const QString& path) = 0;
    // The top bar's "压缩" switch.
    virtual bool compressSwitch() const = 0;

    // ---- Content panes and viewers
    // Hides every content pane (the file-system pane, the search and bookmark lists, the text pane).
    virtual void hidePanes() = 0;
    virtual bool fileSystemPaneVisible() const = 0;
    virtual void showFileSystemPane() = 0;
    virtual void showSearchList() = 0;
    virtual void showBookmarkList() = 0;
    // Every viewer of the viewer host switched off.
    virtual void viewersOff() {}
    // Stops playing sound and the picture's motions.
    virtual void stopVoice() = 0;
    virtual void stopMovies() {}
    // Shows content held in memory, a file, a text in the text pane (with a part selected).
    virtual void showData(const QByteArray& bytes, qint64 size, const QString& format, const QString& title) = 0;
    virtual void showFile(const QString& path, const QString& format) = 0;
    virtual void showText(const QString& text, int selectStart, int selectLength) = 0;
    // An archive entry: the archive reading window on its bytes; false when that window is not there.
    virtual bool showArchive(const QByteArray& bytes, const QString& title, const QString& format) = 0;
    virtual bool textPaneShown() const = 0;
    // The entry's own content went to the viewers (after showData or showFile).
    virtual void entryShown(qint32 id) {}
    virtual void selectInTextPane(int start, int length) = 0;
    // The reading position of the viewer shown (text pane caret, document position), 0 for the others.
    virtual qint32 readPosition() = 0;
    virtual void setReadPosition(qint32 position) = 0;

    // ---- The file-system pane
    // The folder selected in the folder tree; empty when none.
    virtual QString selectedFolder() const = 0;
    // The texts of the file list's selected rows, top to bottom as shown.
    virtual QStringList selectedFileRows() const = 0;
    // The full path of the file list's current row; empty when none.
    virtual QString currentFilePath() const = 0;
    virtual void refreshFolderTree() {}
    virtual void refreshFileList() {}

    // ---- Clipboard and focus
    virtual QStringList clipboardFiles() const = 0;
    virtual void setClipboardText(const QString& text) = 0;
    virtual void focusTree() {}
    // The toolbar shown or hidden (the setting "工具条显示").
    virtual void setToolbarShown(bool shown) {}
    virtual void focusSearchList() {}
};

}  // namespace coffrel::workspace
