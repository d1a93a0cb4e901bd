/*
 * Answers the dialog functions from a queue instead of a user: queued answers are used up in
 * order, one for each request, and asked() keeps the requests. With the queue empty, a call gives
 * its cancel value.
 */
#include <gtest/gtest.h>

#include "common/Dialogs.h"

using coffrel::Dialogs;

TEST(Dialogs, QueuedAnswersComeInOrderAndRequestsAreRecorded)
{
    Dialogs::queueAnswer(coffrel::vbYes);
    Dialogs::queueAnswer(QStringLiteral("名字"));
    Dialogs::queueAnswer(QStringList{QStringLiteral("/a"), QStringLiteral("/b")});
    EXPECT_TRUE(Dialogs::askYesNo(QStringLiteral("删除？")));
    EXPECT_EQ(Dialogs::inputBox(QStringLiteral("标题")).value_or(QString()), QStringLiteral("名字"));
    EXPECT_EQ(Dialogs::openFileNames(QString(), QString(), QString()).size(), 2);
    ASSERT_EQ(Dialogs::asked().size(), 3);
    EXPECT_EQ(Dialogs::asked()[0].text, QStringLiteral("删除？"));
    EXPECT_EQ(Dialogs::asked()[0].title, QStringLiteral("Coffrel"));
}

TEST(Dialogs, WithoutAnswerOrBackendTheCancelChoiceIsGiven)
{
    // The cancel value depends on the buttons offered: No where there is no Cancel button, and OK
    // where OK is the single choice.
    EXPECT_EQ(Dialogs::msgBox(QStringLiteral("x")), coffrel::vbOK);
    EXPECT_EQ(Dialogs::msgBox(QStringLiteral("x"), coffrel::vbYesNo), coffrel::vbNo);
    EXPECT_EQ(Dialogs::msgBox(QStringLiteral("x"), coffrel::vbYesNoCancel), coffrel::vbCancel);
    EXPECT_FALSE(Dialogs::inputBox(QStringLiteral("p")).has_value());
    EXPECT_TRUE(Dialogs::openFileName(QString(), QString(), QString()).isEmpty());
    EXPECT_TRUE(Dialogs::folder(QString(), QString()).isEmpty());
}
