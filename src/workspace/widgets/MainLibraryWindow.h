#pragma once
// The main window as the library pane sees it (LibraryWindow): its status line, title box, panes, viewer
// host, file-system pane, clipboard, history and settings.
#include <QPointer>
#include <functional>

#include "workspace/LibraryWindow.h"

class FormTamsel私密保险库;
class QProgressBar;
class QWidget;
class CMediaShow;
class cPopupMenu6;

namespace coffrel::workspace {

class FileSystemPane;

class MainLibraryWindow : public LibraryWindow {
public:
    explicit MainLibraryWindow(FormTamsel私密保险库& window) : m_w(window) {}
    // The popup-menu object whose history submenu follows the history.
    void setMenu(std::function<cPopupMenu6*()> menu) { m_menu = std::move(menu); }
    // The file-system pane that refreshes its folder tree and file list after library commands.
    void setFileSystemPane(FileSystemPane* pane) { m_fileSystem = pane; }

    ctreebook* book() const override;
    void showMsg(const QString& text, int code) override;
    void clearStatus() override;
    quint64 statusWrites() const override;
    void setBusy(bool busy) override;
    void processEvents() override;
    bool progress(qint32 done, qint32 total) override;
    void progressEnd() override;
    QString titleText() const override;
    void setTitleText(const QString& text) override;
    QString currentLibraryPath() const override;
    void setCurrentLibraryPath(const QString& path) override;
    void saveSettings() override;
    SavedPlace savedPlace(const QString& libraryPath) const override;
    void showLibraryName(const QString& fileName) override;
    QStringList& history() override;
    void historyChanged() override;
    QString workPath() const override;
    void setWorkPath(const QString& path) override;
    bool compressSwitch() const override;
    void hidePanes() override;
    bool fileSystemPaneVisible() const override;
    void showFileSystemPane() override;
    void showSearchList() override;
    void showBookmarkList() override;
    void viewersOff() override;
    void stopVoice() override;
    void showData(const QByteArray& bytes, qint64 size, const QString& format, const QString& title) override;
    void showFile(const QString& path, const QString& format) override;
    void showText(const QString& text, int selectStart, int selectLength) override;
    bool showArchive(const QByteArray& bytes, const QString& title, const QString& format) override;
    bool textPaneShown() const override;
    void entryShown(qint32 id) override
    {
        if (onEntryShown)
            onEntryShown(id);
    }
    std::function<void(qint32 id)> onEntryShown;
    void selectInTextPane(int start, int length) override;
    qint32 readPosition() override;
    void setReadPosition(qint32 position) override;
    QString selectedFolder() const override;
    QStringList selectedFileRows() const override;
    QString currentFilePath() const override;
    void refreshFolderTree() override;
    void refreshFileList() override;
    QStringList clipboardFiles() const override;
    void setClipboardText(const QString& text) override;
    void focusTree() override;
    void focusSearchList() override;
    void setToolbarShown(bool shown) override;

private:
    CMediaShow* media() const;
    FormTamsel私密保险库& m_w;
    std::function<cPopupMenu6*()> m_menu;
    FileSystemPane* m_fileSystem = nullptr;
    // The progress bar and its cancel, over the right end of the status line (made on first use).
    QPointer<QWidget> m_progress;
    QPointer<QProgressBar> m_bar;
    bool m_cancelAsked = false;
};

}  // namespace coffrel::workspace
