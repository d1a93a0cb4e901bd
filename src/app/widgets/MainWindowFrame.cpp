// The main window's frame: the layout of its panes, the pane choice of the content area, the info bar, and the
// fonts and colours of every pane.
#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <cmath>

#include "app/SystemSettings.h"
#include "app/widgets/MainWindow.h"
#include "app/widgets/WindowLook.h"
#include "common/LogFile.h"
#include "common/Random.h"
#include "drawing/cCairoControl.h"
#include "ui/BackPicture.h"
#include "ui/ModPubShare2.h"
#include "ui/ModPublic.h"
#include "ui/SkinLibrary.h"
#include "ui/ViewSettings.h"
#include "ui/widgets/Cscrollinfo.h"
#include "ui/widgets/Cstatusbar.h"
#include "ui/widgets/ModPubShareQt.h"
#include "ui/widgets/cVSplitter.h"

#ifndef COFFREL_VERSION
#define COFFREL_VERSION "0.0.0"
#endif

namespace {
// Whether every pixel of an ARGB32 picture is opaque: each row's pixels and-ed together, a loop the compiler
// runs several pixels at a time (the window's picture, some half a million pixels, in well under a millisecond
// instead of about 3 ms right after the first paint).
bool isOpaque(const QImage& img)
{
    const int w = img.width(), h = img.height();
    for (int y = 0; y < h; ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        QRgb all = 0xFF000000u;
        for (int x = 0; x < w; ++x)
            all &= row[x];
        if (qAlpha(all) != 255)
            return false;
    }
    return true;
}

// The window's own picture: the built-in one stretched to `size`. A smooth gradient: a plain smooth stretch shows
// it as well as the best filter, at a fraction of the time. Any thread.
QImage stretchedWindowBack(const QSize& size)
{
    const QImage picture = coffrel::builtinImage(201);
    if (picture.isNull())
        return {};
    QImage back = picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // An opaque picture is marked as such here, as QPixmap::fromImage would: it copies a picture it shares (the
    // widget keeps the picture too) before marking it, some 2 MB written while the window first shows. The bits
    // are the same either way.
    if (back.format() == QImage::Format_ARGB32_Premultiplied && isOpaque(back))
        back.reinterpretAsFormat(QImage::Format_RGB32);
    return back;
}

int roundHalfEven(double v)
{
    return int(std::nearbyint(v));
}

void paneBack(QAbstractScrollArea* w, qint32 colour)
{
    if (!w)
        return;
    setCtlBackColor(w, colour);
    setCtlBackColor(w->viewport(), colour);
}

}  // namespace

int FormTamsel私密保险库::toolbarHeight() const
{
    return std::max(22, Toolbar1->sizeHint().height());
}

QList<QWidget*> FormTamsel私密保险库::panes() const
{
    QList<QWidget*> out;
    for (const QPointer<QWidget>& p : m_panes)
        out.append(p.data());
    return out;
}

void FormTamsel私密保险库::innerResize()
{
    if (isMinimized())
        return;
    const int W = client->width();
    PicStatus->setGeometry(0, client->height() - PicStatus->height(), W, PicStatus->height());
    Picmenu->setGeometry(0, 0, W, Picmenu->height());
    const QRect inner = Picmenu->contentsRect();
    rtMessage->setGeometry(inner.height(), 0, inner.width() - inner.height(), inner.height());
    Toolbar1->setGeometry(0, Picmenu->y() + Picmenu->height(), W, toolbarHeight());
    const int top = Toolbar1->isVisibleTo(client) ? Toolbar1->y() + Toolbar1->height() : Toolbar1->y();
    Picture2->setGeometry(Picture2->x(), top, W - Picture2->x(), Picture2->height());
    ComSearch->move(Picture2->width() - ComSearch->width(), ComSearch->y());
    Text1->resize(std::max(0, ComSearch->x() - Text1->x()), Text1->height());
    tvw1->setGeometry(Pictvw1->contentsRect());
    ListView2->setGeometry(picPathArea->geometry());
    ListView3->setGeometry(picPathArea->geometry());
    if (m_statusBar) {
        m_statusBar->pwidth(1, roundHalfEven(W * 3.5 / 5));
        m_statusBar->pwidth(2, roundHalfEven(W / 5.0));
        m_statusBar->pwidth(3, roundHalfEven(W / 10.0));
    }
    const QRect area = picPathArea->geometry();
    if (m_cmedia)
        m_cmedia->SetRect(area.x(), area.y(), area.width(), area.height());
    if (Picture1 && Picture1->isVisible() && m_workspace)
        if (QTreeWidgetItem* node = tvw1->currentItem())
            m_workspace->gotoAndShowBookID(qint32(coffrel::leadingNumber(node->data(0, coffrel::nodeKeyRole).toString())));
}

void FormTamsel私密保险库::m_cVSplitter_formResize(QWidget* hWnd)
{
    if (hWnd != client)
        return;
    innerResize();
    scheduleBackgrounds();
}

void FormTamsel私密保险库::scheduleBackgrounds()
{
    // A window not shown yet is painted at its first activation.
    if (m_backgroundsPending || !m_activated)
        return;
    m_backgroundsPending = true;
    QTimer::singleShot(0, this, [this] {
        m_backgroundsPending = false;
        if (!m_unloading && !m_unloadDone)
            paintBackgrounds();
    });
}

void FormTamsel私密保险库::paintBackgrounds()
{
    // The window's own picture is the built-in one, stretched: painted again only at a new size. The panes
    // cover nearly all of it, so it comes after the visible parts, in the next pass of the event loop.
    if (client->size() != m_windowBackSize) {
        m_windowBackSize = client->size();
        QTimer::singleShot(0, this, [this] {
            if (m_unloading || m_unloadDone || client->size() != m_windowBackSize)
                return;
            const QImage back = takeWindowBack(client->size());
            if (!back.isNull())
                coffrel::setWidgetPicture(client, back);
        });
    }
    drawInfoBar();
    sizeTextBack();
    if (ListView2->isVisible() && viewSettings[5].useWallpaper)
        setListviewWallPaper(ListView2, 3, viewSettings[5].wallpaperId, 5);
    if (picPathArea->isVisible() && viewSettings[3].wallpaperId != 0)
        setListviewWallPaper(ListView1, 3, viewSettings[3].wallpaperId, 3);
    setControlWallPaper(Pictvw1, viewSettings[12].wallpaperId, 0, 0);
    setControlWallPaper(picPathArea, viewSettings[13].wallpaperId, 0, 0);
    tvw1->viewport()->update();
    tvw2->viewport()->update();
    coffrel::paintStatusBarBack(m_statusBar.get());
    if (m_cpopsrf && Picture1)
        m_cpopsrf->init(Picture1);
}

void FormTamsel私密保险库::prepareWindowBack()
{
    const QSize size = client->size();
    if (size.isEmpty() || (m_windowBackJob.valid() && m_windowBackJobSize == size))
        return;
    if (m_windowBackJob.valid())
        m_windowBackJob.wait();
    m_windowBackJobSize = size;
    m_windowBackJob = std::async(std::launch::async, [size] { return stretchedWindowBack(size); });
}

QImage FormTamsel私密保险库::takeWindowBack(const QSize& size)
{
    if (m_windowBackJob.valid()) {
        const bool same = m_windowBackJobSize == size;
        QImage made = m_windowBackJob.get();
        if (same)
            return made;
    }
    return stretchedWindowBack(size);
}

void FormTamsel私密保险库::sizeTextBack()
{
    if (!m_cc_rt1 || !Picture3)
        return;
    // The picture is seen only where the viewers' container shows: not while it is hidden, nor while the folder
    // area stands over it in the content area (the window opens so when no library is open).
    if (!Picture3->isVisible() || picPathArea->isVisible()) {
        if (!m_textBackWaiting) {
            m_textBackWaiting = true;
            Picture3->installEventFilter(this);
            picPathArea->installEventFilter(this);
        }
        return;
    }
    m_cc_rt1->resize(Picture3->contentsRect().width(), Picture3->contentsRect().height());
}

bool FormTamsel私密保险库::eventFilter(QObject* watched, QEvent* e)
{
    const bool shown = watched == Picture3 && e->type() == QEvent::Show;
    const bool uncovered = watched == picPathArea && e->type() == QEvent::Hide;
    if (m_textBackWaiting && watched && (shown || uncovered)) {
        m_textBackWaiting = false;
        if (Picture3)
            Picture3->removeEventFilter(this);
        picPathArea->removeEventFilter(this);
        if (!m_unloading && !m_unloadDone)
            sizeTextBack();
    }
    return QMainWindow::eventFilter(watched, e);
}

void FormTamsel私密保险库::m_cVSplitter2_formResize(QWidget* hWnd)
{
    if (hWnd != picPathArea)
        return;
    ListView1->resize(ListView1->width(), std::max(0, picPathArea->height() - ListView1->y()));
    if (picPathArea->isVisible() && viewSettings[3].wallpaperId != 0)
        setListviewWallPaper(ListView1, 3, viewSettings[3].wallpaperId, 3);
    setControlWallPaper(picPathArea, viewSettings[13].wallpaperId, 0, 0);
    tvw2->viewport()->update();
}

void FormTamsel私密保险库::refreshPanes()
{
    picPathArea->resize(std::max(0, client->width() - picPathArea->x()), picPathArea->height());
    innerResize();
    setControlWallPaper(Pictvw1, viewSettings[12].wallpaperId, 0, 0);
    setControlWallPaper(picPathArea, viewSettings[13].wallpaperId, 0, 0);
    if (QTreeWidgetItem* node = tvw1->currentItem())
        tvw1->scrollToItem(node);
    tvw1->viewport()->update();
    tvw2->viewport()->update();
}

void FormTamsel私密保险库::applyToolbarSetting()
{
    Toolbar1->setVisible(systemSettings().toolbarShown);
    innerResize();
    if (m_cVSplitter)
        m_cVSplitter->setTOp(Picture2->y() + Picture2->height());
    refreshPanes();
}

void FormTamsel私密保险库::showPane(QWidget* pane)
{
    if (pane && pane->isVisible())
        return;
    for (const QPointer<QWidget>& p : m_panes)
        if (p && p.data() != pane)
            p->hide();
    if (pane) {
        pane->show();
        pane->raise();
    }
}

void FormTamsel私密保险库::drawInfoBar()
{
    const ViewSettings& v = viewSettings[14];
    const QString text = QFileInfo(QCoreApplication::applicationFilePath()).fileName() + QStringLiteral(" 版本") +
                         QStringLiteral(COFFREL_VERSION);
    // The same look at the same size is not painted again (a random skin picture always is).
    const QString look = QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9")
                             .arg(Picmenu->width())
                             .arg(Picmenu->height())
                             .arg(scrollInfoBColor)
                             .arg(v.useWallpaper)
                             .arg(v.wallpaperId)
                             .arg(v.filterThreshold)
                             .arg(v.filterStartColor)
                             .arg(v.filterEndColor)
                             .arg(v.filterDirection);
    if (look == m_infoBarLook && !(v.useWallpaper && v.wallpaperId <= 0)) {
        setInfoText(text);
        return;
    }
    m_infoBarLook = look;
    clearPictureBack(Picmenu, scrollInfoBColor);
    if (v.useWallpaper)
        setControlWallPaper(Picmenu, v.wallpaperId, 0, 0);
    const QSize size = Picmenu->contentsRect().size();
    if (size.isEmpty())
        return;
    QImage img = coffrel::widgetPicture(Picmenu);
    if (img.size() != size) {
        QImage base(size, QImage::Format_ARGB32_Premultiplied);
        base.fill(coffrel::colorFromOle(scrollInfoBColor));
        if (!img.isNull()) {
            QPainter p(&base);
            p.drawImage(QRect(QPoint(0, 0), size), img);
        }
        img = base;
    }
    QPainter p(&img);
    if (v.filterThreshold != 0)
        coffrel::gradientFillRect(p, img.rect(), v.filterStartColor, v.filterEndColor, v.filterThreshold,
                                  v.filterDirection);
    const QImage logo = coffrel::builtinImage(223);
    if (!logo.isNull()) {
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(QRect(0, 0, size.height(), size.height()), logo);
    }
    p.end();
    // Marked opaque here, as for the window's own picture: QPixmap::fromImage would copy the shared picture first.
    if (img.format() == QImage::Format_ARGB32_Premultiplied && isOpaque(img))
        img.reinterpretAsFormat(QImage::Format_RGB32);
    coffrel::setWidgetPicture(Picmenu, img);
    setInfoText(text);
}

void FormTamsel私密保险库::setInfoText(const QString& text)
{
    // The box is laid out anew at each setting: the same text in the same red is not set again.
    if (m_infoTextCurrent && text == m_infoText)
        return;
    rtMessage->setPlainText(text);
    QTextCursor c = rtMessage->textCursor();
    c.select(QTextCursor::Document);
    QTextCharFormat red;
    red.setForeground(QColor(255, 0, 0));
    c.mergeCharFormat(red);
    c.clearSelection();
    rtMessage->setTextCursor(c);
    m_infoText = text;
    m_infoTextCurrent = true;
}

void FormTamsel私密保险库::scrolltext()
{
    const FontRecord& font = systemSettings().infoBarFont;
    coffrel::applyFontRecord(rtMessage, font);
    drawInfoBar();
    if (font.colour != noFontColour)
        setRichTextColor(rtMessage, font.colour);
    m_scrollInfo = std::make_unique<Cscrollinfo>();
    m_scrollInfo->textBox(rtMessage);
    m_scrollInfo->cColor(font.colour == noFontColour ? 0 : font.colour);
    m_scrollInfo->Start(roundHalfEven((coffrel::appRandom().next() * 8 + 8) * 1000));
}

void FormTamsel私密保险库::scrolltextStop()
{
    if (!m_scrollInfo)
        return;
    m_scrollInfo->stopit();
    m_scrollInfo.reset();
}

void FormTamsel私密保险库::paintTextBack()
{
    if (!Picture3 || !m_cc_rt1 || !m_cc_rt1->ready())
        return;
    const SurfacePtr s = m_cc_rt1->backSrf();
    coffrel::setWidgetPicture(Picture3, s ? s->image().copy() : QImage());
}

void FormTamsel私密保险库::clearBackPic()
{
    if (Picture3)
        coffrel::setWidgetPicture(Picture3, QImage());
}

void FormTamsel私密保险库::applyIconSettings()
{
    if (m_workspace)
        m_workspace->loadIconLists(m_settings.currIconSize);
}

void FormTamsel私密保险库::setAllFont()
{
    const SystemSettings& s = systemSettings();
    coffrel::applyFontRecord(tvw1, s.libraryTreeFont);
    coffrel::applyFontRecord(tvw2, s.folderTreeFont);
    coffrel::applyFontRecord(ListView1, s.fileListFont);
    coffrel::applyTextColour(ListView1, s.fileListFont.colour);
    coffrel::applyFontRecord(ListView2, s.searchListFont);
    coffrel::applyTextColour(ListView2, s.searchListFont.colour);
    coffrel::applyStatusBarFont(m_statusBar.get());
    if (rt1) {
        coffrel::applyFontRecord(rt1, textFont);
        if (textFont.colour != noFontColour)
            setRichTextColor(rt1, textFont.colour);
    }
    coffrel::applyFontRecord(rtMessage, s.infoBarFont);
    if (s.infoBarFont.colour != noFontColour)
        setRichTextColor(rtMessage, s.infoBarFont.colour);
    if (m_scrollInfo && s.infoBarFont.colour != noFontColour)
        m_scrollInfo->cColor(s.infoBarFont.colour);
    if (m_workspace)
        m_workspace->setPopupMenuStyle();
}

void FormTamsel私密保险库::setAllBackColor()
{
    paneBack(tvw1, libraryTreeBackColor);
    paneBack(tvw2, folderTreeBackColor);
    paneBack(ListView1, fileListBackColor);
    paneBack(ListView2, searchListBackColor);
    paneBack(ListView3, searchListBackColor);
    const ViewSettings& menu = viewSettings[9];
    if (auto* bar = qobject_cast<QMenuBar*>(menuWidget()))
        setMenuBack(bar, menu.useWallpaper ? menu.wallpaperId : menuBackColor, !menu.useWallpaper);
    pictureBackWallpaperId = viewSettings[7].useWallpaper ? viewSettings[7].wallpaperId : -1;
    const ViewSettings& bar = viewSettings[10];
    setClassBack(Toolbar1, bar.useWallpaper ? bar.wallpaperId : toolbarBackColor, !bar.useWallpaper);
    // The text pane shows its painted back picture through itself only while record 1 uses one; otherwise it
    // has its plain back colour.
    const ViewSettings& text = viewSettings[1];
    if (m_cc_rt1) {
        m_cc_rt1->setBackShow(text.useWallpaper != 0);
        if (text.useWallpaper) {
            const QByteArray bytes = getWallPaperData(text.wallpaperId);
            if (!bytes.isEmpty())
                m_cc_rt1->setBackWallPaper(PictureSource(bytes));
        }
    }
    if (rt1) {
        setTransparentStyle(rt1, text.useWallpaper != 0);
        if (!text.useWallpaper)
            paneBack(rt1, textBackColor);
    }
    if (m_workspace)
        m_workspace->rt1RedrawBack();
    if (rt1 && rt1->isVisible())
        repaintWindow(rt1);
    drawInfoBar();
    if (m_workspace)
        m_workspace->setPopupMenuStyle();
    coffrel::paintStatusBarBack(m_statusBar.get());
}
