/*
 * Shows messages in one shared modal window and answers 6 or 7. A caller sets text, title and
 * style, then showModal builds the widgets in Form_Load, runs the dialog and returns m_ret, which
 * the button handlers fill. Every end passes through done, which clears most settings, so they
 * must be set again before each showing. FormMsgDialogBackend feeds Dialogs requests into this
 * window, translates the answer, and hands button sets it does not serve to the backend it wraps.
 */
#include "ui/widgets/FormMsg.h"

#include <QApplication>
#include <QKeyEvent>
#include <QScreen>
#include <cmath>

#include "ui/MsgBoxes.h"
#include "ui/WidgetButton.h"
#include "ui/WidgetLabel.h"
#include "ui/widgets/WidgetPanel.h"

namespace {
constexpr qint32 kBackColor = 204 | (253 << 8) | (253 << 16);  // RGB(204, 253, 253)
// In the default rounding mode halves go to the even neighbour. At a width of 497 the buttons'
// positions 138.5 and 253.5 become 138 and 254.
int roundHalfEven(double v)
{
    return int(std::nearbyint(v));
}
}  // namespace

FormMsg::FormMsg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("信息"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    QFont f(QStringLiteral("微软雅黑"));
    f.setPointSizeF(10.5);
    setFont(f);
    setFixedSize(497, 167);
    setModal(true);
}

FormMsg::~FormMsg() = default;

FormMsg* FormMsg::defaultInstance()
{
    // showModal makes the window a child of its owner, so it can be deleted together with that
    // owner. The QPointer then turns null and the next call creates a new window.
    static QPointer<FormMsg> inst;
    if (!inst)
        inst = new FormMsg;
    return inst;
}

void FormMsg::Form_Load()
{
    if (!qApp->windowIcon().isNull())
        setWindowIcon(qApp->windowIcon());
    // Preset to the cancel answer, which stands when the window is closed without a button.
    m_ret = 7;
    // Each showing builds its widgets afresh in a new panel.
    delete m_panel;
    m_cmd1 = m_cmd2 = nullptr;
    m_label = nullptr;
    m_panel = new ucPanel(this);
    m_panel->setBackColor(kBackColor);
    m_panel->setGeometry(0, 0, width(), height());
    const int W = width(), H = height();

    m_cmd1 = new cwSimpleButton;
    m_cmd1->setCaption(QStringLiteral("确定"));
    m_cmd1->Widget()->isDefault = true;
    connect(m_cmd1, &cwSimpleButton::Click, this, &FormMsg::Command1_Click);
    m_panel->Widgets()->Add(m_cmd1, QStringLiteral("command1"), roundHalfEven((W - 220) / 2.0), H - 40, 100, 30, true,
                            0);

    m_cmd2 = new cwSimpleButton;
    m_cmd2->setCaption(QStringLiteral("取消"));
    m_cmd2->Widget()->isCancel = m_escapeCancels;
    connect(m_cmd2, &cwSimpleButton::Click, this, &FormMsg::Command2_Click);
    m_panel->Widgets()->Add(m_cmd2, QStringLiteral("command2"), roundHalfEven((W - 220) / 2.0 + 115), H - 40, 100, 30,
                            true, 0);

    m_label = new cwLabel;
    m_label->setCaption(m_msg);
    m_label->Widget()->backColor = kBackColor;
    m_label->Widget()->alpha = 1.0;
    // A negative colour keeps the label's own text colour.
    if (m_color >= 0)
        m_label->Widget()->foreColor = m_color & 0xFFFFFF;
    m_label->setBorderWidth(0);
    m_label->setAlignment(0);
    m_label->setVAlign(0);
    // The label's height depends on where command1 sits, so the button has to be added first. With
    // the top at 167 - 40 = 127 the label is 107 high and ends at 122, 5 pixels above the buttons.
    const int T = m_cmd1->Widget()->top;
    m_panel->Widgets()->Add(m_label, QStringLiteral("label1"), 15, 15, W - 30, T - 20, true, 0);

    setWindowTitle(m_title.isEmpty() ? QStringLiteral("信息") : m_title);
    // Only styles 1 (OK and cancel) and 4 (yes and no) offer a second choice. For others command2
    // is hidden and command1 keeps its place on the left.
    if (m_style != 1 && m_style != 4)
        m_cmd2->Widget()->visible = false;
    m_panel->show();
    m_panel->setFocus();
}

int FormMsg::showModal(QWidget* owner)
{
    if (isVisible())
        return 7;  // already showing: a nested request gets the cancel answer
    // The flags are passed along because setParent with a parent alone resets them, and the dialog
    // would become an embedded child widget.
    setParent(owner, windowFlags());
    Form_Load();
    const QRect area = owner ? owner->frameGeometry()
                             : (QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->geometry()
                                                                 : QRect(0, 0, 800, 600));
    // Centres on the owner or the primary screen. For the 800 by 600 fallback the centre is (399,
    // 299), which puts the corner at (151, 216).
    move(area.center() - QPoint(width() / 2, height() / 2));
    exec();
    return m_ret;
}

void FormMsg::Command1_Click()
{
    // Set before done, because done ends exec and showModal then returns m_ret.
    m_ret = 6;
    done(QDialog::Accepted);
}

void FormMsg::Command2_Click()
{
    m_ret = 7;
    done(QDialog::Rejected);
}

// Also reached through reject, so closing from the title bar clears the settings just as the
// buttons do.
void FormMsg::done(int r)
{
    Form_Unload();
    QDialog::done(r);
}

void FormMsg::Form_Unload()
{
    if (m_unloading)
        return;
    m_unloading = true;
    // The window is reused, so text, title, style and the Escape flag must not carry over to the
    // next message. m_ret stays, because showModal reads it after this has run.
    m_msg.clear();
    m_title.clear();
    m_style = 0;
    m_escapeCancels = false;
    m_unloading = false;
}

void FormMsg::resizeEvent(QResizeEvent* e)
{
    QDialog::resizeEvent(e);
    // A resize can arrive before the first Form_Load, when there is no panel yet.
    if (m_panel)
        m_panel->setGeometry(0, 0, width(), height());
}

void FormMsg::keyPressEvent(QKeyEvent* e)
{
    // Unless "取消" carries the cancel flag (the panel then pressed it), Escape closes nothing.
    if (e->key() == Qt::Key_Escape) {
        // Passing the key on would let QDialog reject the dialog.
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

namespace coffrel {

bool FormMsgDialogBackend::serves(const DialogRequest& req)
{
    if (req.kind != DialogKind::Message)
        return false;
    // The low three bits hold the button set and higher bits hold other options: 36 & 7 is 4, yes
    // and no.
    const int set = req.buttons & 7;
    return set == vbOKOnly || set == vbOKCancel || set == vbYesNo;
}

QVariant FormMsgDialogBackend::show(const DialogRequest& req)
{
    if (!serves(req))
        return m_wrapped ? m_wrapped->show(req) : QVariant();
    FormMsg* f = FormMsg::defaultInstance();
    const int set = req.buttons & 7;
    f->setMSG(req.text);
    f->setTitle(req.title);
    f->setMsgStyle(set);
    // With OK alone the cancel button is hidden, so Escape gets nothing to press.
    f->setEscapeCancels(set != vbOKOnly && (req.buttons & msgEscapeAnswersNo));
    bool ok = false;
    // The request's initial value carries the text colour; one that does not convert to a number
    // sets none.
    const int c = req.initial.toInt(&ok);
    if (ok)
        f->setMsgColor(c);
    QWidget* owner = coffrel::currentMsgBoxOwner();
    if (!owner)
        owner = m_owner ? m_owner.data() : QApplication::activeWindow();
    // The active window can be the message window itself, which cannot be its own parent.
    if (owner == f)
        owner = nullptr;
    const int ret = f->showModal(owner);
    // The window answers 6 or 7; callers of the other button sets expect their own answers.
    if (set == vbOKOnly)
        return vbOK;
    if (set == vbOKCancel)
        return ret == 6 ? vbOK : vbCancel;
    // The same 6 means vbOK for OK and cancel but vbYes here; any other answer, such as a closed
    // window's 7, means no.
    return ret == 6 ? vbYes : vbNo;
}

}  // namespace coffrel
