/*
 * Builds a fixed-width modal dialog that asks for a password and keeps the answer in m_passwd. A
 * caller sets the prompt, runs exec() and then reads passwd(). exec() clears what an earlier run
 * left, accept() stores the tidied text and reject() empties it, so a cancelled run and an empty
 * entry look the same to the caller.
 */
#include "librarytools/widgets/Formps.h"

#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "librarytools/PasswordRules.h"
#include "ui/widgets/ModPubShareQt.h"

// CustomizeWindowHint switches off the default title-bar hints, so the bar carries the title text
// without the usual buttons.
Formps::Formps(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint)
{
    setWindowTitle(QStringLiteral("输入口令"));
    QFont ui(QStringLiteral("微软雅黑"));
    ui.setPointSizeF(10.5);
    setFont(ui);
    Label2 = new QLabel(this);
    Label2->setTextFormat(Qt::PlainText);  // the question names the folder or library
    Label2->setWordWrap(true);
    Label2->setFrameShape(QFrame::Box);
    Label2->setMinimumHeight(48);
    Label2->setStyleSheet(QStringLiteral("background: #FFE0E0; font-size: 12pt; padding: 4px"));
    Label1 = new QLabel(QStringLiteral("口令："), this);
    Label1->setStyleSheet(QStringLiteral("font-size: 12pt; font-weight: bold"));
    Text1 = new QLineEdit(this);
    Text1->setEchoMode(QLineEdit::Password);
    Text1->setStyleSheet(QStringLiteral("background: #E0F0FF; font-size: 15pt; font-weight: bold"));
    Command1 = new QPushButton(QStringLiteral("确定"), this);
    Command2 = new QPushButton(QStringLiteral("取消"), this);
    Command1->setDefault(true);
    auto* g = new QGridLayout(this);
    g->addWidget(Label2, 0, 0, 1, 3);
    g->addWidget(Label1, 1, 0);
    g->addWidget(Text1, 1, 1, 1, 2);
    g->addWidget(Command1, 2, 1);
    g->addWidget(Command2, 2, 2);
    setFixedWidth(380);
    connect(Command1, &QPushButton::clicked, this, [this] { accept(); });
    connect(Command2, &QPushButton::clicked, this, [this] { reject(); });
    // Enter in the box, whatever the shift state, is "确定".
    connect(Text1, &QLineEdit::returnPressed, this, [this] { accept(); });
}

void Formps::setTitle(const QString& title)
{
    m_title = title;
    Label2->setText(title);
}

int Formps::exec()
{
    Text1->clear();
    m_passwd.clear();
    return QDialog::exec();
}

// Replaces the constructor's window title and writes the prompt again from m_title. Focus goes to
// the box so that typing can start at once.
void Formps::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    setWindowTitle(QStringLiteral("请输入口令"));
    Label2->setText(m_title);
    Text1->clear();
    Text1->setFocus();
}

void Formps::changeEvent(QEvent* e)
{
    QDialog::changeEvent(e);
    // A new random picture of the wallpaper library each time the window comes to the front.
    if (e->type() == QEvent::ActivationChange && isActiveWindow())
        setFormPictureWallPaper(this, 0);
}

// m_passwd is filled before QDialog::accept() ends the modal loop, because the caller reads it
// once exec() has returned.
void Formps::accept()
{
    m_passwd = coffrel::librarytools::enteredPassword(Text1->text());
    QDialog::accept();
}

// QDialog sends Esc and a close of the window through here too, so those also leave an empty
// result.
void Formps::reject()
{
    m_passwd.clear();
    QDialog::reject();
}
