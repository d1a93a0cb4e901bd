#pragma once
// The folder picker every window uses to ask for a folder, over the dialog service's folder dialog, and
// compactPath, which shortens a path with an ellipsis to fit a width in a list.
#include <QFont>
#include <QString>
#include <QVariant>
#include <functional>

#include "common/Dialogs.h"

class cBrowseForFolder : private coffrel::FolderDialogEvents {
public:
    // Raised from inside BrowseForFolder while the dialog is shown:
    // the dialog is set up with its start folder (SetFolder and SetStatus work from here on);
    std::function<void()> Initialized;
    // the selection changed (spath empty for an item without a folder on disk); bAllowOk false disables OK;
    std::function<void(const QString& spath, bool& bAllowOk)> SelectionChanged;
    // a typed name did not validate (spath "Path invalid: " and the name); bKeepOpen true keeps the dialog open.
    std::function<void(const QString& spath, bool& bKeepOpen)> ValidationFailed;

    // Special folders by their classic numbers (desktop 0, documents 5, music 13, videos 14, application
    // data 26, pictures 39, profile 40, ...); the empty text for one without a folder on disk.
    QString SpecialFolderLocation(int eFolder) const;

    bool EditBox() const { return m_editBox; }
    void setEditBox(bool b) { m_editBox = b; }
    bool StatusText() const { return m_statusText; }
    void setStatusText(bool b) { m_statusText = b; }
    bool FileSystemOnly() const { return m_fsOnly; }
    void setFileSystemOnly(bool b) { m_fsOnly = b; }
    bool ValidateEditBox() const { return m_validate; }
    void setValidateEditBox(bool b) { m_validate = b; }
    bool UseNewUI() const { return m_newUI; }
    void setUseNewUI(bool b) { m_newUI = b; }
    QString title() const { return m_title; }
    void setTitle(const QString& s) { m_title = s; }
    qintptr hwndOwner() const { return m_owner; }
    void setHwndOwner(qintptr h) { m_owner = h; }
    QString InitialDir() const { return m_initialDir; }
    void setInitialDir(const QString& s) { m_initialDir = s; }
    QString RootDir() const { return m_rootDir; }
    void setRootDir(const QString& s) { m_rootDir = s; }

    // Shows the dialog; the chosen folder's path, or the empty text on cancel. InitialDir and RootDir hold
    // full paths afterwards. A start folder that does not exist opens the dialog without a selection.
    QString BrowseForFolder();
    // The name of the folder chosen in the last browse.
    QVariant DisplayName() const { return m_displayName; }
    // Only while the dialog is shown: selects the folder / sets the status line. Otherwise nothing is done,
    // the failure "Operation invalid unless dialog is displayed." (26002) is logged and the answer is false.
    bool SetFolder(const QString& spath);
    bool SetStatus(const QString& sText);
    bool dialogShown() const { return m_shown; }
    // The browse flags made from the options (edit box 0x10, status 0x4, file system only 0x9,
    // validate 0x20, new style 0x40).
    int flags() const;

private:
    void dialogOpened(coffrel::FolderDialogView* view) override;
    void dialogClosed() override { m_view = nullptr; }
    bool selectionChanged(const QString& path) override;
    bool validationFailed(const QString& text) override;
    bool notShown(const char* op) const;

    coffrel::FolderDialogView* m_view = nullptr;
    qintptr m_owner = 0;
    QString m_title = QStringLiteral("选择目录");
    QString m_initialDir;
    QString m_rootDir;
    bool m_editBox = false;
    bool m_statusText = false;
    bool m_fsOnly = false;
    bool m_validate = false;
    bool m_newUI = false;
    QString m_displayName;
    bool m_shown = false;
};

// Asks for a folder with a title and a start folder; the chosen path without leading and trailing blanks,
// or the empty text.
QString selectFolder(qintptr owner, const QString& title, const QString& startFolder);
// The path shortened with "..." in its middle (the last name kept as long as it fits) so that it fits
// `widthTwips` (1/1440 inch) in the main window's font ("微软雅黑", 10.5 points) or in `font` when given;
// the path unchanged when it fits; the empty text without a display.
QString compactPath(const QString& path, qint32 widthTwips, const QFont* font = nullptr);
