/*
 * Asks for the old password and twice for the new one, and leaves the answer in m_newpass. exec()
 * resets that answer before the window shows, Command1_Click() replaces it once
 * judgePasswordChange accepts the three boxes, and reject() withdraws it again. The check set from
 * outside is used in two places, on Enter in the old box and on the final judgement, so it has to
 * be in place before exec().
 */
#include "librarytools/widgets/FormChangePassword.h"

#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "librarytools/PasswordRules.h"
#include "ui/widgets/ModPubShareQt.h"
#include "ui/widgets/cTitleBar.h"

using namespace coffrel::librarytools;

Form更改口令::Form更改口令(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint)
{
    setWindowTitle(QStringLiteral("更改口令"));
    QFont ui(QStringLiteral("微软雅黑"));
    ui.setPointSizeF(10.5);
    setFont(ui);
    Label5 = new QLabel(this);
    Label5->setTextFormat(Qt::PlainText);  // the question names the folder or library
    Label5->setAlignment(Qt::AlignCenter);
    Label5->setWordWrap(true);
    Label5->setStyleSheet(QStringLiteral("font-size: 12pt"));
    const auto box = [this] {
        auto* t = new QLineEdit(this);
        t->setEchoMode(QLineEdit::Password);
        t->setStyleSheet(QStringLiteral("background: #E0FFE0; font-size: 12pt; font-weight: bold"));
        return t;
    };
    Text1 = box();
    Text2 = box();
    Text3 = box();
    Label4 = new QLabel(this);
    Label4->setStyleSheet(QStringLiteral("color: #C00000"));
    Command1 = new QPushButton(QStringLiteral("确定"), this);
    Command2 = new QPushButton(QStringLiteral("取消"), this);
    // Enter belongs to the boxes (the old one is judged on it): no button is the dialog's default.
    for (QPushButton* b : {Command1, Command2}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    auto* g = new QGridLayout(this);
    g->addWidget(Label5, 0, 0, 1, 3);
    g->addWidget(new QLabel(QStringLiteral("请输入原口令："), this), 1, 0);
    g->addWidget(Text1, 1, 1, 1, 2);
    g->addWidget(new QLabel(QStringLiteral("请输入新口令："), this), 2, 0);
    g->addWidget(Text2, 2, 1, 1, 2);
    g->addWidget(new QLabel(QStringLiteral("请重复输入新口令："), this), 3, 0);
    g->addWidget(Text3, 3, 1, 1, 2);
    g->addWidget(Label4, 4, 0, 1, 3);
    g->addWidget(Command1, 5, 1);
    g->addWidget(Command2, 5, 2);
    setFixedWidth(420);
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { reject(); });
    connect(Text1, &QLineEdit::returnPressed, this, [this] { oldEntered(); });
    // Enter here just moves on; the two new texts are compared when Enter is pressed in the last
    // box or "确定" is clicked.
    connect(Text2, &QLineEdit::returnPressed, this, [this] { Text3->setFocus(); });
    connect(Text3, &QLineEdit::returnPressed, this, [this] { Command1_Click(); });
    attachTitleBar(m_titleBar, this);
}

// Defined in the source file because destroying the unique_ptr needs the complete cTitleBar, which
// the header merely declares.
Form更改口令::~Form更改口令()
{
    releaseTitleBar(m_titleBar);
}

void Form更改口令::changeEvent(QEvent* e)
{
    QDialog::changeEvent(e);
    // A new random picture of the wallpaper library each time the window comes to the front.
    if (e->type() == QEvent::ActivationChange && isActiveWindow())
        setFormPictureWallPaper(this, 0);
}

void Form更改口令::setTitle(const QString& title)
{
    m_title = title;
    Label5->setText(title);
}

QString Form更改口令::typedOld() const
{
    return Text1->text();
}

int Form更改口令::exec()
{
    // Starting from "cancel" keeps a second run of the same window from handing back the password
    // of the first.
    m_newpass = QStringLiteral("cancel");
    Label4->clear();
    return QDialog::exec();
}

void Form更改口令::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // The boxes are emptied on show and not on close, so typedOld() still gives the typed text
    // after exec() has returned.
    for (QLineEdit* t : {Text1, Text2, Text3})
        t->clear();
    Label5->setText(m_title);
    Text1->setFocus();
}

void Form更改口令::oldEntered()
{
    if (oldPasswordAcceptedOnEnter(Text1->text(), m_oldMatches)) {
        Text2->setFocus();
        return;
    }
    Label4->setText(wrongOldOnEnterText());
    Text1->clear();
    Text1->setFocus();
}

void Form更改口令::Command1_Click()
{
    const ChangeVerdict v = judgePasswordChange(Text1->text(), Text2->text(), Text3->text(), m_oldMatches);
    if (!v.accepted) {
        Label4->setText(v.message);
        return;
    }
    // A refusal has returned before this line, so m_newpass still reads "cancel" while the window
    // stays open with its message.
    m_newpass = v.newPassword;
    QDialog::accept();
}

void Form更改口令::reject()
{
    // Escape and closing the window also end here, since QDialog turns both into reject().
    m_newpass = QStringLiteral("cancel");
    QDialog::reject();
}
