/*
 * Asks for one text in a small fixed-size dialog. The setters only store values; prepare turns
 * them into the layout, at the latest on first show, and confirm copies the typed text to m_ret
 * for msgRet. Two editors share one place: a plain text box, and a password line used in secret
 * mode. showInputBox does not create this window itself but sends a Dialogs request and turns the
 * answer into a string.
 */
#include "ui/widgets/FormInputBox.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "common/Dialogs.h"
#include "common/widgets/FormPositionQt.h"
#include "ui/BackPicture.h"
#include "ui/widgets/ModPubShareQt.h"

FormInputBox::FormInputBox(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("FormInputBox"));
    setWindowTitle(QStringLiteral("请输入"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(497, 167);
    setFont(QFont(QStringLiteral("微软雅黑"), 10));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xC0, 0xFF, 0xFF));
    setPalette(pal);
    setAutoFillBackground(true);

    m_label = new QLabel(QStringLiteral("Label1"), this);
    m_label->setTextFormat(Qt::PlainText);  // a prompt may name a file or a title
    m_label->setGeometry(14, 6, 341, 27);
    QFont bold(QStringLiteral("微软雅黑"), 10);
    bold.setBold(true);
    m_label->setFont(bold);
    m_label->setAutoFillBackground(true);
    QPalette white = m_label->palette();
    white.setColor(QPalette::Window, Qt::white);
    m_label->setPalette(white);

    m_text = new QPlainTextEdit(this);
    m_text->setGeometry(10, 60, 473, 31);
    m_text->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Key presses arrive at the editor and mouse events at its viewport, so eventFilter has to
    // watch both.
    m_text->installEventFilter(this);
    m_text->viewport()->installEventFilter(this);

    m_secret = new QLineEdit(this);
    m_secret->setEchoMode(QLineEdit::Password);
    m_secret->hide();
    connect(m_secret, &QLineEdit::returnPressed, this, [this] { confirm(); });

    m_ok = new QPushButton(QStringLiteral("确定"), this);
    m_ok->setGeometry(172, 126, 75, 29);
    // Keeps the dialog from pressing this button on Enter. The password line confirms through
    // returnPressed, the one-line box through eventFilter, and a multi-line box needs Enter for
    // new lines.
    m_ok->setAutoDefault(false);
    m_cancel = new QPushButton(QStringLiteral("取消"), this);
    m_cancel->setGeometry(292, 126, 73, 31);
    m_cancel->hide();
    connect(m_ok, &QPushButton::clicked, this, &FormInputBox::confirm);
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        m_ret.clear();
        reject();
    });
}

// Widgets take prompt, title, colour and default from the members here, so a setter called later
// shows only after another prepare. Setting m_prepared first keeps showEvent from repeating the
// work when a caller has already laid the window out.
void FormInputBox::prepare()
{
    m_prepared = true;
    m_cancel->hide();
    m_ret.clear();
    // The editor fills the space between label and button. With the constructor's geometry top is
    // 6 + 27 + 4 = 37 and height 126 - 5 - 37 = 84; a one-line box 30 high is centred at (84 - 30)
    // / 2 + 37 = 64.
    const int top = m_label->y() + m_label->height() + 4;
    const int height = m_ok->y() - 5 - top;
    if (m_oneLine)
        m_text->setGeometry(m_text->x(), (height - 30) / 2 + top, m_text->width(), 30);
    else
        m_text->setGeometry(m_text->x(), top, m_text->width(), height);
    QPalette pal = m_text->palette();
    pal.setColor(QPalette::Text, coffrel::colorFromOle(m_colour));
    pal.setColor(QPalette::Base, Qt::white);
    m_text->setPalette(pal);
    m_text->setPlainText(m_default);
    m_text->setVisible(!m_secretMode);
    m_secret->setVisible(m_secretMode);
    if (m_secretMode) {
        // Takes x and width from m_text and is always one line high, whatever m_oneLine says.
        m_secret->setGeometry(m_text->x(), (height - 30) / 2 + top, m_text->width(), 30);
        m_secret->setText(m_default);
    }
    m_cancel->move(m_cancel->x(), m_ok->y());
    setFormPictureWallPaper(this, 0);
    setWindowTitle(m_title.isEmpty() ? QStringLiteral("请输入") : m_title);
    if (!m_prompt.isEmpty()) {
        m_label->setText(m_prompt);
        m_label->show();
    } else {
        m_label->hide();
    }
    // One coordinate may be 0; only both at 0 leave the placing to Qt. At 15 twips per pixel, 1500
    // twips become 100 pixels.
    if (m_x != 0 || m_y != 0) {
        const ScreenTwips t = coffrel::screenTwipsFor(this);
        move(int(std::lround(m_x / t.twipsPerPixelX)), int(std::lround(m_y / t.twipsPerPixelY)));
    }
}

void FormInputBox::showEvent(QShowEvent* e)
{
    if (!m_prepared)
        prepare();
    QDialog::showEvent(e);
    // Focus goes to the editor that prepare made visible.
    if (m_secretMode)
        m_secret->setFocus();
    else
        m_text->setFocus();
}

bool FormInputBox::eventFilter(QObject* o, QEvent* e)
{
    if (o == m_text && e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && m_oneLine) {
            confirm();
            // Consumes the key, so no line break enters the text. With several lines allowed the
            // key passes on to the editor.
            return true;
        }
    }
    if (o == m_text->viewport() && e->type() == QEvent::MouseButtonDblClick) {
        // Selects the whole text; returning true stops the editor from selecting just the word
        // under the mouse.
        m_text->selectAll();
        return true;
    }
    return QDialog::eventFilter(o, e);
}

void FormInputBox::closeEvent(QCloseEvent* e)
{
    // Closing without confirming leaves no text behind for msgRet.
    if (result() != QDialog::Accepted)
        m_ret.clear();
    QDialog::closeEvent(e);
}

void FormInputBox::confirm()
{
    // Stored before accept, which ends a modal run and lets the caller read msgRet.
    m_ret = m_secretMode ? m_secret->text() : m_text->toPlainText();
    accept();
}

// Confirming an empty field and cancelling both give an empty string, so a caller cannot tell them
// apart.
QString showInputBox(const QString& prompt, const QString& title, const QString& defaultText, bool oneLine,
                     qint32 colour, qint32 x, qint32 y, QWidget* owner)
{
    coffrel::DialogRequest r;
    r.kind = coffrel::DialogKind::Input;
    r.text = prompt;
    r.title = title.isEmpty() ? QStringLiteral("请输入") : title;
    r.defaultText = defaultText;
    // Values without a request field of their own travel under these key names, which the dialog
    // backend must look up with the same spelling.
    QVariantMap m;
    m.insert(QStringLiteral("oneLine"), oneLine);
    m.insert(QStringLiteral("colour"), colour);
    m.insert(QStringLiteral("x"), x);
    m.insert(QStringLiteral("y"), y);
    m.insert(QStringLiteral("owner"), QVariant::fromValue<QObject*>(owner));
    r.initial = m;
    const QVariant a = coffrel::Dialogs::request(r);
    // An invalid variant means that no answer came back.
    return a.isValid() ? a.toString() : QString();
}
