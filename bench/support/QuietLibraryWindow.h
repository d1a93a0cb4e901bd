/*
 * Stands in for the window with stubs: most setters and show calls drop their arguments and the
 * getters return fixed values, so a value set here does not read back. Only the last message and
 * the history list hold state between calls.
 */
#pragma once
// What the workspace benchmarks share: a main window that shows nothing, for a pane to run against. The last
// status text is kept; a benchmark that needs a library gives book() one.
#include <QStringList>

#include "workspace/LibraryWindow.h"

namespace benchsupport {

class QuietLibraryWindow : public coffrel::workspace::LibraryWindow {
public:
    // Null unless a subclass overrides it, so code run against this window must not dereference
    // the result unchecked.
    ctreebook* book() const override { return nullptr; }
    // Each message replaces the one before; the number is ignored.
    void showMsg(const QString& text, int) override { last = text; }
    QString titleText() const override { return {}; }
    void setTitleText(const QString&) override {}
    QString currentLibraryPath() const override { return {}; }
    void setCurrentLibraryPath(const QString&) override {}
    void saveSettings() override {}
    // Handed out by reference, so entries a caller adds are still there at the next call.
    QStringList& history() override { return m_history; }
    void historyChanged() override {}
    QString workPath() const override { return {}; }
    void setWorkPath(const QString&) override {}
    bool compressSwitch() const override { return false; }
    void hidePanes() override {}
    // Stays true even after hidePanes(), which changes nothing.
    bool fileSystemPaneVisible() const override { return true; }
    void showFileSystemPane() override {}
    void showSearchList() override {}
    void showBookmarkList() override {}
    void stopVoice() override {}
    void showData(const QByteArray&, qint64, const QString&, const QString&) override {}
    void showFile(const QString&, const QString&) override {}
    void showText(const QString&, int, int) override {}
    bool showArchive(const QByteArray&, const QString&, const QString&) override { return false; }
    bool textPaneShown() const override { return false; }
    void selectInTextPane(int, int) override {}
    // Still 0 after setReadPosition(120), for example.
    qint32 readPosition() override { return 0; }
    void setReadPosition(qint32) override {}
    QString selectedFolder() const override { return {}; }
    QStringList selectedFileRows() const override { return {}; }
    QString currentFilePath() const override { return {}; }
    QStringList clipboardFiles() const override { return {}; }
    void setClipboardText(const QString&) override {}
    QString last;

private:
    QStringList m_history;
};

}  // namespace benchsupport
