// The reading window's commands: the menu dispatcher, the picture and text menus' own keys, the toolbar, the
// moves through the tree, the text pane's keys and look-ups, the saving of its text, and the hand-offs to the
// full-window viewer, the books and the picture windows.
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QTextCursor>
#include <QTextEdit>
#include <QToolBar>
#include <QToolTip>
#include <QTreeWidget>
#include <cmath>

#include "app/AppValues.h"
#include "app/DesktopWallpaper.h"
#include "app/SystemSettings.h"
#include "app/widgets/FormSettings.h"
#include "app/widgets/programAbout.h"
#include "archives/ReadingRules.h"
#include "archives/widgets/ReadingWindow.h"
#include "archives/widgets/ReadingWindowParts.h"
#include "common/AppGlobals.h"
#include "common/ClsGSType.h"
#include "common/Dialogs.h"
#include "common/Fail.h"
#include "common/FileOps.h"
#include "common/LogFile.h"
#include "common/PathBits.h"
#include "common/Provided.h"
#include "common/TextCodec.h"
#include "common/widgets/PlainText.h"
#include "common/clsFilePath.h"
#include "composer/cImageResizer.h"
#include "library/widgets/QtTreeControls.h"
#include "ui/MenuLook.h"
#include "ui/UiWindows.h"
#include "ui/ViewSettings.h"
#include "ui/cPopupMenu6.h"
#include "ui/widgets/ModPubShareQt.h"
#include "viewers/CMediaShow.h"
#include "viewers/ClassicReader.h"
#include "viewers/DictionaryLookup.h"
#include "viewers/ViewerWindows.h"
#include "viewers/widgets/FormBookStylePicture.h"
#include "viewers/widgets/FormBookStyleText.h"
#include "viewers/widgets/FormMedia.h"
#include "workspace/WorkspaceHooks.h"

namespace coffrel::archives {

namespace {
// An index into viewSettings. Only showPictureBook reads it here, and only when the window is not
// the folder window.
constexpr int kPictureBookRecord = 20;  // "图片书型窗口"
}  // namespace

// ---- the dispatcher -------------------------------------------------------------------------------------

void ReadingWindow::dispatchMenuCommand(const QString& setName, const QString& key, int itemIndex)
{
    // Entry point for every menu key, whichever set it belongs to. A set name that matches none of
    // the three branches below does nothing.
    if (!m_menu || key.isEmpty())
        return;
    // Index 0 marks a call that did not come from a click on an item, such as a Ctrl key from
    // textKey. The menu may then still hold another set, so the wanted one is loaded first: the
    // handlers look up items by key in whatever set is loaded.
    if (itemIndex == 0) {
        if (m_menu->menuSetName() != setName)
            m_menu->restoreMenuSet(setName);
        // Positions count from 1, so 0 or less means the set does not have this key. A shortcut
        // therefore cannot run a command its menu does not offer.
        if (m_menu->indexOfKey(key) <= 0)
            return;
    }
    // Commands run from Qt's event handling, which exceptions must not leave. One that derives
    // from std::exception ends here as a log line, and the window carries on.
    try {
        if (setName == pictureSet) {
            pictureMenuCommand(key);
        } else if (setName == treeMenuSet()) {
            // History entries are asked about first, since their keys stand for a position in
            // m_history and not for a command. A result of 0 or less means an ordinary key, which
            // goes on to the exit test and then to the tree's commands.
            if (const int n = historyPosition(key, int(m_history.size())); n > 0)
                openHistory(n);
            else if (key == QStringLiteral("退出treepath_tvwmenu"))
                close();
            else
                treeMenuCommand(key);
        } else if (setName == textSet) {
            textMenuCommand(key);
        }
    } catch (const std::exception& e) {
        writeLog(QStringLiteral("menuCommand ") + key + QStringLiteral(": ") + QString::fromUtf8(e.what()));
    }
}

// Sorts the key by family first. The families handled by the processor or the engine return inside
// the switch; only None and Window keys reach the chain of comparisons below.
void ReadingWindow::pictureMenuCommand(const QString& key)
{
    using workspace::PictureKeyRoute;
    const PictureKeyRoute route = workspace::pictureKeyRoute(key);
    cImageResizer* en = engineOf(m_cmedia.get());
    switch (route) {
        case PictureKeyRoute::Background:
            // The result is not used: a background command asks for no refresh or reopening from
            // here.
            runProcessor(int(route), key);
            return;
        case PictureKeyRoute::TextBox:
        case PictureKeyRoute::Frame:
        case PictureKeyRoute::Decoration:
            // The composition is taken again once the processor has run, because the pane may hold
            // a different one, or none, by then. The refresh gets true for a decoration and false
            // for a text box or frame.
            if (runProcessor(int(route), key) && (en = engineOf(m_cmedia.get())))
                en->refresh(route == PictureKeyRoute::Decoration);
            return;
        case PictureKeyRoute::Picture:
            // A picture command that was taken is made visible by opening the selected node again.
            // One that was not taken leaves the pane as it is.
            if (runProcessor(int(route), key))
                tvw2Click();
            return;
        case PictureKeyRoute::Scene:
        case PictureKeyRoute::ColourOp:
            // No refresh is needed here: sceneOrColourOp itself opens the node again after a
            // colour operation.
            sceneOrColourOp(key);
            return;
        case PictureKeyRoute::None:
        case PictureKeyRoute::Window:
            break;
    }
    // Several commands below act in the folder window only. In the archive window their keys are
    // accepted and do nothing.
    const bool folder = isFolderWindow();
    if (key == QStringLiteral("放大")) {
        // The same step of 8 as the plus and minus keys in canvasKey, so menu and keyboard zoom
        // alike.
        stepZoom(8);
    } else if (key == QStringLiteral("缩小")) {
        stepZoom(-8);
    } else if (key == QStringLiteral("图片适合窗口")) {
        // A toggle whose state lives in the menu item itself: the check mark is read, reversed and
        // written back. storeMenuSet then keeps it with the set, because dispatchMenuCommand swaps
        // different sets through this one menu.
        const int i = m_menu->indexOfKey(key);
        const bool on = !m_menu->itemChecked(i);
        m_menu->setItemChecked(i, on);
        m_menu->storeMenuSet(pictureSet);
        // The stretch is set before the node is opened again, so that the picture is laid out with
        // the new setting.
        if (m_cmedia && m_cmedia->mimgSizer())
            m_cmedia->mimgSizer()->setStretch(on);
        tvw2Click();
    } else if (key == QStringLiteral("无拖动") || key == QStringLiteral("平行方式拖动") ||
               key == QStringLiteral("透视方式拖动")) {
        // The three items share one setting and the last one chosen wins: 0 for no dragging, 1 for
        // parallel, 2 for perspective.
        if (m_cmedia)
            m_cmedia->setPullMode(key == QStringLiteral("无拖动") ? 0 : key == QStringLiteral("平行方式拖动") ? 1 : 2);
    } else if (key == QStringLiteral("添加文字")) {
        addTextBox();
    } else if (key == QStringLiteral("所选文字盒至顶层") || key == QStringLiteral("所选文字盒至底层")) {
        // Both commands act on the engine's current text box, which controlPointSelected sets when
        // a text box's point is picked. Without a composition they do nothing.
        if (en) {
            if (key == QStringLiteral("所选文字盒至顶层"))
                en->cimageText_toTop(en->currImageTextBoxID());
            else
                en->cimageText_toBottom(en->currImageTextBoxID());
        }
    } else if (key == QStringLiteral("载入布局配置")) {
        loadLayout();
    } else if (key == QStringLiteral("保存布局配置")) {
        saveLayout();
    } else if (key == QStringLiteral("显示弹出信息")) {
        if (folder) {
            // A reference into the shared settings, so the switch takes effect there at once. 0
            // becomes 1 and any other value becomes 0.
            qint16& on = systemSettings().showPopupSrf;
            on = on == 0 ? 1 : 0;
        }
    } else if (key == QStringLiteral("复制")) {
        copyPicture();
    } else if (key == QLatin1String("picSaveas")) {
        savePictureAs();
    } else if (key == QStringLiteral("全屏浏览")) {
        fullView();
    } else if (key == QStringLiteral("浏览缩略图")) {
        browseThumbnails();
    } else if (key == QStringLiteral("设为桌面墙纸")) {
        if (folder)
            setDesktopWallpaperFromSelected();
    } else if (key == QStringLiteral("书本阅读模式")) {
        showPictureBook();
    } else if (key == QStringLiteral("多图组合模式")) {
        if (folder)
            showMultiPicture();
    } else if (key == QStringLiteral("立方体显示")) {
        if (folder)
            show3DPictures();
    } else if (key == QStringLiteral("退出pic")) {
        close();
    }
}

void ReadingWindow::textMenuCommand(const QString& key)
{
    // All text commands work on this one pane, so without it none of them runs.
    if (!m_rt1)
        return;
    if (key == QStringLiteral("textread书本模式")) {
        showTextBook();
    } else if (key == QStringLiteral("textread图像模式")) {
        // The pane's text may be empty. showTextOnPictures then loads the selected node's file
        // instead.
        if (isFolderWindow())
            showTextOnPictures(m_rt1->toPlainText());
    } else if (key == QStringLiteral("字体")) {
        chooseTextFont(m_rt1);
    } else if (key == QStringLiteral("背景颜色")) {
        chooseBackColor(m_rt1);
    } else if (key == QStringLiteral("背景图块")) {
        // The pane's background works together with the widget behind the viewer's "picture3"
        // control. If the viewer has no such control, the command does nothing.
        if (ViewerControl* p3 = m_cmedia->getControl(QStringLiteral("picture3")))
            chooseTextWallPaper(m_rt1, qobject_cast<QWidget*>(p3->object()));
    } else if (key == QStringLiteral("使用背景图块")) {
        const int i = m_menu->indexOfKey(key);
        const bool on = !m_menu->itemChecked(i);
        m_menu->setItemChecked(i, on);
        // The choice goes into the text pane's view record before the background is refreshed, and
        // it is kept even when there is no "picture3" control to refresh.
        viewSettings[kTextRecord].useWallpaper = on ? 1 : 0;
        if (ViewerControl* p3 = m_cmedia->getControl(QStringLiteral("picture3")))
            refreshTextBack(m_rt1, qobject_cast<QWidget*>(p3->object()));
        m_menu->storeMenuSet(textSet);
    } else if (key == QStringLiteral("注解方式")) {
        const int i = m_menu->indexOfKey(key);
        // The mode in force is kept as the item's data, and the next one is worked out from it.
        // Caption, data and check mark are then all set from the same number, so they cannot
        // disagree; the mark is on for every mode except 0.
        const int mode = reader::nextAnnotationMode(m_menu->itemData(i));
        // The mode is the program's: the next click in any text pane looks up by it.
        annotationMode = qint16(mode);
        m_menu->setItemCaption(i, reader::annotationCaption(mode));
        m_menu->setItemData(i, mode);
        m_menu->setItemChecked(i, mode != 0);
        m_menu->storeMenuSet(textSet);
    } else if (key == QStringLiteral("更改后保存")) {
        // This overwrites the file on show, so it needs an editable pane. "存到文件" below has no such
        // condition, because there the user picks the target.
        if (textEditable())
            saveTextOnShow();
    } else if (key == QStringLiteral("存到文件")) {
        saveTextAs();
    } else if (key == QStringLiteral("全选")) {
        m_rt1->selectAll();
    } else if (key == QStringLiteral("删除选定")) {
        m_rt1->textCursor().removeSelectedText();
    } else if (key == QStringLiteral("删除所有")) {
        if (textEditable())
            m_rt1->clear();
    } else if (key == QStringLiteral("复制")) {
        m_rt1->copy();
    } else if (key == QStringLiteral("粘贴")) {
        pasteSpecial(m_rt1);
    } else if (key == QStringLiteral("查找")) {
        findText(m_rt1);
    }
}

void ReadingWindow::toolbarCommand(const QString& key)
{
    // Keys are compared in lower case, so the toolbar's own spelling of them does not matter.
    const QString k = key.toLower();
    if (k == QLatin1String("open")) {
        chooseNew();
    } else if (k == QLatin1String("up")) {
        goUp();
    } else if (k == QLatin1String("down")) {
        goDown();
    } else if (k == QLatin1String("fview")) {
        fullView();
    } else if (k == QLatin1String("search")) {
        searchTree();
    } else if (k == QLatin1String("config")) {
        // (The tree marks no drop target here: there is no drop highlight to clear.)
        ModUI::showSettingsDialog(this);
        // Menu style and appearance are applied again after the dialog whatever its outcome, since
        // no result is looked at.
        Modmenus::setPopupMenuStyle(m_menu.get());
        applyAppearance();
    } else if (k == QLatin1String("help")) {
        // The name is joined on without a separator, so appFolder has to end with one.
        const QString manual = appFolder + QStringLiteral("Coffrel使用手册.doc");
        if (QFileInfo::exists(manual))
            showInPane(manual, QStringLiteral("doc"));
        else
            showStatus(QStringLiteral("手册没找到！"), 0);
    } else if (k == QLatin1String("about")) {
        programAbout about(this);
        about.exec();
    } else if (k == QLatin1String("quit")) {
        close();
    } else if (k == QLatin1String("star") || k == QLatin1String("dblist")) {
        // "dblist" opens the same history menu as "star", and both place it under the star button,
        // with the button's lower left corner converted to window coordinates. If the toolbar has
        // no widget for that action, the menu opens at the left edge, one toolbar height down.
        QWidget* w = m_toolbar->widgetForAction(m_toolbar->findChild<QAction*>(QStringLiteral("star")));
        const QPoint at = w ? w->mapTo(this, QPoint(0, w->height())) : QPoint(0, m_toolbar->height());
        showSubMenuOfHistory(at);
    } else if (k == QLatin1String("home")) {
        if (productSiteUrl.isEmpty())
            return;
        // The two windows part here: the folder window never shows the page in its own pane, and
        // returns before the pane is touched.
        if (isFolderWindow()) {
            // The folder window hands the site to the desktop's browser.
            if (clsFilePath* fp = filePath())
                fp->shellShowFile(productSiteUrl);
            return;
        }
        // The archive window shows it in the pane's web viewer (no scripts, no network beyond the page itself).
        m_fileOnShow.clear();
        // m_fileOnShow is emptied before the page is shown. Otherwise saveTextOnShow would still
        // hold the path of the file shown earlier.
        if (m_cmedia)
            m_cmedia->showfile(productSiteUrl, QStringLiteral("htm"), QString());
    }
}

// ---- navigation -----------------------------------------------------------------------------------------

void ReadingWindow::searchTree()
{
    // Cancelling and confirming an empty word are treated alike: nothing is searched and
    // m_lastSearch keeps the earlier word, which is offered again next time.
    const std::optional<QString> a =
        Dialogs::inputBox(QStringLiteral("请输入查找文件名或目录名的关键字: "), QStringLiteral("输入"), m_lastSearch);
    if (!a || a->isEmpty())
        return;
    m_lastSearch = *a;
    QStringList keys;
    // In the tree's node order, letter case counting.
    std::function<void(QTreeWidgetItem*)> walk = [&](QTreeWidgetItem* it) {
        // A node is tested before its children, so keys come in display order from top to bottom.
        // With A holding B and C, followed by D, the order is A, B, C, D. Only nodes already in
        // the tree are seen: the walk does not call expandNode.
        if (it->text(0).contains(*a, Qt::CaseSensitive))
            keys.append(QtTreeView::keyOf(it));
        for (int i = 0; i < it->childCount(); ++i)
            walk(it->child(i));
    };
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i)
        walk(m_tree->topLevelItem(i));
    if (keys.isEmpty()) {
        showStatus(QStringLiteral("没找到。"), 0);
        return;
    }
    // The message counts every hit, but only the first is selected. Repeating the same search
    // selects that first one again.
    showStatus(QStringLiteral("共找到 ") + QString::number(keys.size()) + QStringLiteral(" 条记录。"), 0);
    selectNode(keys.first());
}

void ReadingWindow::goUp()
{
    // A file moves to its parent node, a folder to the folder or node just before it at the same
    // level.
    const QString key = selectedKey();
    if (key.isEmpty())
        return;
    if (!isFolderKey(key)) {
        gotoParentNode(m_tree);
        return;
    }
    QTreeWidgetItem* it = m_tvw->item(key);
    QTreeWidgetItem* parent = it ? it->parent() : nullptr;
    // The row is counted among the parent's children, or among the top-level items when there is
    // no parent. A key without an item gives -1 and so fails the test below.
    const int row = parent ? parent->indexOfChild(it) : m_tree->indexOfTopLevelItem(it);
    // Row 0 has nothing before it, so the selection stays. From row 3 the node in row 2 is
    // selected.
    if (row > 0)
        selectNode(QtTreeView::keyOf(parent ? parent->child(row - 1) : m_tree->topLevelItem(row - 1)));
}

void ReadingWindow::goDown()
{
    const QString key = selectedKey();
    if (key.isEmpty())
        return;
    // From a file the move goes to the next parent node, and that node is opened only if there was
    // one to go to. A folder only passes the selection to its next sibling.
    if (!isFolderKey(key)) {
        if (gotoNextParentNode(m_tree))
            tvw2Click();
        return;
    }
    const QString next = m_tvw->nextSibling(key);
    if (!next.isEmpty())
        selectNode(next);
}

void ReadingWindow::stepSibling(int step)
{
    // Moves among the siblings of the selected node and never leaves their parent; canvasKey gets
    // the step from siblingStepOfKey. -2 means the first sibling, 2 the last, and other values are
    // added to the row.
    const QString key = selectedKey();
    QTreeWidgetItem* it = key.isEmpty() ? nullptr : m_tvw->item(key);
    if (!it)
        return;
    QTreeWidgetItem* parent = it->parent();
    const int count = parent ? parent->childCount() : m_tree->topLevelItemCount();
    const int row = parent ? parent->indexOfChild(it) : m_tree->indexOfTopLevelItem(it);
    int target = row;
    if (step == -2)
        target = 0;
    else if (step == 2)
        target = count - 1;
    else
        target = row + step;
    // There is no wrapping. With 5 siblings, step 1 from row 3 gives row 4, and once more gives 5,
    // which is out of range and ignored. Step 2 on the last node is let through and opens that
    // node again.
    if (target < 0 || target >= count || (target == row && std::abs(step) == 1))
        return;
    QTreeWidgetItem* t = parent ? parent->child(target) : m_tree->topLevelItem(target);
    // tvw2Click takes no key, so the selection has to be moved before it is called.
    m_tvw->setSelectedKey(QtTreeView::keyOf(t));
    tvw2Click();
}

void ReadingWindow::wheelStepTree(int delta)
{
    // Unlike stepSibling, the wheel crosses folder borders. A negative delta goes forward and any
    // other goes back, and both branches leave the key to go to in taken.
    const QString key = selectedKey();
    QTreeWidgetItem* it = key.isEmpty() ? nullptr : m_tvw->item(key);
    if (!it || !it->parent())
        return;  // the root
    QString taken;
    if (delta < 0) {
        taken = m_tvw->nextSibling(key);
        // The siblings are used up, so the move goes on to the node after the parent.
        if (taken.isEmpty()) {
            QTreeWidgetItem* parent = it->parent();
            QTreeWidgetItem* grand = parent->parent();
            const int row = grand ? grand->indexOfChild(parent) : 0;
            // If the parent is itself the last in its folder, next is the parent again, and the
            // wheel starts over at the parent's first node.
            QTreeWidgetItem* next = grand && row + 1 < grand->childCount() ? grand->child(row + 1) : parent;
            // The folder being left is closed, so the tree does not fill up with open folders.
            // This comes before the expansion below, which may have to open the same folder again.
            parent->setExpanded(false);
            QString nk = QtTreeView::keyOf(next);
            // With children A and B under the root, going forward from B leads here: the root was
            // just closed, is opened again below, and A is taken.
            if (!grand) {
                // The last node directly below the root: wrap to the root's first node.
                nk = QtTreeView::keyOf(parent);
            }
            // A folder with content is entered at its first node. A file, or a folder that yields
            // no nodes, is taken itself.
            if (isFolderKey(nk) && expandNode(nk) > 0) {
                m_tvw->setNodeExpanded(nk, true);
                taken = m_tvw->firstChild(nk);
            } else {
                taken = nk;
            }
        }
    } else {
        // Going back takes the node just above, even if that is a folder. Only from the first row
        // does the move enter the folder before the parent, at its last node.
        QTreeWidgetItem* parent = it->parent();
        const int row = parent->indexOfChild(it);
        if (row > 0) {
            taken = QtTreeView::keyOf(parent->child(row - 1));
        } else {
            QTreeWidgetItem* grand = parent->parent();
            const int prow = grand ? grand->indexOfChild(parent) : -1;
            // Stops when the parent is the first in its folder, and also when it is the root,
            // where prow is -1. Going back does not wrap around as going forward does.
            if (prow <= 0)
                return;
            const QString prev = QtTreeView::keyOf(grand->child(prow - 1));
            if (isFolderKey(prev) && expandNode(prev) > 0) {
                m_tvw->setNodeExpanded(prev, true);
                QTreeWidgetItem* p = m_tvw->item(prev);
                // The positive result of expandNode is what allows childCount() - 1 as an index
                // here.
                taken = QtTreeView::keyOf(p->child(p->childCount() - 1));
            } else {
                taken = prev;
            }
        }
    }
    if (taken.isEmpty())
        return;
    // The selection moves for every kind of node, but only a picture is also opened here. The
    // focus then goes to the canvas, so its arrow and zoom keys work at once.
    selectNode(taken);
    const QString ext = QFileInfo(m_tvw->nodeText(taken)).suffix().toLower();
    if (!isFolderKey(taken) && fileKinds().isJpgLiked(ext)) {
        tvw2Click();
        if (m_canvas)
            m_canvas->setFocus();
    }
}

// ---- the text pane's keys -------------------------------------------------------------------------------

void ReadingWindow::explainAtCursor(const QPoint& mouse)
{
    if (!m_rt1)
        return;
    Mod解释::openOnce();
    if (!Mod解释::isDictionaryOpen())
        return;
    // A selection made by the user is looked up as it stands. Only without one is the word at the
    // caret worked out from the whole text.
    QString word = m_rt1->textCursor().selectedText();
    if (word.isEmpty())
        word = Mod解释::wordAtCaret(m_rt1->toPlainText(), m_rt1->textCursor().position());
    const QString answer = Mod解释::explainPicked(word);
    // In mode 1 the answer is a tip at the mouse, and it also stays on the pane as its tool tip.
    // An empty answer clears the old tip and shows nothing.
    if (annotationMode == 1) {
        m_rt1->setToolTip(answer);
        if (!answer.isEmpty())
            QToolTip::showText(m_rt1->viewport()->mapToGlobal(mouse), plainToolTip(answer), m_rt1);
        return;
    }
    // The other modes use the frame, so a tip left over from mode 1 is removed first.
    m_rt1->setToolTip(QString());
    if (!m_frame1 || !m_text2)
        return;
    // The frame from an earlier look-up is hidden, so that it does not stand beside a word it does
    // not explain.
    if (answer.isEmpty()) {
        m_frame1->hide();
        return;
    }
    m_text2->setPlainText(answer);
    // mouse is relative to the pane's viewport. The viewport's corner in window coordinates is
    // passed along with it, so that framePosition can bring both together and take the window's
    // width into account.
    const QPoint container = m_rt1->viewport()->mapTo(this, QPoint(0, 0));
    // Placed before it is shown, so the frame does not flash up at its previous position.
    m_frame1->move(Mod解释::framePosition(mouse, container, m_frame1->size(), width()));
    m_frame1->show();
    m_frame1->raise();
}

bool ReadingWindow::textKey(int key, Qt::KeyboardModifiers mods)
{
    // Returns true when the key is dealt with here and false when the pane should still have it.
    if (mods & Qt::ControlModifier) {
        const char* menuKey = nullptr;
        switch (key) {
            case Qt::Key_A: menuKey = "全选"; break;
            case Qt::Key_B: menuKey = "背景图块"; break;
            case Qt::Key_C: menuKey = "复制"; break;
            case Qt::Key_D: menuKey = "删除选定"; break;
            case Qt::Key_S: menuKey = "存到文件"; break;
            case Qt::Key_V: menuKey = "粘贴"; break;
            case Qt::Key_F:
                // Find goes straight to the pane, so it works even if the text menu has no such
                // item.
                findText(m_rt1);
                return true;
            default: break;
        }
        if (menuKey) {
            // Index 0 makes the dispatcher load the text set and check that it has the key. The
            // key counts as dealt with even if the dispatcher then does nothing.
            dispatchMenuCommand(textSet, QString::fromUtf8(menuKey), 0);
            return true;
        }
    }
    // Ctrl combinations not listed above arrive here too, so Ctrl with an arrow scrolls like the
    // arrow alone. The arrows scroll the text in an editable pane as well.
    switch (key) {
        case Qt::Key_Up: scrollLineUp(m_rt1); return true;
        case Qt::Key_Down: scrollLineDown(m_rt1); return true;
        case Qt::Key_PageUp: scrollPageUp(m_rt1); return true;
        case Qt::Key_PageDown: scrollPageDown(m_rt1); return true;
        default: break;
    }
    // Editing keys reach an editable pane; nothing else acts on a key down.
    return !textEditable();
}

// ---- the text saved -------------------------------------------------------------------------------------

bool ReadingWindow::writeText(const QString& path, const QString& text)
{
    // The file already at the path decides the encoding, so saving does not change it. At most its
    // first 1,048,576 bytes are looked at.
    QByteArray old;
    if (const std::unique_ptr<QFile> f = coffrel::fileops::openRegularFile(path))
        old = f->read(1 << 20);
    clsFilePath* fp = filePath();
    // A new, empty or unreadable file is written as UTF-8. An existing one stays UTF-8 only if its
    // bytes are recognised as such; otherwise the text goes out through toGB.
    const bool utf8 = old.isEmpty() ? true : (fp && fp->binIsUTF8(old));
    // The byte order mark is put back only where the old file had one, so a new file gets none.
    const bool bom = old.startsWith("\xEF\xBB\xBF");
    QByteArray bytes = utf8 ? text.toUtf8() : toGB(text);
    if (bom)
        bytes.prepend("\xEF\xBB\xBF");
    // QSaveFile writes to a temporary file and replaces the target in commit(). If opening or
    // writing fails, the return without a commit leaves the old file as it was.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
        return false;
    return out.commit();
}

void ReadingWindow::saveTextOnShow()
{
    // Only the file whose text the pane shows: the selection may have moved on without opening a node.
    ViewerControl* txt = m_cmedia ? m_cmedia->getControl(QStringLiteral("txt")) : nullptr;
    // The text viewer can exist while a picture or web page is in front, so it must also be the
    // current control. Without this test, text nobody sees could be written over the file.
    if (m_fileOnShow.isEmpty() || !txt || m_cmedia->currentControl() != txt) {
        showStatus(QStringLiteral("文本框中没有可保存的文件。"), 0);
        return;
    }
    if (writeText(m_fileOnShow, m_rt1->toPlainText()))
        showStatus(m_fileOnShow + QStringLiteral(" 内容被保存。"), 0);
    else
        showStatus(m_fileOnShow + QStringLiteral(" 保存失败！"), 0);
}

void ReadingWindow::saveTextAs()
{
    const QString key = selectedKey();
    // Name and ending are suggested from the selected node, not from m_fileOnShow. With nothing
    // selected the title is empty and the ending is txt.
    const QString title = key.isEmpty() ? QString() : QFileInfo(m_tvw->nodeText(key)).completeBaseName();
    const QString ext = key.isEmpty() ? QString() : QFileInfo(m_tvw->nodeText(key)).suffix();
    const QString filter = QStringLiteral("*.") + (ext.isEmpty() ? QStringLiteral("txt") : ext);
    QString folder = m_saveFolder;
    // Until a folder has been chosen in this window, the dialog starts at the working path: the
    // folder itself, or the folder holding the archive file.
    if (folder.isEmpty()) {
        const QFileInfo w(workPath());
        folder = w.isDir() ? w.absoluteFilePath() : w.absolutePath();
    }
    const QString proposed = folder + QLatin1Char('/') + title + QLatin1Char('.') + filter;
    const QString f = Dialogs::saveFileName(QStringLiteral("选取文件名"), proposed, filter);
    if (f.isEmpty())
        return;
    // The chosen folder is where the next dialog starts; the window's root or archive stays what it was.
    m_saveFolder = QFileInfo(f).absolutePath();
    // If the chosen file exists, writeText keeps that file's encoding. m_fileOnShow is not
    // changed, so "更改后保存" still writes to the file that was opened.
    if (writeText(f, m_rt1->toPlainText()))
        showStatus(QStringLiteral("现行内容已保存到文件 ") + f, 0);
    else
        showStatus(f + QStringLiteral(" 保存失败！"), 0);
}

// ---- hand-offs ------------------------------------------------------------------------------------------

void ReadingWindow::fullView()
{
    const QString key = selectedKey();
    if (key.isEmpty())
        return;
    // A folder, or a name without an ending, gives an empty kind and is refused with the same
    // message as a kind the viewer cannot show full size.
    const QString kind = isFolderKey(key) ? QString() : QFileInfo(m_tvw->nodeText(key)).suffix().toLower();
    if (kind.isEmpty() || !m_cmedia || !m_cmedia->showOK(kind)) {
        showStatus(QStringLiteral("本类型文档不能全屏浏览。"), 0);
        return;
    }
    // The full-window viewer reads from disk, so the node has to lead to a real file there and not
    // just a name in the tree.
    const QString shown = diskFileOf(key);
    if (!QFileInfo(shown).isFile()) {
        showStatus(QStringLiteral("本类型文档不能全屏浏览。"), 0);
        return;
    }
    // Stopped first, so that the pane's sound does not play on behind the full-window viewer.
    m_cmedia->stopVoice();
    auto* fm = new FormMedia(this);
    fm->setShowFileName(shown);
    fm->setShowFileGS(kind);
    fm->showModal();
}

bool ReadingWindow::browsePictureFolder()
{
    // Returns false if no browser is provided, nothing is selected or the node gives no folder.
    // Once the browser has run the answer is true, even when it returns no path.
    FolderPictureBrowser* browser = coffrel::provided<FolderPictureBrowser>();
    const QString key = selectedKey();
    if (!browser || key.isEmpty())
        return false;
    QString file;
    const QString folder = pictureFolderOf(key, file);
    if (folder.isEmpty())
        return false;
    // The folder window offers its whole working folder; an archive's extracted folder is a root of its own.
    const QString work = QDir::fromNativeSeparators(workPath());
    // Both paths are compared with forward slashes and without regard to letter case. With work
    // "D:/Pics", the folder "D:/pics/2019" gets the root "D:/Pics", while "C:/Temp/x" becomes its
    // own root.
    const QString root = !work.isEmpty() && QDir::fromNativeSeparators(folder).startsWith(work, Qt::CaseInsensitive)
                             ? work
                             : folder;
    if (m_cmedia)
        m_cmedia->stopVoice();
    const QString back = browser->browse(root, folder, file);
    // The tree follows to the place where the browser was left.
    if (!back.isEmpty())
        gotoPath(back, true);
    return true;
}

void ReadingWindow::showTextBook()
{
    // The book takes its text from the pane, so the pane has to be the one on view and not hidden
    // behind a picture.
    if (!m_rt1 || !m_rt1->isVisible()) {
        showStatus(QStringLiteral("只有文本格式能够适用这种阅读模式！"), 0);
        return;
    }
    FormBookStyleText book(this);
    book.setBuffer(m_rt1->toPlainText());
    const QString key = selectedKey();
    book.setBookTitle(key.isEmpty() ? QString() : QFileInfo(m_tvw->nodeText(key)).completeBaseName());
    // The book opens at the pane's caret, or at the start of a selection, and after exec() the
    // caret is moved to where reading stopped.
    book.setPosition(m_rt1->textCursor().selectionStart());
    book.exec();
    QTextCursor c = m_rt1->textCursor();
    // characterCount() includes the closing paragraph mark, so the last valid caret position is
    // one less. For "abc" it is 4 and the limit is 3; an empty text allows only 0.
    c.setPosition(std::clamp(int(book.position()), 0, int(m_rt1->document()->characterCount() - 1)));
    m_rt1->setTextCursor(c);
}

void ReadingWindow::showPictureBook()
{
    if (!m_canvas || !m_canvas->isVisible()) {
        if (textEditable())
            showStatus(QStringLiteral("只有文本格式能够适用这种阅读模式！"), 0);
        return;
    }
    const QString key = selectedKey();
    if (key.isEmpty())
        return;
    // Filled by pictureFolderOf when the node stands for a single picture; if it stays empty, the
    // book gets no starting file.
    QString file;
    const QString folder = pictureFolderOf(key, file);
    if (folder.isEmpty())
        return;
    FormBookStylePicture book(this);
    if (isFolderWindow()) {
        book.setBookTitle(QFileInfo(folder).fileName());
    } else {
        // The archive's pages lie on the book model of the picture books ("图片书型窗口"); an extracted
        // folder has no title of its own.
        book.setBackModelFile(viewSettings[kPictureBookRecord].bookModelFile);
    }
    // The folder is set before the file, which is a position within it.
    book.setNrPath(folder);
    if (!file.isEmpty())
        book.setNrPositionF(file);
    book.exec();
    const QString back = book.nrPositionF();
    if (!back.isEmpty())
        gotoPath(back, true);
}

void ReadingWindow::showTextOnPictures(const QString& paneText)
{
    // May be null, but that is reported only after the text checks, so an unsuitable selection is
    // answered first.
    workspace::TextPictureWindow* window = coffrel::provided<workspace::TextPictureWindow>();
    const QString key = selectedKey();
    QString text = paneText;
    qint32 position = 0;
    // The pane's text is used if there is any, from the caret onwards. Otherwise the selected file
    // is loaded and starts at 0, provided it is a text kind.
    if (!text.isEmpty()) {
        position = m_rt1 ? m_rt1->textCursor().selectionStart() : 0;
    } else {
        const QString path = nodePath(key);
        if (key.isEmpty() || isFolderKey(key) || !fileKinds().isTxtLiked(QFileInfo(path).suffix().toLower())) {
            showStatus(QStringLiteral("本模式只能浏览文本格式内容。"), 1);
            return;
        }
        if (clsFilePath* fp = filePath())
            text = fp->loadTxtFile(path);
    }
    if (text.isEmpty())
        return;
    if (!window) {
        showStatus(coffrel::logFailure(QStringLiteral("图像模式窗口"), QStringLiteral("无法打开")), 1);
        return;
    }
    const QString title = key.isEmpty() ? QString() : QFileInfo(nodePath(key)).completeBaseName();
    // The callback may run after this window is gone. The QPointer is null then and the callback
    // does nothing, where a captured this would dangle.
    QPointer<ReadingWindow> self(this);
    window->open(text, title, position, [self](qint32 reached) {
        QTextEdit* t = self ? self->m_rt1.data() : nullptr;
        if (!t)
            return;
        // Where the reader stopped, four characters selected.
        const int end = std::max(0, t->document()->characterCount() - 1);
        QTextCursor c = t->textCursor();
        // The anchor is set first and the caret then moved four further, both kept within the
        // text. With 12 characters and reached at 10, the selection runs from 10 to 12.
        c.setPosition(std::clamp(int(reached), 0, end));
        c.setPosition(std::clamp(int(reached) + 4, 0, end), QTextCursor::KeepAnchor);
        t->setTextCursor(c);
    });
}

void ReadingWindow::openPictureWindow(workspace::LibraryPictureWindow* window, const QString& name,
                                      const std::function<void(const QString& key, QString& folder, QString& first)>& where)
{
    // The shared frame for the combined and cube windows: where turns the selected key into a
    // folder and, if there is one, the picture to come first. It is not called until the window is
    // known to exist.
    const QString key = selectedKey();
    if (key.isEmpty())
        return;
    if (!window) {
        showStatus(coffrel::logFailure(name, QStringLiteral("无法打开")), 1);
        return;
    }
    QString folder, first;
    where(key, folder, first);
    const QString back = window->open(nullptr, folder, first);
    // An empty path leaves the tree's selection where it was.
    if (!back.isEmpty())
        gotoPath(back, true);
}

void ReadingWindow::showMultiPicture()
{
    openPictureWindow(coffrel::provided<workspace::MultiPictureWindow>(), QStringLiteral("多图组合窗口"),
                      [this](const QString& key, QString& folder, QString& first) {
                          // A path that is no folder (a file, or gone) is taken as a file: its folder is listed,
                          // it comes first.
                          folder = pathbits::justPath(nodePath(key));
                          // For a node at "D:/p/a.jpg", first becomes that path and the folder
                          // becomes "D:/p".
                          if (!QFileInfo(folder).isDir()) {
                              first = folder;
                              folder = pathbits::justPath(QFileInfo(first).path());
                          }
                      });
}

void ReadingWindow::show3DPictures()
{
    openPictureWindow(coffrel::provided<workspace::CubeWindow>(), QStringLiteral("立体浏览窗口"),
                      [this](const QString& key, QString& folder, QString& first) {
                          // Only an existing file is taken as a file: anything else is listed as the folder.
                          folder = pathbits::justPath(nodePath(key));
                          if (QFileInfo(folder).isFile()) {
                              first = folder;
                              // The folder comes from the parent node in the tree, not from
                              // cutting the file's path as showMultiPicture does.
                              folder = pathbits::justPath(nodePath(m_tvw->parentKey(key)));
                          }
                      });
}

void ReadingWindow::setDesktopWallpaperFromSelected()
{
    // Only the file matters here; the folder that pictureFolderOf returns is dropped. With no
    // selection, or a node without a single picture, file stays empty and is refused below.
    QString file;
    const QString key = selectedKey();
    if (!key.isEmpty())
        pictureFolderOf(key, file);
    if (file.isEmpty() || !fileKinds().isJpgLiked(QFileInfo(file).suffix().toLower())) {
        showStatus(QStringLiteral("目前所选不是图片，不能设为桌面墙纸。"), 0);
        return;
    }
    // The picture as the picture windows show it: through the filter of their view record.
    const QImage picture = loadPictureForPart(file, 7);
    // The preset reason serves a picture that could not be read, since setDesktopWallpaper is not
    // called then. When it is called, it gets this string to put its own reason in.
    QString why = QStringLiteral("图片不能读出");
    if (picture.isNull() || !coffrel::setDesktopWallpaper(picture, &why))
        showStatus(QStringLiteral("设为桌面墙纸出错: ") + why, 0);
}

void ReadingWindow::browseThumbnails()
{
    ThumbnailPicker* picker = coffrel::provided<ThumbnailPicker>();
    const QString key = selectedKey();
    // A window that cannot be provided is logged and reported, while an empty selection ends the
    // command silently.
    if (!picker || key.isEmpty()) {
        if (!picker)
            showStatus(coffrel::logFailure(QStringLiteral("缩略图窗口"), QStringLiteral("无法打开")), 0);
        return;
    }
    QString file;
    const QString folder = pictureFolderOf(key, file);
    if (folder.isEmpty())
        return;
    // Set before the picker opens, because its callback shows a file in the pane only while the
    // mode is 1. runProcessor can change the same member.
    m_selectMode = 1;
    // Opens at the selected picture, or at the folder if the node names no single file.
    const QString chosen = picker->pickFile(QStringLiteral("浏览缩略图"), file.isEmpty() ? folder : file,
                                            [this](const QString& f) {
                                                if (m_selectMode == 1)
                                                    showInPane(f, QFileInfo(f).suffix().toLower());
                                                return true;
                                            });
    // The previews have changed only the pane. The tree moves when a file is finally chosen, and
    // the canvas gets the focus only if the tree could reach that file.
    if (!chosen.isEmpty() && gotoPath(chosen, true) && m_canvas)
        m_canvas->setFocus();
}

}  // namespace coffrel::archives
