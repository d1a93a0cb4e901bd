// The folder reading window hands its folder to the real multi-picture window: the page starts at the picture
// selected and, when the window closes, the reading window's tree goes to the first picture of the page shown.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QTimer>

#include "ShellFixture.h"
#include "TestSupport.h"
#include "archives/widgets/FormTreePath.h"
#include "composition/PicMultiWindow.h"
#include "composition/widgets/FormPicMulti.h"
#include "composition/widgets/Install.h"
#include "library/widgets/QtTreeControls.h"

namespace {
class ReadingWindowMulti : public coffrel::test::ShellTest {};
}  // namespace

TEST_F(ReadingWindowMulti, TheMultiPictureCommandStartsAtTheSelectedPictureAndTheTreeFollowsThePage)
{
    ASSERT_TRUE(start());
    const QString root = coffrel::test::freshDir(QStringLiteral("multi-folder")) + QStringLiteral("pics");
    QDir().mkpath(root);
    for (int i = 1; i <= 5; ++i) {
        QImage img(160, 120, QImage::Format_RGB32);
        img.fill(QColor::fromHsv(i * 60, 200, 200));
        ASSERT_TRUE(img.save(root + QStringLiteral("/p%1.png").arg(i)));
    }
    coffrel::composition::install();
    coffrel::archives::FormTreePath w;
    w.setCurrWorkDir(root);
    w.load();
    w.show();
    const QString second = w.ctp().path2Key(root + QStringLiteral("/p2.png"));
    ASSERT_FALSE(second.isEmpty());
    w.treeView().setSelectedKey(second);

    QString shownFirst;
    QTimer::singleShot(300, [&] {
        auto* form = qobject_cast<coffrel::composition::FormPicMulti*>(QApplication::activeModalWidget());
        if (!form) {
            if (QWidget* other = QApplication::activeModalWidget())
                other->close();
            return;
        }
        shownFirst = form->window().firstPicFile();
        form->window().keyCommand(35, 0);  // End: the last page
        form->window().keyCommand(81, 0);  // Q closes
    });
    w.dispatchMenuCommand(QStringLiteral("main_picture1menu"), QStringLiteral("多图组合模式"));
    EXPECT_TRUE(shownFirst.endsWith(QStringLiteral("p2.png"))) << shownFirst.toStdString();
    EXPECT_TRUE(w.treeView().nodeText(w.treeView().selectedKey()).endsWith(QStringLiteral("p5.png")))
        << w.treeView().nodeText(w.treeView().selectedKey()).toStdString();
}
