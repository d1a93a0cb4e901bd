// Names from outside that look like HTML, shown by the dialog service's Qt windows and by tooltips: shown as
// written, without Qt opening the file an <img> in them names.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDialog>
#include <QHelpEvent>
#include <QLabel>
#include <QMimeData>
#include <QTextEdit>
#include <QTimer>
#include <QToolTip>
#include <QTreeWidget>
#include <functional>

#include "../support/ManyScanJpeg.h"
#include "../support/OutsideName.h"
#include "common/Dialogs.h"
#include "common/PictureReader.h"
#include "common/widgets/FolderBrowseDialog.h"
#include "common/widgets/PlainText.h"
#include "common/widgets/QtDialogBackend.h"

using coffrel::DialogKind;
using coffrel::DialogRequest;
using coffrel::test::OutsideName;
using coffrel::test::shownToolTip;
using coffrel::test::shownWords;

namespace {
// Runs `look` on the modal window the request opens, then closes it; what the request answered is dropped.
void whileShown(const DialogRequest& req, const std::function<void(QWidget*)>& look)
{
    // Stays false if the window never came up, so a look that did not run fails the test.
    bool looked = false;
    // Set before show(), which holds this function until the window is closed; the timer then
    // fires in the window's event loop. The locals taken by reference are still alive at that
    // point.
    QTimer::singleShot(0, [&] {
        QWidget* w = QApplication::activeModalWidget();
        if (!w) {
            ADD_FAILURE() << "no modal window";
            // Closes the dialogs that are open without being modal, so that show() can come back.
            for (QWidget* t : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<QDialog*>(t))
                    d->reject();
            return;
        }
        // Paints at once, so a picture named in a text would be loaded before look and the
        // caller's check.
        w->repaint();
        look(w);
        looked = true;
        w->close();
    });
    coffrel::QtDialogBackend().show(req);
    EXPECT_TRUE(looked);
}

// The words of the window's labels that hold the name, as the user reads them.
QStringList labelsOfTheName(QWidget* w)
{
    QStringList shown;
    for (QLabel* l : w->findChildren<QLabel*>())
        if (l->text().contains(QStringLiteral("fifo")))
            shown << shownWords(l);
    return shown;
}

}  // namespace

TEST(OutsideTexts, TheDialogWindowsShowANameAsWritten)
{
    OutsideName name;
    ASSERT_TRUE(name.ok());
    const QString text = QStringLiteral("删除 ") + OutsideName::text() + QStringLiteral(" 吗？");
    struct Case {
        const char* what;
        DialogKind kind;
        int buttons;
    } cases[] = {
        {"question of three buttons", DialogKind::Message, coffrel::vbYesNoCancel | coffrel::vbQuestion},
        {"error message", DialogKind::Message, coffrel::vbRetryCancel | coffrel::vbCritical},
        {"input prompt", DialogKind::Input, 0},
    };
    for (const Case& c : cases) {
        DialogRequest req;
        req.kind = c.kind;
        req.text = text;
        req.buttons = c.buttons;
        req.title = OutsideName::text();
        whileShown(req, [&](QWidget* w) {
            // Exactly one label may hold the name: none would give an empty text and a second
            // would add a bar and its words.
            EXPECT_EQ(labelsOfTheName(w).join(QLatin1Char('|')).toStdString(), text.toStdString()) << c.what;
        });
        EXPECT_FALSE(name.opened()) << c.what;
    }
}

TEST(OutsideTexts, TheFolderDialogsStatusLineShowsAPathAsWritten)
{
    OutsideName name;
    ASSERT_TRUE(name.ok());
    DialogRequest req;
    req.kind = DialogKind::Folder;
    req.folderFlags = coffrel::folderStatusText;
    coffrel::FolderBrowseDialog dlg(nullptr, req);
    const QString path = QStringLiteral("/tmp/") + OutsideName::text();
    dlg.setStatus(path);
    // show() returns at once here, so no timer is needed; repaint() then draws the line before it
    // is compared.
    dlg.show();
    dlg.repaint();
    EXPECT_EQ(shownWords(dlg.statusLine()).toStdString(), path.toStdString());
    EXPECT_FALSE(name.opened());
}

TEST(OutsideTexts, TooltipsOfAWidgetAndOfAViewsRowsShowANameAsWrittenAndKeepWhatWasSet)
{
    OutsideName name;
    ASSERT_TRUE(name.ok());
    const QString tip = QStringLiteral("标题：") + OutsideName::text();

    QWidget plain;
    plain.resize(100, 40);
    plain.setToolTip(tip);
    coffrel::keepToolTipsPlain(&plain);
    coffrel::keepToolTipsPlain(&plain);  // twice: still one filter
    plain.show();
    EXPECT_EQ(shownToolTip(&plain, QPoint(10, 10)).toStdString(), tip.toStdString());
    // The stored text must be as it was set: escaping belongs to the moment of showing, so code
    // that reads toolTip() back gets no markup.
    EXPECT_EQ(plain.toolTip(), tip);

    QTreeWidget view;
    view.resize(200, 120);
    auto* row = new QTreeWidgetItem(&view, {QStringLiteral("行")});
    row->setToolTip(0, tip);
    coffrel::keepToolTipsPlain(&view);
    view.show();
    // Tooltip events of a view go to its viewport, and visualItemRect uses the same coordinates,
    // so the point is given to the viewport.
    const QPoint at = view.visualItemRect(row).center();
    EXPECT_EQ(shownToolTip(view.viewport(), at).toStdString(), tip.toStdString());
    EXPECT_EQ(row->toolTip(0), tip);
    EXPECT_FALSE(name.opened());

    // A tooltip Qt would not take for HTML is left to Qt, as it was.
    plain.setToolTip(QStringLiteral("a < b"));
    // Sent by hand to run through the filter as a hovering mouse would; the first point is in the
    // widget, the second on the screen.
    QHelpEvent rest(QEvent::ToolTip, QPoint(10, 10), plain.mapToGlobal(QPoint(10, 10)));
    QApplication::sendEvent(&plain, &rest);
    EXPECT_EQ(QToolTip::text(), QStringLiteral("a < b"));
    // The tooltip is shared by the whole program and would stay for later tests.
    QToolTip::hideText();
}

TEST(OutsideTexts, APlainToolTipIsEscapedOnlyWhereQtWouldReadHtml)
{
    // An escaped bracket alone makes Qt read a text as HTML and show the bare bracket instead, so
    // such a text has to be escaped again.
    const struct {
        const char* text;
        bool changed;
    } cases[] = {
        {"a.txt", false},    {"a < b", false},      {"a < b > c", true},  // Qt takes " b " for a tag
        {"<b>粗</b>", true}, {"x &lt;y&gt;", true}, {"<img src=\"/dev/zero\">", true},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        const QString tip = coffrel::plainToolTip(text);
        EXPECT_EQ(tip != text, c.changed) << c.text;
        // AutoText lets Qt decide as a tooltip does, so the words shown must be the original ones
        // whether the text was changed or not.
        EXPECT_EQ(shownWords(tip, Qt::AutoText).toStdString(), c.text);
    }
}

TEST(OutsideTexts, RichTextPastedIntoAGuardedBoxHasItsPicturesReadWithinTheBounds)
{
    OutsideName name;
    ASSERT_TRUE(name.ok());
    // 9 by 7 differs from the 16 by 16 placeholder, so the size alone tells which picture the box
    // took.
    QImage blue(9, 7, QImage::Format_RGB32);
    blue.fill(Qt::blue);
    QByteArray png;
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    blue.save(&buf, "PNG");
    const QString real = QDir::currentPath() + QStringLiteral("/real.png");
    ASSERT_TRUE(blue.save(real));
    // The first three cases name this one file in three ways: by relative name, full path and file
    // address.
    const QString fifo = QDir::currentPath() + QStringLiteral("/fifo.png");
    const QByteArray scans = coffrel::test::progressiveJpeg(64, coffrel::kMaxJpegScans + 1);
    const struct {
        const char* what;
        QString src;
        QSize shown;  // unshown: the placeholder's size
    } cases[] = {
        {"relative name of a FIFO", QStringLiteral("fifo.png"), QSize(16, 16)},
        {"path of a FIFO", fifo, QSize(16, 16)},
        {"file address of a FIFO", QUrl::fromLocalFile(fifo).toString(), QSize(16, 16)},
        {"inline JPEG of too many scans", QStringLiteral("data:image/jpeg;base64,") + QString::fromLatin1(scans.toBase64()),
         QSize(16, 16)},
        {"inline PNG", QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64()), QSize(9, 7)},
        {"path of a picture", real, QSize(9, 7)},
    };
    for (const auto& c : cases) {
        QTextEdit box;
        // Put on before the paste, as pasting and laying out are what load the pictures.
        coffrel::guardRichText(&box);
        box.resize(300, 200);
        box.show();
        // The clipboard takes ownership, so it is not deleted here.
        auto* html = new QMimeData;
        html->setHtml(QStringLiteral("<p>前<img src=\"%1\">后</p>").arg(c.src));
        QGuiApplication::clipboard()->setMimeData(html);
        box.paste();
        box.grab();  // lays the pasted text out, its pictures loaded
        // Shows that the paste arrived; with an empty box the FIFO check would pass for nothing.
        EXPECT_TRUE(box.toPlainText().startsWith(QStringLiteral("前"))) << c.what;
        const QVariant r = box.document()->resource(QTextDocument::ImageResource, QUrl(c.src));
        const QImage img = r.typeId() == QMetaType::QPixmap ? r.value<QPixmap>().toImage() : r.value<QImage>();
        EXPECT_EQ(img.size(), c.shown) << c.what;
        EXPECT_FALSE(name.opened()) << c.what;
    }
    // The clipboard is shared, so later tests should not find this text there.
    QGuiApplication::clipboard()->clear();
}
