// What the picture browser draws: the picture shown (a fitted decode, a GIF's frames), the scene timer's frames,
// the picture area's background, the thumbnail grid and the popup messages on the canvas.
#include "pictures/widgets/FormPictureBrowser.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QImageReader>
#include <QTime>

#include "app/SystemSettings.h"
#include "common/Clock.h"
#include "common/FileOps.h"
#include "composer/CImageTextBox.h"
#include "composer/cImageResizer.h"
#include "composer/cPopupsrf.h"
#include "drawing/BackSetup.h"
#include "drawing/PictureReader.h"
#include "drawing/cCairo.h"
#include "drawing/cCairoControl.h"
#include "drawing/widgets/FormHelpers.h"
#include "drawing/widgets/ucCanvas.h"
#include "pictures/ThumbnailGrid.h"
#include "pictures/cGif.h"
#include "pictures/cKenBurnsList.h"
#include "pictures/widgets/FormPictureBrowserParts.h"
#include "ui/widgets/Cscrollinfo.h"

namespace coffrel::pictures {

using namespace browserwindow;

// ---- the picture -------------------------------------------------------------------------------------------

void PictureBrowserWindow::showPictureAt(qint32 n)
{
    PictureRead read;
    if (n < 1 || n > m_source->count())
        return;
    const bool got = m_source->readAt(n, read);
    m_shownTitle = read.title;
    m_canvas->setToolTip(read.title);
    if (!got)
        return;
    centreOnNewSize();
    playGif(read.bytes, read.kind);
    loadIntoEngine(read.bytes, read.kind);
    m_engine->refresh(m_library);
}

void PictureBrowserWindow::loadIntoEngine(const QByteArray& bytes, const QString& kind)
{
    // A fitted decode goes to the engine as it came from the reader, its pixels taken over, not copied; the
    // program's own "jpng" pictures take the engine's loading, which makes their key colour transparent.
    QImage fitted = kind == QLatin1String("jpng") ? QImage() : fittedPicture(bytes);
    if (fitted.isNull()) {
        m_fullSize = QSize();
        m_engine->init(m_canvas->model(), PictureSource(bytes), kind);
        return;
    }
    const bool alpha = fitted.hasAlphaChannel();
    m_engine->init2(cCairoSurface::adoptImage(std::move(fitted)), alpha || kind == QLatin1String("png"));
}

void PictureBrowserWindow::playGif(const QByteArray& bytes, const QString& kind)
{
    // Any other picture ends the animation of the one before; a GIF of two or more frames plays over the
    // engine's drawing of its first frame.
    if (kind != QLatin1String("gif")) {
        m_gif->stopShow();
        return;
    }
    // The frames go where the engine painted the first one, turned or pulled with it.
    cImageResizer* engine = m_engine.get();
    m_gif->init(m_canvas->model(), m_engine->stretch(), [engine] {
        const coffrel::Corners q = engine->paintedCorners();
        return QPolygonF{q[0], q[1], q[2], q[3]};
    });
    m_gif->LoadFromData(bytes);
}

QImage PictureBrowserWindow::fittedPicture(const QByteArray& bytes)
{
    // A picture fitted to the window is decoded at the size it is shown: a 12-megapixel photo on a 1920 x 1080
    // canvas is read at about a sixth of its pixels (the reader's scaled decode), and everything the engine does
    // to it afterwards works on that. The tool tip still tells the picture's own size.
    if (!m_engine->stretch())
        return {};
    coffrel::PictureReader picture(bytes);
    QImageReader& reader = picture.reader();
    reader.setAutoTransform(true);
    const QSize full = reader.size();
    const QSize area(m_canvas->model()->canvasWidth(), m_canvas->model()->canvasHeight());
    if (!full.isValid() || reader.supportsAnimation() || (full.width() <= area.width() && full.height() <= area.height()))
        return {};
    reader.setScaledSize(full.scaled(area, Qt::KeepAspectRatio));
    QImage img = reader.read();
    if (!img.isNull())
        m_fullSize = full;
    return img;
}

void PictureBrowserWindow::centreOnNewSize()
{
    // The picture sits in the middle of the canvas; a new canvas size moves it to the new middle.
    ucCanvasModel* c = m_canvas->model();
    const QSize now(c->canvasWidth(), c->canvasHeight());
    if (now == m_placedSize)
        return;
    m_placedSize = now;
    m_engine->absPositionTo(4, now.width() / 2.0, now.height() / 2.0);
}

void PictureBrowserWindow::showPictureFile(const QString& path, const QString& kind)
{
    QByteArray bytes;
    if (!coffrel::fileops::readPictureFile(path, bytes) || bytes.isEmpty())
        return;
    m_shownTitle = QFileInfo(path).fileName();
    centreOnNewSize();
    const QString k = kind.isEmpty() ? QFileInfo(path).suffix().toLower() : kind;
    // The library browser shows an outside file still; the folder browser plays it as one of its own.
    playGif(bytes, m_library ? QString() : k);
    m_engine->init(m_canvas->model(), PictureSource(bytes), k);
    m_engine->refresh(false);
    setWindowTitle(QStringLiteral("图像文件：") + path);
    m_canvas->setToolTip(m_shownTitle);
}

// ---- scenes ------------------------------------------------------------------------------------------------

void PictureBrowserWindow::sceneTick(double dt)
{
    if (!modCairo::isFormActive(this))
        return;
    if (m_kenBurnsActive && m_kenBurns) {
        if (m_kenBurns->TimerTrigger(dt)) {
            m_kenBurns->RenderCurrentState();
            m_kenBurns->refresh(true);
        } else {
            m_kenBurns->SwitchToNextImage();
        }
        return;
    }
    m_engine->RenderCurrentState();
}

// ---- the background and the thumbnails ---------------------------------------------------------------------

void PictureBrowserWindow::initBackground()
{
    m_back->clearError();
    if (!modCairo::setupCairoControlBack(m_back.get(), viewRecord, 0.8) || !m_back->lastError().isEmpty())
        showPopupMessage(QStringLiteral("初始化背景错误：") + m_back->lastError());
}

void PictureBrowserWindow::redrawBack()
{
    // Run whenever the painter is bound to the area anew (every layout), and by the reading-mode commands.
    const int W = m_area->width(), H = m_area->height();
    QRect place;
    if (record().backMode == 1) {
        // The reading mode: the user's pictures "1.jpg" (top), "2.jpg" (repeated down), "3.jpg" (bottom) and
        // "4.jpg" of the chosen folder around the canvas, which sits inside margins of the area.
        const QString folder = record().userBackFolder;
        if (!QFileInfo::exists(folder + QStringLiteral("/1.jpg"))) {
            showPopupMessage(QStringLiteral("文本阅读用户模式文件不存在！"));
            return;
        }
        m_back->setBackShow(false);
        m_back->drawModelBack({folder + QStringLiteral("/1.jpg"), folder + QStringLiteral("/2.jpg"),
                               folder + QStringLiteral("/3.jpg"), folder + QStringLiteral("/4.jpg")},
                              1.0);
        place = QRect(int(0.075 * W), int(0.2 * H), int(W - 0.075 * W - 0.054 * W), int(H - 0.2 * H - 0.1 * H));
    } else if (record().backMode == 0) {
        m_back->setBackShow(record().useWallpaper != 0);
        m_back->showOnlyBackCC();
        place = QRect(0, 0, W, H);
    } else {
        return;
    }
    if (m_canvas->geometry() == place)
        return;
    m_canvas->setGeometry(place);
    if (m_inLayout)
        return;  // the layout resizes the canvas's picture and shows it again
    ucCanvasModel* model = m_canvas->model();
    model->resize(std::max(1, place.width()), std::max(1, place.height()));
    if (m_activated)
        showPictureAt(m_currIndex);
}

void PictureBrowserWindow::refreshThumbGrid()
{
    if (!m_thumbCheck->isChecked() || m_types.isEmpty())
        return;
    const int i = std::clamp(m_typeBox->currentIndex(), 0, int(m_types.size()) - 1);
    const int w = m_thumbSize->value();
    if (m_library) {
        auto& lib = static_cast<LibraryPictures&>(*m_source);
        if (m_types[i].id < 0)
            return;
        m_thumbs->setInitID(QVariant(m_types[i].id));
        m_thumbs->setPicLib(lib.book());
        m_thumbs->setNRID(lib.currentId());
    } else {
        auto& dir = static_cast<FolderPictures&>(*m_source);
        // The grid lists the folder named with its closing "/".
        QString folder = m_types[i].text;
        if (!folder.endsWith(QLatin1Char('/')))
            folder += QLatin1Char('/');
        m_thumbs->setInitID(QVariant(folder));
        m_thumbs->setPicLib(nullptr);
        m_thumbs->setNRFname(dir.currentFile());
    }
    m_thumbs->setThumbWidth(w);
    m_thumbs->init(m_thumbCanvas->model());
    m_thumbs->setWallPaper(w, w + 2);
    m_thumbCanvas->model()->redraw(false);
}

void PictureBrowserWindow::markThumbnail()
{
    if (!m_thumbCheck->isChecked())
        return;
    if (m_library)
        m_thumbs->symbolGotoBID(static_cast<LibraryPictures&>(*m_source).currentId());
    else
        m_thumbs->symbolGotoFname(static_cast<FolderPictures&>(*m_source).currentFile());
}

// ---- messages ----------------------------------------------------------------------------------------------

SurfacePtr PictureBrowserWindow::myPictureSrf() const
{
    return m_canvas->model()->snapshot();
}

void PictureBrowserWindow::showPopupMessage(const QString& msg)
{
    // What the load had to say waits for the canvas to appear.
    if (!m_activated && !m_canvas->isVisible()) {
        m_heldMessage = msg;
        return;
    }
    modCairo::showPopupText(msg, m_canvas, m_popups.get(), m_popupX, m_popupY, QStringLiteral("提示信息"));
}

void PictureBrowserWindow::clockTick()
{
    if (!m_canvas->isVisible())
        return;
    const int sec = appClock().now().time().second();
    if (systemSettings().showPopupSrf != 0 && sec % 10 == 0 && m_tips) {
        showPopupMessage(m_tips->getRndText());
        return;
    }
    CImageTextBox* box = m_popups->currITBox();
    if (box && box->lastSecond() > 15) {
        m_popups->removeAll();
        m_popups->refresh(false);
    }
}

}  // namespace coffrel::pictures
