/*
 * Works through a list of addresses with a single downloader. load() makes the rows, a menu
 * command marks some of them and starts the timer, and tick() unmarks the next one and hands it to
 * the downloader. The downloader's signals then write to the row in m_current until onFinished()
 * removes it or shows its failure. shutDown() ends all this once, whichever way the window goes,
 * and the window can't download again afterwards.
 */
#include "archives/widgets/FormDownload.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QTreeWidget>

#include "archives/DownloadNames.h"
#include "app/widgets/WindowLook.h"
#include "common/Dialogs.h"
#include "common/clsFilePath.h"
#include "common/widgets/PlainText.h"
#include "ui/FontRecord.h"
#include "ui/MenuLook.h"
#include "ui/ModPubShare2.h"
#include "ui/MsgBoxes.h"
#include "ui/ViewSettings.h"
#include "ui/cPopupMenu6.h"
#include "ui/widgets/Cstatusbar.h"
#include "ui/widgets/ModPubShareQt.h"
#include "ui/widgets/QtPopupMenu.h"

namespace coffrel::archives {

namespace {
const QString kSection = QStringLiteral("文件下载窗口定位");
const QString kMenuSet = QStringLiteral("lvw1menu");
// Stands in a row's kTagRole while the row waits for its turn; an empty tag means it isn't
// waiting.
const QString kMarked = QStringLiteral("d");
constexpr int kTagRole = Qt::UserRole;
constexpr int kStatusHeight = 27;     // 405 twips
constexpr int kStatusBarRecord = 15;  // "状态栏"
constexpr int kTwips = 15;
const char* const kMenuKeys[] = {"全部开始", "选中开始", "下载暂停", "下载继续", "删除选中", "清空目录"};
}  // namespace

FormDownload::FormDownload(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormDownload"));
    setWindowTitle(QStringLiteral("下载文件"));
    // In pixels this is 10185 / 15 = 679 by 7815 / 15 = 521.
    resize(10185 / kTwips, 7815 / kTwips);
    QFont f(QStringLiteral("宋体"));
    f.setPointSizeF(10.5);
    setFont(f);
    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("lvw1"));
    coffrel::keepToolTipsPlain(m_list);  // a failed row's tooltip names its address and file
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setHeaderLabels({QStringLiteral("文件"), QStringLiteral("速度"), QStringLiteral("大小(KB)"),
                             QStringLiteral("完成(%)")});
    // Also in twips; the columns come out 270, 90, 100 and 80 pixels wide.
    const int widths[] = {4050, 1350, 1500, 1200};
    for (int c = 0; c < 4; ++c)
        m_list->setColumnWidth(c, widths[c] / kTwips);
    m_list->headerItem()->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    m_list->headerItem()->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
    // Mouse presses in a scrolling view go to its viewport, so a filter on the list itself would
    // not see them.
    m_list->viewport()->installEventFilter(this);
    m_picStatus = Cstatusbar::newBox(this);
    // Only the interval is set. The timer runs once a menu command starts it.
    m_timer.setInterval(200);
    connect(&m_timer, &QTimer::timeout, this, &FormDownload::tick);
}

FormDownload::~FormDownload()
{
    // Covers a window that is destroyed without having been closed; after a normal close this does
    // nothing.
    shutDown();
}

void FormDownload::setDespath(const QString& folder)
{
    m_despath = folder;
    // downloadRow() adds its own separator, so "/a/b//" is kept as "/a/b". The length test leaves
    // a lone "/" standing.
    while (m_despath.size() > 1 && (m_despath.endsWith(QLatin1Char('/')) || m_despath.endsWith(QLatin1Char('\\'))))
        m_despath.chop(1);
}

QString FormDownload::ErrorDescription(qint32 ErrNum)
{
    return errorDescription(ErrNum);
}

void FormDownload::load()
{
    // showEvent() calls this at every showing, and a second pass would replace the downloader and
    // the rows.
    if (m_loaded)
        return;
    m_loaded = true;
    // The matching call with true is in shutDown(), made only if this one was reached.
    formSettings(kSection, this, false);
    m_status = std::make_unique<Cstatusbar>();
    m_status->setWpid(viewSettings[kStatusBarRecord].wallpaperId);
    m_status->init(this, m_picStatus, 1);
    coffrel::applyStatusBarFont(m_status.get());
    // Created here and not in the constructor, so code that may run before the first showing has
    // to test m_download for null.
    m_download = std::make_unique<cAsyncDownload>();
    connect(m_download.get(), &cAsyncDownload::Progress, this, &FormDownload::onProgress);
    connect(m_download.get(), &cAsyncDownload::HTTPResponse, this, &FormDownload::onResponse);
    connect(m_download.get(), &cAsyncDownload::Authenticate, this, &FormDownload::onAuthenticate);
    connect(m_download.get(), &cAsyncDownload::DownloadComplete, this, &FormDownload::onComplete);
    connect(m_download.get(), &cAsyncDownload::finished, this, &FormDownload::onFinished);
    buildMenu();
    if (m_urln != 0) {
        m_list->clear();
        // Both limits count: with m_urln at 5 and three addresses there are three rows. A count of
        // 0 skips the whole block.
        for (qint32 i = 0; i < m_urln && i < m_urls.size(); ++i) {
            auto* row = new QTreeWidgetItem(m_list, {m_urls[i], QString(), QString(), QString()});
            row->setData(0, kTagRole, QString());
            row->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
            row->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
        }
    }
    // The resize before loading found no status bar, so the layout is done again now that it
    // exists.
    layoutControls();
}

void FormDownload::buildMenu()
{
    m_menu = newPopupMenu(this);
    // Without the style no menu set is stored, and eventFilter() tests for that set before it
    // shows the menu.
    if (!Modmenus::setPopupMenuStyle(m_menu.get()))
        return;
    m_menu->clearMenu();
    for (const char* key : kMenuKeys) {
        const QString k = QString::fromUtf8(key);
        // The caption is also the item's key, so a click can be passed to runMenuKey() as it is.
        m_menu->addItem(k, QString(), 0, 0, -1, false, true, k);
    }
    m_menu->storeMenuSet(kMenuSet);
    connect(m_menu.get(), &cPopupMenu6::Click, this, [this](int item) {
        // Item 0 stands for no choice, and clicks made while another menu set is loaded are not
        // for this list.
        if (item == 0 || m_menu->menuSetName() != kMenuSet)
            return;
        runMenuKey(m_menu->keyOfItem(item));
    });
}

void FormDownload::showEvent(QShowEvent* e)
{
    load();
    QDialog::showEvent(e);
}

bool FormDownload::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == m_list->viewport() && e->type() == QEvent::MouseButtonPress) {
        auto* m = static_cast<QMouseEvent*>(e);
        if (m->button() == Qt::RightButton && m_menu && m_menu->hasMenuSet(kMenuSet)) {
            if (m_menu->menuSetName() != kMenuSet)
                m_menu->restoreMenuSet(kMenuSet);
            // The press position is relative to the viewport, but the menu wants it relative to
            // the window and in twips: 100 pixels become 1500.
            const QPoint at = m_list->viewport()->mapTo(this, m->position().toPoint());
            m_menu->showMenu(qint64(at.x()) * kTwips, qint64(at.y()) * kTwips);
            // The press was not consumed, so the list still handles it after showMenu() returns.
            return false;
        }
    }
    return QDialog::eventFilter(watched, e);
}

// The start commands only mark rows and start the timer; the first transfer begins with a later
// tick.
void FormDownload::runMenuKey(const QString& key)
{
    if (key == QStringLiteral("全部开始")) {
        markRows(true);
        m_timer.start();
    } else if (key == QStringLiteral("选中开始")) {
        markRows(false);
        m_timer.start();
    } else if (key == QStringLiteral("下载暂停")) {
        // Pausing only keeps further rows from starting. A transfer already running goes on, and
        // the marks stay for "下载继续".
        m_timer.stop();
    } else if (key == QStringLiteral("下载继续")) {
        m_timer.start();
    } else if (key == QStringLiteral("删除选中")) {
        removeSelected();
    } else if (key == QStringLiteral("清空目录")) {
        clearFolder();
    }
}

void FormDownload::markRows(bool all)
{
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = m_list->topLevelItem(i);
        // The condition is (all or selected), so starting the selection also takes the mark off
        // the other rows. A running row can be marked again, and if it fails it then gets another
        // turn.
        row->setData(0, kTagRole, all || row->isSelected() ? kMarked : QString());
    }
}

QTreeWidgetItem* FormDownload::takeNextRow()
{
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = m_list->topLevelItem(i);
        if (row->data(0, kTagRole).toString() == kMarked) {
            // The mark goes as the row is taken, so a failing row is tried once per start command
            // and not at every tick.
            row->setData(0, kTagRole, QString());
            return row;
        }
    }
    return nullptr;
}

void FormDownload::tick()
{
    // Only one transfer runs at a time. The timer keeps ticking when no row is marked, so rows
    // marked later are picked up too.
    if (m_closed || !m_download || m_download->Downloading())
        return;
    QTreeWidgetItem* row = takeNextRow();
    if (!row)
        return;
    downloadRow(row);
}

void FormDownload::downloadRow(QTreeWidgetItem* row)
{
    // A row that is no longer in the list has index -1 and is not started.
    if (!row || m_list->indexOfTopLevelItem(row) < 0)
        return;
    const QString url = row->text(0);
    const QString target = uniqueFileName(m_despath + QLatin1Char('/') + fileNameFromUrl(url));
    // Set before start(), so that a signal raised during the call already finds its row.
    m_current = row;
    // Clears the failure text and the tooltips of an earlier attempt.
    row->setText(3, QString());
    for (int c = 0; c < 4; ++c)
        row->setToolTip(c, QString());
    if (!m_download->start(url, cAsyncDownload::File, target, QStringLiteral("GET"), QString(), QString(),
                           QString(), QString())) {
        // No transfer began, so no finished signal will clear the current row; it is done here.
        m_current = nullptr;
        showFailure(row, QStringLiteral("下载 ") + url + QStringLiteral(" 没能开始：另一个下载还在进行"));
    }
}

void FormDownload::removeSelected()
{
    // Runs from the end, since taking a row out shifts only the rows after it, which have been
    // seen already.
    for (int i = m_list->topLevelItemCount() - 1; i >= 0; --i) {
        QTreeWidgetItem* row = m_list->topLevelItem(i);
        if (!row->isSelected())
            continue;
        if (row == m_current) {
            // The row's transfer goes with it; its end reaches no row.
            m_current = nullptr;
            if (m_download)
                m_download->AbortDownload(QStringLiteral("正在下载的行被删除了"));
        }
        // Taking the item out of the tree passes it to the caller, so it must be deleted here.
        delete m_list->takeTopLevelItem(i);
    }
}

void FormDownload::clearFolder()
{
    if (askMsgBox(QStringLiteral("确实要清空目录 ") + m_despath + QStringLiteral(" 吗？"), 1) != 6)
        return;
    // Asked before the abort, so a refused folder leaves a running transfer alone.
    if (!mayEmptyFolder(m_despath)) {
        showMsgBox(this, QStringLiteral("这个目录不能清空：") + m_despath);
        return;
    }
    // A transfer into the folder would come back after it was emptied.
    if (m_download && m_download->Downloading())
        m_download->AbortDownload(QStringLiteral("要清空目标目录 ") + m_despath);
    if (!emptyFolder(m_despath))
        showStatus(QStringLiteral("没能清空目录 ") + m_despath);
}

void FormDownload::onProgress(float percent, float speed, qint32 status, const QString&)
{
    // The status text is shown even without a current row; only the columns need one.
    showStatus(bindStatusText(status));
    if (m_current) {
        m_current->setText(1, speedText(speed));
        m_current->setText(3, percentText(percent));
    }
}

void FormDownload::onResponse(qint32 response, const QString&)
{
    // An error page's length is not the file's size.
    if (!m_current || !m_download || response < 200 || response >= 300)
        return;
    bool ok = false;
    // A text that is not a number, or a negative one, leaves the size column as it is.
    const double bytes = m_download->QueryInfo(5).trimmed().toDouble(&ok);
    if (ok && bytes >= 0)
        m_current->setText(2, filePath()->lenKstrDbl(bytes, true));
}

void FormDownload::onAuthenticate(QString& user, QString& password)
{
    // The user name given by the downloader is the proposed answer. Cancelling makes it empty, and
    // then no password is asked for.
    user = Dialogs::inputBox(QStringLiteral("请输入用户名:"), windowTitle(), user).value_or(QString());
    if (user.isEmpty())
        return;
    password = askPassword(QStringLiteral("请输入口令:"));
}

void FormDownload::onComplete(qint32 code)
{
    if (code == 0)
        return;
    // What failed and why, after the code.
    const QString why = m_download ? m_download->lastError() : QString();
    // The code is printed as an unsigned hexadecimal number, so -1 reads FFFFFFFF and not a signed
    // value.
    showStatus(why.isEmpty() ? completeText(code)
                             : QStringLiteral("Download complete ") + QString::number(quint32(code), 16).toUpper() +
                                   QStringLiteral(" : ") + why);
}

void FormDownload::showFailure(QTreeWidgetItem* row, const QString& why)
{
    row->setText(3, QStringLiteral("失败"));
    for (int c = 0; c < 4; ++c)
        row->setToolTip(c, why);
}

void FormDownload::onFinished(const QVariant& result)
{
    // The current row is let go before anything else, so it can't be left pointing at an item
    // deleted below.
    QTreeWidgetItem* row = m_current;
    m_current = nullptr;
    if (!row || m_list->indexOfTopLevelItem(row) < 0)
        return;
    if (result.toBool()) {
        // A finished row leaves the list, while a failed one stays and can be started again.
        delete m_list->takeTopLevelItem(m_list->indexOfTopLevelItem(row));
    } else {
        showFailure(row, m_download && !m_download->lastError().isEmpty()
                             ? m_download->lastError()
                             : QStringLiteral("下载 ") + row->text(0) + QStringLiteral(" 失败"));
    }
}

void FormDownload::showStatus(const QString& text)
{
    // There is no status bar before load() or after shutDown(), and a message is then dropped.
    if (m_status)
        m_status->showMsg(text, 1);
}

QString FormDownload::statusText() const
{
    return m_status && m_status->panel(1) ? m_status->panel(1)->text() : QString();
}

void FormDownload::layoutControls()
{
    const QRect inner = rect();
    // At a height of 521 the list gets 494 pixels and the bar 27. In a window lower than the bar
    // the list's height stops at 0.
    m_list->setGeometry(0, 0, inner.width(), std::max(0, inner.height() - kStatusHeight));
    m_picStatus->setGeometry(0, inner.height() - kStatusHeight, inner.width(), kStatusHeight);
    if (m_status) {
        drawStatusBarBack(m_picStatus, m_status.get());
        m_status->pwidth(1, inner.width());
    }
}

void FormDownload::resizeEvent(QResizeEvent* e)
{
    QDialog::resizeEvent(e);
    layoutControls();
}

// The order matters. m_closed comes first so that later calls and ticks return at once, and the
// signals are disconnected before the abort so that none of the handlers runs on a closing window.
void FormDownload::shutDown()
{
    if (m_closed)
        return;
    m_closed = true;
    m_timer.stop();
    m_current = nullptr;
    if (m_download) {
        m_download->disconnect(this);
        m_download->AbortDownload(QStringLiteral("下载窗口关闭了"));
        m_download.reset();
    }
    // A window that was never loaded has no restored position, so it must not write one.
    if (m_loaded)
        formSettings(kSection, this, true);
    m_status.reset();
}

// Closing by accept, reject or Esc comes through here and not through closeEvent().
void FormDownload::done(int r)
{
    shutDown();
    QDialog::done(r);
}

void FormDownload::closeEvent(QCloseEvent* e)
{
    // For a visible dialog the base handler calls reject(), which leads to done() and a second
    // shutDown() that returns at once.
    shutDown();
    QDialog::closeEvent(e);
}

}  // namespace coffrel::archives
