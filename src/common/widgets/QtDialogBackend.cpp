/*
 * Turns a DialogRequest into a modal Qt dialog and the outcome into a QVariant. show() picks the
 * dialog by the request's kind and blocks until the user is done. An invalid QVariant stands for a
 * cancelled dialog, except that a message box answers with a button code. The dialogs share one
 * parent window, set through setParentWindow().
 */
#include "common/widgets/QtDialogBackend.h"

#include <QColor>
#include <QColorDialog>
#include <QFont>
#include <QFileDialog>
#include <QFontDialog>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>

#include "common/widgets/FolderBrowseDialog.h"

namespace coffrel {

// A QPointer turns null when the window is destroyed, so later dialogs open without a parent
// instead of using a dangling pointer.
static QPointer<QWidget> g_parent;

void QtDialogBackend::setParentWindow(QWidget* w) { g_parent = w; }

static QVariant showMessage(const DialogRequest& req)
{
    QMessageBox box(g_parent);
    box.setWindowTitle(req.title);
    // A message often names a file or a title from outside: it is shown as written, never read as HTML.
    box.setTextFormat(Qt::PlainText);
    box.setText(req.text);
    // The icon and the button set share one number: 36 gives 36 & 0x70 = 32 for the icon here and
    // 36 & 7 = 4 for the buttons below. Bits outside the two masks are ignored.
    const int icon = req.buttons & 0x70;
    box.setIcon(icon == vbCritical ? QMessageBox::Critical
                : icon == vbQuestion ? QMessageBox::Question
                : icon == vbExclamation ? QMessageBox::Warning
                : icon == vbInformation ? QMessageBox::Information
                                        : QMessageBox::NoIcon);
    struct B { QMessageBox::StandardButton b; int code; };
    QList<B> buttons;
    switch (req.buttons & 7) {
    case vbOKCancel: buttons = {{QMessageBox::Ok, vbOK}, {QMessageBox::Cancel, vbCancel}}; break;
    case vbAbortRetryIgnore:
        buttons = {{QMessageBox::Abort, vbAbort}, {QMessageBox::Retry, vbRetry}, {QMessageBox::Ignore, vbIgnore}};
        break;
    case vbYesNoCancel:
        buttons = {{QMessageBox::Yes, vbYes}, {QMessageBox::No, vbNo}, {QMessageBox::Cancel, vbCancel}};
        break;
    case vbYesNo: buttons = {{QMessageBox::Yes, vbYes}, {QMessageBox::No, vbNo}}; break;
    case vbRetryCancel: buttons = {{QMessageBox::Retry, vbRetry}, {QMessageBox::Cancel, vbCancel}}; break;
    default: buttons = {{QMessageBox::Ok, vbOK}}; break;
    }
    QMessageBox::StandardButtons sb;
    for (const B& b : buttons)
        sb |= b.b;
    box.setStandardButtons(sb);
    const int r = box.exec();
    for (const B& b : buttons)
        if (r == b.b)
            return b.code;
    // Reached when exec() returns none of the listed buttons. A box with a single button then
    // counts as OK, any other as cancelled, even if its set has no Cancel button.
    return buttons.size() == 1 ? vbOK : vbCancel;
}

QVariant QtDialogBackend::show(const DialogRequest& req)
{
    switch (req.kind) {
    case DialogKind::Message: return showMessage(req);
    case DialogKind::Input: {
        QInputDialog dlg(g_parent);
        dlg.setWindowTitle(req.title);
        dlg.setLabelText(req.text);
        // The prompt, as a message, is shown as written (the dialog's one label).
        for (QLabel* l : dlg.findChildren<QLabel*>())
            l->setTextFormat(Qt::PlainText);
        dlg.setTextValue(req.defaultText);
        // An accepted empty text is a valid QVariant with an empty string, so the caller can tell
        // it from cancelling.
        return dlg.exec() == QDialog::Accepted ? QVariant(dlg.textValue()) : QVariant();
    }
    case DialogKind::OpenFile: {
        QString f = QFileDialog::getOpenFileName(g_parent, req.title, req.dir, req.filter);
        return f.isEmpty() ? QVariant() : QVariant(f);
    }
    case DialogKind::OpenFiles: {
        QStringList f = QFileDialog::getOpenFileNames(g_parent, req.title, req.dir, req.filter);
        return f.isEmpty() ? QVariant() : QVariant(f);
    }
    case DialogKind::SaveFile: {
        QString start = req.dir;
        // Folder "/a" and name "b.txt" start the dialog at "/a/b.txt"; without a folder the name
        // stands alone.
        if (!req.defaultText.isEmpty())
            start = start.isEmpty() ? req.defaultText : start + QLatin1Char('/') + req.defaultText;
        QString f = QFileDialog::getSaveFileName(g_parent, req.title, start, req.filter);
        return f.isEmpty() ? QVariant() : QVariant(f);
    }
    case DialogKind::Folder: {
        FolderBrowseDialog dlg(g_parent, req);
        // The dialog is destroyed on leaving this case, so once it has been shown, its receiver
        // gets dialogClosed() before the caller has the result.
        if (dlg.exec() != QDialog::Accepted || dlg.chosenFolder().isEmpty())
            return {};
        return dlg.chosenFolder();
    }
    case DialogKind::Colour: {
        QColor c = QColorDialog::getColor(req.initial.value<QColor>(), g_parent, req.title,
                                          QColorDialog::ShowAlphaChannel);
        // Cancelling shows as an invalid colour; the font dialog below reports it through its ok
        // flag instead.
        return c.isValid() ? QVariant(c) : QVariant();
    }
    case DialogKind::Font: {
        bool ok = false;
        QFont f = QFontDialog::getFont(&ok, req.initial.value<QFont>(), g_parent, req.title);
        return ok ? QVariant(f) : QVariant();
    }
    // No Qt dialog belongs to this kind, so the caller gets the same invalid answer as for a
    // cancelled one.
    case DialogKind::Custom: break;
    }
    return {};
}

}  // namespace coffrel
