/*
 * Checks the helpers that change the frame, stacking and state of a top-level QWidget and those
 * that find windows of a process. Hiding a caption stores the title in the widget's "tag" property
 * and showing it reads the title back, so the two calls form a pair in that order. The search
 * functions match real windows by process id, program path and visibility.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QWidget>

#include "common/widgets/WindowHelpers.h"

using namespace coffrel;

TEST(WindowHelpers, CaptionHiddenAndShownAgain)
{
    QWidget w;
    w.setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint);
    w.setWindowTitle(QStringLiteral("图片浏览"));
    w.setGeometry(10, 20, 300, 200);
    w.show();
    showFormCaption(&w, false);
    // In Qt, changing the window flags hides a widget, so the helper has to show it again; its
    // size must survive that as well.
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.windowTitle(), QString());
    EXPECT_EQ(w.property("tag").toString(), QStringLiteral("图片浏览"));
    EXPECT_TRUE(w.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_FALSE(w.windowFlags() & Qt::WindowSystemMenuHint);
    EXPECT_EQ(w.size(), QSize(300, 200));

    showFormCaption(&w, true);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("图片浏览"));
    EXPECT_FALSE(w.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(w.windowFlags() & Qt::WindowTitleHint);
    EXPECT_TRUE(w.windowFlags() & Qt::WindowSystemMenuHint);
    // The buttons come back as they were before hiding, so the earlier flags have to be remembered
    // along with the title.
    EXPECT_TRUE(w.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(w.windowFlags() & Qt::WindowMaximizeButtonHint);  // it never had one

    // Shown without a hide first: the caption comes from an empty tag, so no title bit is added.
    QWidget v;
    v.setWindowFlags(Qt::Window | Qt::CustomizeWindowHint);
    v.setWindowTitle(QStringLiteral("x"));
    showFormCaption(&v, true);
    EXPECT_EQ(v.windowTitle(), QString());
    EXPECT_FALSE(v.windowFlags() & Qt::WindowTitleHint);
}

TEST(WindowHelpers, TopmostFullScreenAndOwnWindows)
{
    QWidget w;
    w.setWindowTitle(QStringLiteral("主窗口"));
    w.show();
    setTopmost(&w, true);
    EXPECT_TRUE(w.windowFlags() & Qt::WindowStaysOnTopHint);
    // The stacking change goes through the window flags too, so the window must be visible again
    // afterwards.
    EXPECT_TRUE(w.isVisible());
    setTopmost(&w, false);
    EXPECT_FALSE(w.windowFlags() & Qt::WindowStaysOnTopHint);
    setFullScreen(&w, true);
    EXPECT_TRUE(w.windowState() & Qt::WindowFullScreen);
    setFullScreen(&w, false);
    EXPECT_FALSE(w.windowState() & Qt::WindowFullScreen);
    showWindowCaption(&w, false);
    EXPECT_TRUE(w.windowFlags() & Qt::FramelessWindowHint);
    showWindowCaption(&w, true);
    EXPECT_TRUE(w.windowFlags() & Qt::WindowTitleHint);

    bool listed = false;
    // Other top-level windows may be listed as well, so one match on both the widget and its title
    // is enough.
    for (const TopWindow& t : listTopWindows())
        listed = listed || (t.window == &w && t.title == QStringLiteral("主窗口"));
    EXPECT_TRUE(listed);
    const qint64 pid = QCoreApplication::applicationPid();
    const QString exe = QCoreApplication::applicationFilePath();
    // The program path is compared without regard to case, but the full path and the process id
    // must both match, as the next two checks show.
    EXPECT_EQ(findProcessWindow(pid, exe.toUpper()), &w);
    EXPECT_EQ(findProcessWindow(pid, exe + "x"), nullptr);
    EXPECT_EQ(findProcessWindow(pid + 1, exe), nullptr);
    w.hide();
    // A hidden window is not found, even though its process and path still match.
    EXPECT_EQ(findProcessWindow(pid, exe), nullptr);
    EXPECT_EQ(getWindowProgramPath(nullptr), QString());
}
