/*
 * Runs Qt's widget-based file dialog as a folder picker and lets an optional event receiver follow
 * and steer it. Moves of the selection, whether from the tree, from selectFolder() or from the
 * first showing, go through selectionMoved(), which fills the status line, asks the receiver and
 * hands the verdict to allowOk(). The button filter and accept() both read the resulting
 * m_okAllowed, so a refusal holds although the base dialog manages the same button. accept() puts
 * an existing folder in m_chosen, to be read after exec().
 */
#include "common/widgets/FolderBrowseDialog.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace coffrel {

FolderBrowseDialog::FolderBrowseDialog(QWidget* parent, const DialogRequest& req)
    : QFileDialog(parent, req.title, req.dir), m_flags(req.folderFlags), m_events(req.folderEvents)
{
    // Set before the lookups below: only Qt's widget dialog has the named children, the grid
    // layout and the button box they search for.
    setOption(QFileDialog::DontUseNativeDialog, true);
    setOption(QFileDialog::ShowDirsOnly, true);
    setFileMode(QFileDialog::Directory);
    setAcceptMode(QFileDialog::AcceptOpen);
    if (!(m_flags & folderEditBox)) {
        // Without the edit box the folder is picked from the tree only.
        for (const char* name : {"fileNameEdit", "fileNameLabel"})
            if (QWidget* w = findChild<QWidget*>(QLatin1String(name)))
                w->hide();
    }
    if (m_flags & folderStatusText) {
        m_status = new QLabel(this);
        m_status->setObjectName(QStringLiteral("statusLine"));
        m_status->setTextFormat(Qt::PlainText);  // it shows paths
        // rowCount() is one past the last row, so the label gets a new bottom row across the full
        // width.
        if (auto* grid = qobject_cast<QGridLayout*>(layout()))
            grid->addWidget(m_status, grid->rowCount(), 0, 1, grid->columnCount());
    }
    setSizeGripEnabled((m_flags & folderNewStyle) != 0);
    if (QPushButton* ok = okButton())
        ok->installEventFilter(this);
    // A name typed anew may be tried again.
    if (auto* edit = findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
        connect(edit, &QLineEdit::textEdited, this, [this] { allowOk(true); });
    connect(this, &QFileDialog::currentChanged, this, [this](const QString& p) { selectionMoved(p); });
    connect(this, &QFileDialog::directoryEntered, this, [this](const QString& p) { selectionMoved(p); });
}

FolderBrowseDialog::~FolderBrowseDialog()
{
    // A dialog that was never shown reports no closing.
    if (m_opened && m_events)
        m_events->dialogClosed();
}

QPushButton* FolderBrowseDialog::okButton() const
{
    auto* box = findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    if (!box)
        return nullptr;
    if (QPushButton* b = box->button(QDialogButtonBox::Open))
        return b;
    for (QAbstractButton* b : box->buttons())
        if (box->buttonRole(b) == QDialogButtonBox::AcceptRole)
            return qobject_cast<QPushButton*>(b);
    return nullptr;
}

void FolderBrowseDialog::showEvent(QShowEvent* e)
{
    QFileDialog::showEvent(e);
    if (m_opened)
        return;
    m_opened = true;
    // Raised from the dialog's own loop, once it is on screen with its start folder.
    QTimer::singleShot(0, this, [this] {
        const QString start = directory().absolutePath();
        if (m_events)
            m_events->dialogOpened(this);
        // The receiver may have hidden the dialog or moved it to another folder in dialogOpened();
        // reporting the start folder then would undo the newer selection.
        if (isVisible() && directory().absolutePath() == start)
            selectionMoved(start);  // the start folder is the first selection
    });
}

void FolderBrowseDialog::selectFolder(const QString& path)
{
    const QFileInfo fi(path);
    if (fi.isDir()) {
        setDirectory(fi.absoluteFilePath());
        selectionMoved(fi.absoluteFilePath());
    }
    setFocus();
}

void FolderBrowseDialog::setStatus(const QString& text)
{
    if (m_status)
        m_status->setText(text);
}

void FolderBrowseDialog::selectionMoved(const QString& p)
{
    const QFileInfo fi(p);
    // An entry that is no folder gives an empty path, which clears the status line and, with
    // folderFileSystemOnly, locks OK.
    const QString path = fi.isDir() ? QDir::cleanPath(fi.absoluteFilePath()) : QString();
    setStatus(path);
    bool allow = !(path.isEmpty() && (m_flags & folderFileSystemOnly) == folderFileSystemOnly);
    // The receiver is asked even when the flags have already refused; its consent cannot lift that
    // refusal.
    if (m_events && !m_events->selectionChanged(path))
        allow = false;
    allowOk(allow);
}

void FolderBrowseDialog::allowOk(bool on)
{
    m_okAllowed = on;
    if (QPushButton* ok = okButton())
        ok->setEnabled(on);
}

bool FolderBrowseDialog::eventFilter(QObject* o, QEvent* e)
{
    // The file dialog enables its button again on every change; a refusal of the asker stands until the
    // selection moves on.
    if (e->type() == QEvent::EnabledChange && !m_okAllowed && !m_guard) {
        if (auto* b = qobject_cast<QPushButton*>(o); b && b->isEnabled()) {
            // Disabling the button sends another EnabledChange through this filter; the guard
            // keeps that one from being handled again.
            m_guard = true;
            b->setEnabled(false);
            m_guard = false;
        }
    }
    return QFileDialog::eventFilter(o, e);
}

void FolderBrowseDialog::accept()
{
    if (!m_okAllowed)
        return;
    const QStringList files = selectedFiles();
    QString typed;
    if (auto* edit = findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
        typed = edit->text().trimmed();
    QString target = files.isEmpty() ? directory().absolutePath() : files.first();
    // Typed text wins over the selection, and a relative name counts from the folder on show:
    // "sub" typed in /home gives /home/sub.
    if (!typed.isEmpty())
        target = QFileInfo(typed).isAbsolute() ? typed : directory().absoluteFilePath(typed);
    if (QFileInfo(target).isDir()) {
        m_chosen = QDir::cleanPath(QFileInfo(target).absoluteFilePath());
        QDialog::accept();
        return;
    }
    if (!(m_flags & folderValidate))
        return;  // not a folder: the dialog stays open
    // OK is locked until the name is edited or the selection moves. A receiver that answers true
    // keeps the dialog open for another try; without one, or on false, the dialog closes as
    // rejected.
    allowOk(false);
    const QString text = QStringLiteral("Path invalid: ") + typed;
    setStatus(text);
    if (m_events && m_events->validationFailed(text))
        return;
    QDialog::reject();
}

}  // namespace coffrel
