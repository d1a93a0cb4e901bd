/*
 * Carries out what the library pane asks of the main window by passing each request to the
 * window's controls, the settings or the viewer host. Many of the controls may be missing; the
 * methods that check for them then do nothing or return an empty or neutral value. Content goes to
 * the viewer found by media(), with plainer ways out for files and text when there is none.
 * progress() and progressEnd() share one bar and one cancel flag across a long job. The menu and
 * the file-system pane are handed over separately, and calls that need them are skipped until
 * then.
 */
#include "workspace/widgets/MainLibraryWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>

#include "app/MainSettings.h"
#include "app/SystemSettings.h"
#include "app/widgets/MainWindow.h"
#include "common/AppGlobals.h"
#include "common/Fail.h"
#include "common/Provided.h"
#include "common/cInifile.h"
#include "library/ctreebook.h"
#include "library/widgets/QtTreeControls.h"
#include "ui/ArchiveExtract.h"
#include "ui/MenuLook.h"
#include "ui/ModPubShare2.h"
#include "ui/UiWindows.h"
#include "ui/widgets/Cstatusbar.h"
#include "viewers/CMediaShow.h"
#include "workspace/FileSystemPane.h"
#include "workspace/TreeMenu.h"
#include "workspace/widgets/MediaShowHost.h"

namespace coffrel::workspace {

ctreebook* MainLibraryWindow::book() const
{
    return m_w.cbook();
}

// The window's host is asked for its concrete type. Null comes back both without a host and with a
// host of another kind, so callers test the result once.
CMediaShow* MainLibraryWindow::media() const
{
    auto* host = dynamic_cast<MediaShowHost*>(m_w.cmedia());
    return host ? &host->media() : nullptr;
}

void MainLibraryWindow::showMsg(const QString& text, int code)
{
    m_w.showMsg(text, code);
}

quint64 MainLibraryWindow::statusWrites() const
{
    return m_w.statusBar() ? m_w.statusBar()->writes(1) : 0;
}

void MainLibraryWindow::clearStatus()
{
    m_w.clearStatusMsg();
}

// Qt stacks override cursors, so each setBusy(true) needs its own setBusy(false). One left
// unmatched keeps the wait cursor over the whole program.
void MainLibraryWindow::setBusy(bool busy)
{
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

// Painting and timers run, while keys and mouse clicks stay queued, so this call can't let the
// user start another command in the middle of the one running.
void MainLibraryWindow::processEvents()
{
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// Returns false once the cancel button was clicked, and the caller is the one who has to stop.
// Without a status bar nothing is shown and the job is told to go on.
bool MainLibraryWindow::progress(qint32 done, qint32 total)
{
    QWidget* host = m_w.statusBar() ? m_w.statusBar()->bar() : nullptr;
    if (!host)
        return true;
    if (!m_progress) {
        m_progress = new QWidget(host);
        auto* row = new QHBoxLayout(m_progress);
        row->setContentsMargins(0, 0, 0, 0);
        m_bar = new QProgressBar(m_progress);
        m_bar->setTextVisible(true);
        m_bar->setFormat(QStringLiteral("%v / %m"));
        auto* cancel =
            new QPushButton(QIcon::fromTheme(QStringLiteral("process-stop")), QStringLiteral("取消"), m_progress);
        QObject::connect(cancel, &QPushButton::clicked, m_progress, [this] { m_cancelAsked = true; });
        row->addWidget(m_bar, 1);
        row->addWidget(cancel);
    }
    if (!m_progress->isVisible()) {
        m_cancelAsked = false;
        const int w = qMin(420, host->width() / 2);
        m_progress->setGeometry(host->width() - w, 0, w, host->height());
        m_progress->show();
        m_progress->raise();
    }
    // The range never ends at 0, because Qt shows 0 to 0 as a bar that runs without end. With done
    // 7 and total 5 the bar stands at 5; with 0 and 0 it stands at 0 of 1.
    m_bar->setRange(0, qMax(1, total));
    m_bar->setValue(qBound(0, done, qMax(1, total)));
    return !m_cancelAsked;
}

// The widgets are only hidden and serve the next run. The hiding matters: progress() clears the
// cancel flag only when it finds the bar not visible.
void MainLibraryWindow::progressEnd()
{
    if (m_progress)
        m_progress->hide();
}

QString MainLibraryWindow::titleText() const
{
    return m_w.Text1 ? m_w.Text1->text() : QString();
}

void MainLibraryWindow::setTitleText(const QString& text)
{
    if (m_w.Text1)
        m_w.Text1->setText(text);
}

QString MainLibraryWindow::currentLibraryPath() const
{
    return m_w.currentLibraryPath();
}

void MainLibraryWindow::setCurrentLibraryPath(const QString& path)
{
    m_w.setCurrentLibraryPath(path);
}

void MainLibraryWindow::saveSettings()
{
    m_w.saveMainSettings();
}

// Without a settings file the default place is returned.
LibraryWindow::SavedPlace MainLibraryWindow::savedPlace(const QString& libraryPath) const
{
    cInifile* ini = coffrel::settings();
    if (!ini)
        return {};
    const LibraryPosition p = readLibraryPosition(*ini, libraryPath);
    return {p.currBookID, p.bookPos};
}

// Selects the history line whose stored path is the same file as the open library, and falls back
// to the bare name when no line matches.
void MainLibraryWindow::showLibraryName(const QString& fileName)
{
    QComboBox* box = m_w.Combo1;
    if (!box)
        return;
    // The line of the library open now (two libraries may share a file name in different folders).
    const QString open = QFileInfo(m_w.currentLibraryPath()).canonicalFilePath();
    for (int i = 0; i < box->count(); ++i) {
        // canonicalFilePath() is empty for a file that doesn't exist. Without the test on open, a
        // missing library would match the first history line whose file is gone too.
        if (!open.isEmpty() && QFileInfo(box->itemData(i).toString()).canonicalFilePath() == open) {
            // The box only follows a library already open, so its change signals are held back.
            const QSignalBlocker block(box);
            box->setCurrentIndex(i);
            return;
        }
    }
    box->setCurrentText(fileName);
}

QStringList& MainLibraryWindow::history()
{
    return m_w.historyList();
}

// Brings the combo box, the history submenu and the saved list in line with the history, so it has
// to be called after each change made through history().
void MainLibraryWindow::historyChanged()
{
    const QStringList& h = m_w.historyList();
    if (m_w.Combo1) {
        const QSignalBlocker block(m_w.Combo1);
        m_w.Combo1->clear();
        // The line shows the file name and keeps the full path as its data, which
        // showLibraryName() compares.
        for (const QString& p : h)
            m_w.Combo1->addItem(QFileInfo(p).fileName(), p);
    }
    if (m_menu)
        Modmenus::fillHistoryMenu(m_menu(), QString::fromLatin1(Modmenus::treeMenuName), QStringLiteral("选择保密库打开"),
                                  h, true, true);
    saveStringList(QString::fromUtf8(libraryHistorySection), h, true);
}

// The home folder stands in while no work path is set.
QString MainLibraryWindow::workPath() const
{
    const QString p = systemSettings().currWorkPath;
    return p.isEmpty() ? QDir::homePath() : p;
}

void MainLibraryWindow::setWorkPath(const QString& path)
{
    systemSettings().currWorkPath = path;
}

bool MainLibraryWindow::compressSwitch() const
{
    return m_w.Check1 && m_w.Check1->isChecked();
}

void MainLibraryWindow::hidePanes()
{
    m_w.showPane(nullptr);
}

bool MainLibraryWindow::fileSystemPaneVisible() const
{
    return m_w.picPathArea && m_w.picPathArea->isVisible();
}

void MainLibraryWindow::showFileSystemPane()
{
    m_w.showPane(m_w.picPathArea);
}

void MainLibraryWindow::showSearchList()
{
    m_w.showPane(m_w.ListView2);
}

void MainLibraryWindow::showBookmarkList()
{
    m_w.showPane(m_w.ListView3);
    if (m_w.ListView3)
        m_w.ListView3->setFocus();
}

void MainLibraryWindow::viewersOff()
{
    if (m_w.cmedia())
        m_w.cmedia()->setCtlOff(nullptr);
}

void MainLibraryWindow::stopVoice()
{
    if (CMediaShow* m = media())
        m->stopVoice();
}

void MainLibraryWindow::showData(const QByteArray& bytes, qint64 size, const QString& format, const QString& title)
{
    if (CMediaShow* m = media())
        m->showData(bytes, size, format, title);
    else
        showMsg(coffrel::logFailure(QStringLiteral("内容查看器"), QStringLiteral("无法打开")), 1);
}

// Without a CMediaShow the host's own showfile() is tried, with an empty third argument; without
// any host nothing happens.
void MainLibraryWindow::showFile(const QString& path, const QString& format)
{
    if (CMediaShow* m = media())
        m->showfile(path, format);
    else if (m_w.cmedia())
        m_w.cmedia()->showfile(path, format, QString());
}

void MainLibraryWindow::showText(const QString& text, int selectStart, int selectLength)
{
    if (CMediaShow* m = media()) {
        m->showText(text);
        selectInTextPane(selectStart, selectLength);
    } else if (m_w.rt1) {
        m_w.cmedia()->setCtlOff(m_w.rt1);
        m_w.rt1->setPlainText(text);
        // setPlainText() resets the cursor, so the selection has to come after it.
        selectInTextPane(selectStart, selectLength);
    }
}

bool MainLibraryWindow::showArchive(const QByteArray& bytes, const QString& title, const QString& format)
{
    if (!coffrel::provided<coffrel::ReadingWindows>())
        return false;
    // The reading window lists the archive and shows its first entry before it shows (about a third of a
    // second): the hourglass until then.
    setBusy(true);
    // The zero timer fires on the next turn of the event loop, whether showArchiveData() returns
    // first or runs a loop of its own. It is the counterpart of the setBusy(true) above.
    QTimer::singleShot(0, &m_w, [this] { setBusy(false); });
    return showArchiveData(bytes, title, format, 201);
}

// True only if the text box is both the host's current control and visible on screen, so a text
// box behind a hidden pane doesn't count.
bool MainLibraryWindow::textPaneShown() const
{
    return m_w.rt1 && m_w.cmedia() && m_w.cmedia()->currentControl() == m_w.rt1 && m_w.rt1->isVisible();
}

void MainLibraryWindow::selectInTextPane(int start, int length)
{
    if (!m_w.rt1)
        return;
    QTextCursor c = m_w.rt1->textCursor();
    // characterCount() includes the closing paragraph mark, so the last valid position is one
    // less. For a text of 10 characters end is 10, and start 8 with length 5 selects 8 to 10.
    const int end = std::max(0, m_w.rt1->document()->characterCount() - 1);
    c.setPosition(std::clamp(start, 0, end));
    c.setPosition(std::clamp(start + length, 0, end), QTextCursor::KeepAnchor);
    // textCursor() gives a copy, so the selection shows only once it is set back.
    m_w.rt1->setTextCursor(c);
    m_w.rt1->ensureCursorVisible();
}

qint32 MainLibraryWindow::readPosition()
{
    return m_w.getReadPosition();
}

void MainLibraryWindow::setReadPosition(qint32 position)
{
    m_w.setReadPosition(position);
}

QString MainLibraryWindow::selectedFolder() const
{
    const QTreeWidgetItem* node = m_w.tvw2 ? m_w.tvw2->currentItem() : nullptr;
    if (!node)
        return {};
    // The folder tree's nodes keep their folder in the tag; a node without one names none.
    const QString tag = QtTreeView::tagOf(node);
    // The disk is asked at each call, so a folder deleted since the tree was filled gives an empty
    // string.
    return QFileInfo(tag).isDir() ? tag : QString();
}

QStringList MainLibraryWindow::selectedFileRows() const
{
    QStringList out;
    if (!m_w.ListView1)
        return out;
    // The full paths the rows keep: the list may show another folder than the one selected in the tree.
    for (int i = 0; i < m_w.ListView1->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* it = m_w.ListView1->topLevelItem(i);
        if (it->isSelected()) {
            const QString tag = QtTreeView::tagOf(it);
            // A row without a tag gives the text of its first column instead of a path.
            out.append(tag.isEmpty() ? it->text(0) : tag);
        }
    }
    return out;
}

// Reads the tree's selected key anew at each call; without a file-system pane nothing is
// refreshed.
void MainLibraryWindow::refreshFolderTree()
{
    if (m_fileSystem)
        m_fileSystem->refreshFolderNode(m_fileSystem->tree().selectedKey());
}

void MainLibraryWindow::refreshFileList()
{
    if (m_fileSystem)
        m_fileSystem->refreshFileList();
}

// Goes by the current row, selected or not, unlike selectedFileRows(). Empty when there is no
// current row or the row has no tag.
QString MainLibraryWindow::currentFilePath() const
{
    const QTreeWidgetItem* it = m_w.ListView1 ? m_w.ListView1->currentItem() : nullptr;
    return it ? QtTreeView::tagOf(it) : QString();
}

QStringList MainLibraryWindow::clipboardFiles() const
{
    QStringList names;
    getClipboardFiles(names);
    return names;
}

void MainLibraryWindow::setClipboardText(const QString& text)
{
    if (QClipboard* c = QGuiApplication::clipboard()) {
        c->clear();
        c->setText(text);
    }
}

void MainLibraryWindow::focusTree()
{
    if (m_w.tvw1)
        m_w.tvw1->setFocus();
}

void MainLibraryWindow::focusSearchList()
{
    if (m_w.ListView2)
        m_w.ListView2->setFocus();
}

void MainLibraryWindow::setToolbarShown(bool shown)
{
    // applyToolbarSetting() is given no value, so the setting is stored before the call.
    systemSettings().toolbarShown = shown;
    m_w.applyToolbarSetting();
}

}  // namespace coffrel::workspace
