// The windows that host the picture menu-command processor take the one this folder provides: the picture book
// runs a frame, a picture and a background key through it on its own composition and canvas.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QCoreApplication>
#include <QElapsedTimer>

#include "TestSupport.h"
#include "common/ClsGSType.h"
#include "common/Dialogs.h"
#include "common/Provided.h"
#include "composer/cImageResizer.h"
#include "drawing/ucCanvasModel.h"
#include "pictures/WindowMenuProcessor.h"
#include "viewers/cCairoBookStylePicture.h"
#include "viewers/widgets/FormBookStylePicture.h"

TEST(PictureMenuProcessWindows, ThePictureBookRunsTheSharedCommandsOnItsOwnPicture)
{
    ClsGSType kinds;
    coffrel::setGsType(&kinds);
    const QString dir = coffrel::test::freshDir(QStringLiteral("book"));
    for (int i = 1; i <= 2; ++i) {
        QImage img(64, 48, QImage::Format_RGB32);
        img.fill(qRgb(200, 40 * i, 40));
        img.save(dir + QStringLiteral("p%1.png").arg(i));
    }
    coffrel::provide<coffrel::PictureMenuProcessors>(std::make_unique<coffrel::pictures::WindowMenuProcessors>());
    {
        FormBookStylePicture w;
        w.setNrPath(dir);
        w.resize(700, 500);
        w.show();
        // The book is made once the window has shown: waited for, however busy the machine.
        QElapsedTimer t;
        t.start();
        while (!w.controller().book().isInitialised() && t.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        ASSERT_TRUE(w.controller().book().isInitialised());
        auto& ctl = w.controller();
        cImageResizer* pic = ctl.book().imgSizer();
        ASSERT_NE(pic, nullptr);

        coffrel::Dialogs::clearAnswers();
        coffrel::Dialogs::queueAnswer(QStringLiteral("33"));
        ctl.runCommand(QStringLiteral("相框宽度"));
        EXPECT_EQ(pic->border()->borderWidth(), 33);
        coffrel::Dialogs::queueAnswer(QVariant());  // cancelled: the blend stays
        pic->setPicBorderHideOut(0.2f);
        ctl.runCommand(QStringLiteral("图片与背景融合"));
        EXPECT_FLOAT_EQ(pic->picBorderHideOut(), 0.2f);
        ctl.runCommand(QStringLiteral("暂变色圆背景随机"));
        EXPECT_EQ(w.controller().book().imgSizer()->canvas()->backFillKind(), 19);
        EXPECT_EQ(coffrel::Dialogs::pendingAnswers(), 0);
    }
    coffrel::withdraw<coffrel::PictureMenuProcessors>();
    coffrel::setGsType(nullptr);
}
