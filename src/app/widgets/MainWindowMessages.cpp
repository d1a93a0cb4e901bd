// The main window's messages: the tree backgrounds and the wheel of its panes, the clock, the status line,
// stepping through the library tree for other windows, and the shell commands.
#include <QCoreApplication>
#include <QFileInfo>
#include <QTextEdit>
#include <QTreeWidget>

#include "app/AppValues.h"
#include "app/SystemSettings.h"
#include "app/widgets/FileRegistration.h"
#include "app/widgets/FormSettings.h"
#include "app/widgets/MainWindow.h"
#include "app/widgets/programAbout.h"
#include "common/AppGlobals.h"
#include "common/Clock.h"
#include "common/Fail.h"
#include "ui/ModPubShare2.h"
#include "ui/ModPublic.h"
#include "ui/MsgBoxes.h"
#include "ui/ViewSettings.h"
#include "ui/widgets/Cstatusbar.h"
#include "ui/widgets/ModPubShareQt.h"

namespace {
// Seconds after which the clock takes the current popup text away.
constexpr double kPopupLifeSeconds = 15;

// The id is the number at the start of the node's key string. A null node gives 0, the same value
// goNextNR returns when it has no entry to offer.
qint32 nodeId(const QTreeWidgetItem* node)
{
    return node ? qint32(coffrel::leadingNumber(node->data(0, coffrel::nodeKeyRole).toString())) : 0;
}
}  // namespace

// Paints are answered only for the two tree viewports, and only while the tree's view record (12
// for tvw1, 13 for tvw2) uses a wallpaper and its painter exists; every other paint gives 0. Wheel
// messages are passed on and also give 0.
qint64 FormTamsel私密保险库::WindowProc(QWidget* hWnd, int iMsg, qint64 wParam, qint64)
{
    if (iMsg == wm::PAINT) {
        qint32 id;
        if (hWnd == tvw1->viewport() && viewSettings[12].useWallpaper && m_tvw1Back) {
            id = viewSettings[12].wallpaperId;
            return m_tvw1Back->paintTVW(tvw1, tvw1->width(), tvw1->height(), libraryTreeBackColor, id, false);
        }
        if (hWnd == tvw2->viewport() && viewSettings[13].useWallpaper && m_tvw2Back) {
            id = viewSettings[13].wallpaperId;
            return m_tvw2Back->paintTVW(tvw2, tvw2->width(), tvw2->height(), folderTreeBackColor, id, false);
        }
        return 0;
    }
    if (iMsg == wm::MOUSEWHEEL) {
        // The high word is the signed wheel distance and the low word the key state. With
        // 0xFF880008, the high word 0xFF88 becomes -120 through the signed cast and the low word
        // gives 8; without that cast a downward turn would read as a large positive number.
        const qint16 delta = qint16(quint32(wParam) >> 16);
        const qint16 keys = qint16(quint32(wParam) & 0xFFFF);
        if (Picture1 && hWnd == Picture1) {
            // The text pane is matched by its viewport, the canvas by the widget itself.
            if (m_workspace)
                m_workspace->mousewhell(delta, keys);
        } else if (rt1 && hWnd == rt1->viewport()) {
            mousewhellrt(delta, keys);
        }
    }
    return 0;
}

// Only the sign of the distance counts: one scroll call per message however far the wheel turned,
// and none for 0.
void FormTamsel私密保险库::mousewhellrt(qint16 delta, qint16)
{
    if (!rt1)
        return;
    if (delta < 0)
        scrollLineDown(rt1);
    else if (delta > 0)
        scrollLineUp(rt1);
}

void FormTamsel私密保险库::updateClock()
{
    if (m_statusBar)
        m_statusBar->showMsg(coffrel::appClock().now().toString(QStringLiteral("HH:mm:ss")), 3);
}

void FormTamsel私密保险库::Timer1_Timer()
{
    if (closeRequested) {
        // The quit command: the window closes through its normal close (a running animation is stopped by the
        // first try, and the next tick closes).
        close();
        return;
    }
    updateClock();
    if (m_cpopsrf && Picture1 && Picture1->isVisible()) {
        // The age is looked at only on a tick with the canvas visible, so a text may outlive the
        // limit; at exactly 15 seconds it still stays.
        const double age = m_cpopsrf->currentBoxAge();
        if (age > kPopupLifeSeconds) {
            m_cpopsrf->removeAll();
            m_cpopsrf->refresh(false);
        }
    }
}

// Code 99 opens a message box. Any other code is a status bar panel number, with 0 and negative
// codes falling to panel 1; without a status bar such a text is dropped.
void FormTamsel私密保险库::showMsg(const QString& text, int code)
{
    if (code == 99) {
        showMsgBox(this, text, QStringLiteral("提示信息"));
        return;
    }
    if (m_statusBar)
        m_statusBar->showMsg(text, code <= 1 ? 1 : code);
}

void FormTamsel私密保险库::clearStatusMsg()
{
    if (m_statusBar)
        m_statusBar->showMsg(QString(), 1);
}

void FormTamsel私密保险库::cmedia_showMsg(QWidget* hWnd, const QString& text, int code)
{
    if (hWnd == this)
        showMsg(text, code);
}

// Steps to the neighbouring node, or, at the end of a branch, to the first child of the parent's
// neighbour: from the last entry under A, direction 1 goes to the first entry under B. Any
// direction but 1 goes backwards. The result is the id of the node reached, or 0.
qint32 FormTamsel私密保险库::goNextNR(qint16 direction)
{
    QTreeWidgetItem* node = tvw1->currentItem();
    if (!node)
        return 0;
    const bool forward = direction == 1;
    auto sibling = [forward](QTreeWidgetItem* n) -> QTreeWidgetItem* {
        QTreeWidgetItem* parent = n->parent();
        QTreeWidget* tree = n->treeWidget();
        // A top-level node has no parent, so its position and its neighbours come from the tree
        // itself.
        const int i = parent ? parent->indexOfChild(n) : tree->indexOfTopLevelItem(n);
        const int j = forward ? i + 1 : i - 1;
        const int count = parent ? parent->childCount() : tree->topLevelItemCount();
        if (j < 0 || j >= count)
            return nullptr;
        return parent ? parent->child(j) : tree->topLevelItem(j);
    };
    if (QTreeWidgetItem* next = sibling(node)) {
        tvw1->setCurrentItem(next);
        tvw1->scrollToItem(next);
        return nodeId(next);
    }
    QTreeWidgetItem* parent = node->parent();
    QTreeWidgetItem* other = parent ? sibling(parent) : nullptr;
    if (!other)
        return 0;
    tvw1->setCurrentItem(other);
    // The click and the expansion come before the child count is read, so children added by either
    // are counted. If there are still none, the result is 0 although the current node has already
    // moved.
    if (m_workspace)
        m_workspace->tvw1_NodeClick(other);
    other->setExpanded(true);
    if (other->childCount() == 0)
        return 0;
    QTreeWidgetItem* first = other->child(0);
    tvw1->setCurrentItem(first);
    tvw1->scrollToItem(first);
    return nodeId(first);
}

void FormTamsel私密保险库::showManual()
{
    // The two parts are joined as they stand, so the path separator must already be in one of
    // them.
    const QString manual = appFolder + manualFileName;
    if (QFileInfo(manual).isFile()) {
        // Hides every pane, so that none stands over the manual; done only once the file is known
        // to exist.
        showPane(nullptr);
        if (m_workspace)
            m_workspace->showDocFile(manual, true);
        return;
    }
    showMsg(QStringLiteral("手册没找到！"), 1);
}

void FormTamsel私密保险库::showAbout()
{
    // Made at the first call and reused afterwards; raise() brings a window that is already open
    // to the front.
    if (!m_about)
        m_about = new programAbout(this);
    m_about->show();
    m_about->raise();
}

void FormTamsel私密保险库::showSettingsDialog()
{
    ModUI::showSettingsDialog(this);
}

void FormTamsel私密保险库::registerFileAssociation()
{
    const bool ok = ModUI::registerVaultFileType();
    // The setting follows the outcome, so a failed attempt also resets an earlier 1.
    systemSettings().regShellEx = ok ? 1 : 0;
    showMsgBox(this, ok ? QStringLiteral("文件关联建立成功！") : QStringLiteral("文件关联建立失败！"),
               QStringLiteral("提示！"), 0);
}

void FormTamsel私密保险库::clearFileAssociation()
{
    const bool ok = ModUI::clearVaultFileType();
    systemSettings().regShellEx = 0;
    showMsgBox(this, ok ? QStringLiteral("文件关联清除成功！") : QStringLiteral("文件关联清除失败！"),
               QStringLiteral("提示！"), 0);
}

void FormTamsel私密保险库::showWebSite()
{
    if (m_cmedia && !productSiteUrl.isEmpty())
        m_cmedia->showfile(productSiteUrl, QStringLiteral("htm"), QString());
}

// The workspace is asked first, so a key it handles never reaches the window's own commands below.
// The result tells whether the key was handled.
bool FormTamsel私密保险库::runCommand(const QString& key)
{
    if (m_workspace && m_workspace->runCommand(key))
        return true;
    if (key == QLatin1String("help") || key == QStringLiteral("使用手册")) {
        showManual();
        return true;
    }
    if (key == QLatin1String("about") || key == QStringLiteral("关于本程序")) {
        showAbout();
        return true;
    }
    if (key == QLatin1String("config") || key == QStringLiteral("设置参数")) {
        showSettingsDialog();
        return true;
    }
    if (key == QLatin1String("home") || key == QStringLiteral("产品网站")) {
        showWebSite();
        return true;
    }
    if (key == QStringLiteral("建立程序关联")) {
        registerFileAssociation();
        return true;
    }
    if (key == QStringLiteral("清除程序关联")) {
        clearFileAssociation();
        return true;
    }
    if (key == QLatin1String("quit")) {
        // Only the flag is set here; Timer1_Timer closes the window on a later tick, after this
        // call has returned.
        closeRequested = true;
        return true;
    }
    // An unknown key is logged and shown in panel 1, while an empty one returns false silently.
    if (!key.isEmpty())
        showMsg(coffrel::logFailure(key, QStringLiteral("无法执行")), 1);
    return false;
}
