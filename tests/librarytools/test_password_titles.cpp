// The password windows' question names the library file (or the folder): a name that looks like HTML is shown
// as written, without Qt opening the file an <img> in it names.
#include <gtest/gtest.h>

#include <QLabel>

#include "../support/OutsideName.h"
#include "librarytools/widgets/FormChangePassword.h"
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
