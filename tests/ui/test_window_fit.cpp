// Windows open wholly inside the screen's available area: a design larger than the screen is shrunk (its
// minimum too), a place past an edge is moved in, a window nobody placed is put inside.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGridLayout>
#include <QPushButton>
#include <QScreen>
#include <QWidget>

#include "ui/widgets/ModPubShareQt.h"

namespace {

QRect area()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

class WindowFitTest : public ::testing::Test {
protected:
    void SetUp() override { coffrel::keepWindowsOnScreen(true); }
    void TearDown() override { coffrel::keepWindowsOnScreen(false); }
};

TEST_F(WindowFitTest, AWindowLargerThanTheScreenOpensShrunkInsideIt)
{
    const QRect a = area();
    // A design 300 × 200 pixels larger than the screen, its layout's minimum larger too (as a window full of tabs
    // and buttons has), its last button at the bottom-right corner.
    QWidget w;
    auto* grid = new QGridLayout(&w);
    auto* last = new QPushButton(QStringLiteral("确定"));
    grid->addWidget(new QPushButton(QStringLiteral("first")), 0, 0);
    grid->addWidget(last, 1, 1);
    w.setMinimumSize(a.width() + 100, a.height() + 50);
    w.resize(a.width() + 300, a.height() + 200);
    w.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(a.contains(w.frameGeometry())) << w.frameGeometry().width() << "x" << w.frameGeometry().height();
    EXPECT_LE(w.width(), a.width());
    EXPECT_LE(w.height(), a.height());
    // The last button is drawn inside the window, so on the screen.
    EXPECT_TRUE(w.rect().contains(last->geometry())) << last->geometry().bottom() << " " << w.height();
}

TEST_F(WindowFitTest, APlacePastAnEdgeIsMovedInAndAFittingPlaceIsKept)
{
    const QRect a = area();
    const QSize size(a.width() / 2, a.height() / 2);
    // Where the frame's outer corner is asked for, and where it ends up (-1: at the area's far edge, -2: at its
    // near edge, else that coordinate).
    const struct {
        QPoint at;
        int x, y;
    } cases[] = {
        {{a.right() - 10, a.bottom() - 10}, -1, -1},
        {{a.left() - 200, a.top() - 100}, -2, -2},
        {{a.left() + 20, a.top() + a.height() - size.height() / 2}, a.left() + 20, -1},
        {{a.left() + 10, a.top() + 10}, a.left() + 10, a.top() + 10},
    };
    for (const auto& c : cases) {
        QWidget w;
        w.resize(size);
        w.move(c.at);
        w.show();
        QCoreApplication::processEvents();
        const QRect f = w.frameGeometry();
        const int x = c.x == -1 ? a.left() + a.width() - f.width() : c.x == -2 ? a.left() : c.x;
        const int y = c.y == -1 ? a.top() + a.height() - f.height() : c.y == -2 ? a.top() : c.y;
        EXPECT_EQ(f.topLeft(), QPoint(x, y)) << c.at.x() << "," << c.at.y();
        EXPECT_TRUE(a.contains(f));
        EXPECT_EQ(w.size(), size);
    }
}

TEST_F(WindowFitTest, AWindowNobodyPlacedOpensInsideAndChildWidgetsAndPopupsAreLeftAlone)
{
    const QRect a = area();
    QWidget w;
    w.resize(a.width() - 40, a.height() - 40);
    w.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(a.contains(w.frameGeometry()));

    // A popup menu's window may be anywhere its owner puts it; a child is not a window.
    QWidget popup(nullptr, Qt::Popup);
    popup.resize(a.width() + 50, 40);
    popup.move(a.right() - 5, a.top());
    popup.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(popup.width(), a.width() + 50);
    popup.hide();

    // Without the filter a window keeps its design; the one function still fits it when asked.
    coffrel::keepWindowsOnScreen(false);
    QWidget big;
    big.resize(a.width() + 100, a.height() + 100);
    big.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(big.width(), a.width() + 100);
    coffrel::fitWindowToScreen(&big);
    EXPECT_TRUE(a.contains(big.frameGeometry()));
}

}  // namespace
