#pragma once
// The folder dialog the dialog service shows: Qt's own (non-native) file dialog in folder mode, which lets the
// asker follow the selection, steer it, put text in a status line and judge a typed name while it is open.
#include <QFileDialog>
#include <QPointer>

#include "common/Dialogs.h"

class QLabel;
class QPushButton;

namespace coffrel {
class FolderBrowseDialog : public QFileDialog, public FolderDialogView {
    Q_OBJECT
public:
    FolderBrowseDialog(QWidget* parent, const DialogRequest& req);
    ~FolderBrowseDialog() override;

    void selectFolder(const QString& path) override;
    void setStatus(const QString& text) override;
    // The status line (null without folderStatusText) and the OK button.
    QLabel* statusLine() const { return m_status; }
    QPushButton* okButton() const;
    // The chosen folder after exec() answered Accepted.
    QString chosenFolder() const { return m_chosen; }

    void accept() override;

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void selectionMoved(const QString& path);
    void allowOk(bool on);

    int m_flags;
    FolderDialogEvents* m_events;
    QLabel* m_status = nullptr;
    bool m_opened = false;
    bool m_okAllowed = true;
    bool m_guard = false;
    QString m_chosen;
};
}  // namespace coffrel
