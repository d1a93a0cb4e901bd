// Names from outside that look like HTML, shown by the dialog service's Qt windows and by tooltips: shown as
// written, without Qt opening the file an <img> in them names.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QTimer>
#include <QToolTip>
#include <QTreeWidget>
#include <functional>

#include "../support/OutsideName.h"
#include "common/Dialogs.h"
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
    bool looked = false;
    QTimer::singleShot(0, [&] {
        QWidget* w = QApplication::activeModalWidget();
        ASSERT_NE(w, nullptr);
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
    EXPECT_EQ(plain.toolTip(), tip);

    QTreeWidget view;
    view.resize(200, 120);
    auto* row = new QTreeWidgetItem(&view, {QStringLiteral("行")});
    row->setToolTip(0, tip);
    coffrel::keepToolTipsPlain(&view);
    view.show();
    const QPoint at = view.visualItemRect(row).center();
    EXPECT_EQ(shownToolTip(view.viewport(), at).toStdString(), tip.toStdString());
    EXPECT_EQ(row->toolTip(0), tip);
    EXPECT_FALSE(name.opened());

    // A tooltip Qt would not take for HTML is left to Qt, as it was.
    plain.setToolTip(QStringLiteral("a < b"));
    QHelpEvent rest(QEvent::ToolTip, QPoint(10, 10), plain.mapToGlobal(QPoint(10, 10)));
    QApplication::sendEvent(&plain, &rest);
    EXPECT_EQ(QToolTip::text(), QStringLiteral("a < b"));
    QToolTip::hideText();
}

TEST(OutsideTexts, APlainToolTipIsEscapedOnlyWhereQtWouldReadHtml)
{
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
        EXPECT_EQ(shownWords(tip, Qt::AutoText).toStdString(), c.text);
    }
}
