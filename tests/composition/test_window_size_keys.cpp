// W held down in the text-on-picture and multi-picture windows: the window grows no larger than the screen's
// available area, its memory stays flat once it is there, the tip says why it grows no more, and E shrinks it
// at the first press.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QScreen>
#include <functional>

#include "TestSupport.h"
#include "app/SystemSettings.h"
#include "composition/widgets/FormPicMulti.h"
#include "composition/widgets/FormSrfText.h"
#include "ui/widgets/ModPubShareQt.h"

using namespace coffrel::composition;

namespace {

using coffrel::test::residentBytes;

struct SizeKeys {
    QWidget* window;
    std::function<void(bool grow)> press;  // W, else E
    std::function<QString()> lastTip;
};

void holdW(const SizeKeys& k)
{
    const QRect area = k.window->screen()->availableGeometry();
    qint64 settled = 0;
    for (int i = 1; i <= 40; ++i) {
        k.press(true);
        QCoreApplication::processEvents();
        ASSERT_TRUE(area.contains(k.window->frameGeometry()))
            << "press " << i << ": " << k.window->width() << "x" << k.window->height();
        if (i == 5)
            settled = residentBytes();
    }
    EXPECT_LT(residentBytes() - settled, qint64(32) << 20) << "memory grew while the window could not";
    EXPECT_EQ(k.lastTip(), coffrel::windowAtScreenSizeText());
    const QSize most = k.window->size();
    k.press(false);
    QCoreApplication::processEvents();
    EXPECT_LT(k.window->width(), most.width()) << "E shrinks at once";
    EXPECT_LT(k.window->height(), most.height());
}

}  // namespace

TEST(WindowSizeKeys, WHeldInTheTextPictureWindowStopsAtTheScreen)
{
    systemSettings().layoutFile(LayoutFile::imageBookText).clear();
    FormSrfText w;
    w.setText(QStringLiteral("春眠不觉晓，处处闻啼鸟。\n").repeated(50));
    w.show();
    QCoreApplication::processEvents();
    holdW({&w, [&w](bool grow) { w.keyCommand(grow ? Qt::Key_W : Qt::Key_E, false); },
           [&w] { return w.tips().lastTip(); }});
    w.close();
}

TEST(WindowSizeKeys, WHeldInTheMultiPictureWindowStopsAtTheScreen)
{
    systemSettings().layoutFile(LayoutFile::multiPic).clear();
    FormPicMulti w;
    w.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(w.geometry(), w.screen()->availableGeometry()) << "the window covers the screen's free area";
    holdW({&w, [&w](bool grow) { w.window().keyCommand(grow ? 87 : 69, 0); },
           [&w] { return w.tips().lastTip(); }});
    w.close();
}
