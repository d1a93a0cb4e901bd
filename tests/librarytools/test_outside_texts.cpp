// The password windows' question names the library file (or the folder): a name that looks like HTML is shown
// as written, without Qt opening the file an <img> in it names; a note takes pasted HTML without opening what
// it names.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QMimeData>
#include <QTextEdit>

#include "../support/OutsideName.h"
#include "librarytools/widgets/FormChangePassword.h"
#include "library/ctreebook.h"
#include "librarytools/widgets/FormNote.h"
#include "librarytools/widgets/Formps.h"

using coffrel::test::OutsideName;
using coffrel::test::shownWords;

TEST(PasswordWindows, TheQuestionShowsTheLibrarysNameAsWritten)
{
    OutsideName name;
    ASSERT_TRUE(name.ok());
    const QString ask = QStringLiteral("请输入书库 ") + OutsideName::text() + QStringLiteral(".cfk 口令");
    Formps ps;
    ps.setTitle(ask);
    ps.show();
    ps.repaint();
    EXPECT_EQ(shownWords(ps.Label2).toStdString(), ask.toStdString());
    ps.hide();

    Form更改口令 ch;
    ch.setTitle(ask);
    ch.show();
    ch.repaint();
    EXPECT_EQ(shownWords(ch.Label5).toStdString(), ask.toStdString());
    ch.hide();
    EXPECT_FALSE(name.opened());
}

// Rich text pasted into a note names pictures: they are read within the bounds, never opened by Qt itself.
TEST(NoteWindow, PastedHtmlOpensNoFileItNames)
{
    OutsideName name;
    ASSERT_TRUE(name.ok());
    FormNote note;
    note.show();
    auto* html = new QMimeData;
    html->setHtml(QStringLiteral("<p>注<img src=\"fifo.png\"><img src=\"%1/fifo.png\"></p>").arg(QDir::currentPath()));
    QGuiApplication::clipboard()->setMimeData(html);
    note.rt1->setFocus();
    note.rt1->paste();
    note.rt1->grab();
    EXPECT_TRUE(note.rt1->toPlainText().startsWith(QStringLiteral("注")));
    EXPECT_FALSE(name.opened());
    QGuiApplication::clipboard()->clear();
    note.close();
}
