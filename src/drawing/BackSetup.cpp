/*
 * Turns numbered view-settings records into backgrounds, for a cCairoControl painter and, in two
 * variants, for a ucCanvasModel. Each copying function checks the index, hands the record's
 * colours, filter and fill over through setters, and for a canvas ends with applyBackSettings once
 * the properties are in place. The viewSettings array is shared state, and setupCanvasBack also
 * writes to it, which changes what setupCairoControlBack picks for the same record afterwards. The
 * remaining functions edit a frame's curve, build a framed picture and answer a canvas's requests
 * for skin pictures.
 */
#include "drawing/BackSetup.h"

#include <QFileInfo>
#include <QVector>
#include <algorithm>

#include "common/AppGlobals.h"
#include "common/Provided.h"
#include "common/clsFilePath.h"
#include "drawing/ColorPack.h"
#include "drawing/DrawingWindows.h"
#include "drawing/cCairoControl.h"
#include "drawing/ucCanvasModel.h"
#include "ui/SkinLibrary.h"
#include "ui/ViewSettings.h"

namespace modCairo {
namespace {
// The two setup functions index viewSettings with no other check of n, so a negative n or one
// equal to viewSettingsSlots has to be refused here.
bool recordInRange(int n)
{
    return n >= 0 && n < viewSettingsSlots;
}
}  // namespace

bool setupCairoControlBack(cCairoControl* painter, int n, double alpha)
{
    if (!painter || !recordInRange(n))
        return false;
    const ViewSettings& r = viewSettings[size_t(n)];
    painter->setDrawMode(0);
    painter->setBakAlpha(alpha);
    painter->setBackColor(r.backColor);
    painter->setBackShow(r.useWallpaper != 0);
    painter->setBakGredientDir(r.filterDirection);
    painter->setBStartColor(r.filterStartColor);
    painter->setBEndColor(r.filterEndColor);
    // The filter strength is held on a scale of 0 to 255 and passed on as a fraction, so 51
    // becomes 0.2.
    painter->setBAlpha(r.filterThreshold / 255.0);
    // The skin picture wins over the back file. A folder or a missing path fails isFile and falls
    // through to setupBackCC.
    if (r.useWallpaper != 0)
        painter->setBackWallPaper(PictureSource(getWallPaperData(r.wallpaperId)));
    else if (!r.backFile.isEmpty() && QFileInfo(r.backFile).isFile())
        painter->setBackWallPaper(PictureSource(r.backFile));
    else
        painter->setupBackCC();
    return true;
}

void applyWindowBackground(ucCanvasModel& canvas, int n, bool noneOtherwise)
{
    if (n < 0 || n >= int(viewSettings.size()))
        return;
    const ViewSettings& v = viewSettings[size_t(n)];
    switch (v.backMode) {
    case 4:
        canvas.setBackFillKind(ucCanvasModel::FillColor);
        canvas.setBackFillColor(v.backColor);
        break;
    case 6:
        canvas.setBackFillKind(ucCanvasModel::FillPictureFile);
        canvas.setBackPicFile(v.backFile);
        canvas.setBackAutoFit(true);
        break;
    case 7:
        canvas.setBackFillKind(ucCanvasModel::FillTile);
        canvas.setBackTileId(v.wallpaperId);
        break;
    case 12:
        canvas.setBackFillKind(ucCanvasModel::FillLinear);
        break;
    default:
        // An unlisted mode keeps the fill the canvas already had unless the caller asked for none;
        // the filter below is set either way.
        if (noneOtherwise)
            canvas.setBackFillKind(ucCanvasModel::FillNone);
        break;
    }
    canvas.setMakeShade(v.filterThreshold > 0);
    // Values outside the scale are pulled to its nearest end: a threshold of 300 gives alpha 1.0,
    // and a direction of 9 becomes 3 below.
    canvas.setShadeAlpha(std::clamp(v.filterThreshold, 0, 255) / 255.0);
    canvas.setShadeColor(v.filterStartColor);
    canvas.setShadeEndColor(v.filterEndColor);
    canvas.setShadeDirection(std::clamp(v.filterDirection, 0, 3));
    canvas.applyBackSettings(false);
}

bool setupCanvasBack(ucCanvasModel* canvas, int n, double alpha)
{
    if (!canvas || !recordInRange(n))
        return false;
    ViewSettings& r = viewSettings[size_t(n)];
    canvas->setBackFlag(r.canvasBackFlag);
    canvas->setBackAlpha(alpha);
    canvas->setShadeAlpha(r.filterThreshold / 255.0);
    // The record's filter shows only when it has a strength.
    canvas->setMakeShade(r.filterThreshold != 0);
    canvas->setBackColor(r.backColor);
    canvas->setShadeDirection(r.filterDirection);
    canvas->setShadeColor(r.filterStartColor);
    canvas->setShadeEndColor(r.filterEndColor);
    canvas->setBackBorderWidth(r.borderWidth);
    canvas->setBackFillKind(r.backMode);
    // A border picture needs both a width and a positive tile id; otherwise the border kind is
    // left as it was.
    if (r.borderWidth > 0 && r.borderTile > 0) {
        canvas->setBackBorderKind(ucCanvasModel::FillPictureData);
        canvas->setBackBorderPicData(getWallPaperData(r.borderTile));
    }
    // This writes to the shared record, not to a copy. A later setupCairoControlBack for the same
    // n then takes the wallpaperId branch, even when backMode is 6 and the record names a file.
    r.useWallpaper = 1;
    switch (r.backMode) {
        case 3:
            canvas->setBackFillSource(QString());
            break;
        case 4:
            canvas->setBackFillSource(viewSettings[7].backColor);
            break;
        case 6:
            canvas->setBackFillSource(r.backFile);
            break;
        case 7:
            canvas->setBackTileId(r.wallpaperId);
            canvas->setBackFillSource(getWallPaperData(r.wallpaperId));
            break;
        case 12:
            // The middle colour is drawn anew at each call, so applying one record twice can give
            // two different gradients.
            canvas->setBackFillSource(QVariant::fromValue(
                QVector<qint32>{r.filterStartColor, modGDIPlus::randomColor(255), r.filterEndColor}));
            break;
        default:
            break;
    }
    canvas->applyBackSettings(true);
    return true;
}

QString editSplineBorder(PictureFrameLayer* layer)
{
    coffrel::CurveEditor* editor = coffrel::provided<coffrel::CurveEditor>();
    if (!layer || !editor)
        return {};
    const QString s = editor->edit(layer->splineStr());
    // An empty answer leaves the layer's mode, curve and style alone.
    if (!s.isEmpty()) {
        layer->setCurveMode(2);
        layer->setSplineStr(s);
        layer->setStyle(11);
    }
    return s;
}

SurfacePtr borderedPictureSurface(FramedPictureItem* item, const PictureSource& src, const PictureSource& frame,
                                  double width, double height)
{
    if (!item || !item->border())
        return nullptr;
    // Frame, style and picture are set before refresh, and the surface is read after it. The item
    // keeps these settings once the function returns.
    item->border()->setPicSrc(frame);
    item->border()->setStyle(5);
    item->setPicSrc(src, 0, 0, QString());
    item->refresh();
    return fitSurface(item->mainSrf(), width, height, 1.0);
}

void answerSkinPictureRequests(ucCanvasModel& canvas)
{
    canvas.providers().pictureData = [](int id) {
        qint32 pick = id == -999 ? randomWallPaperId() : id;
        QByteArray bytes;
        // A load result of zero or less is answered with an empty array.
        return loadWallPaperData(pick, bytes, false) > 0 ? bytes : QByteArray();
    };
    // The handler reads the back picture's path at each request, so a background changed later is
    // followed. It holds a plain pointer, so the canvas must stay at the same address while the
    // handler can be called.
    ucCanvasModel* c = &canvas;
    canvas.providers().pictureFile = [c](int id) -> QString {
        if (id != -999)
            return {};
        const QString back = c->backPicFile();
        QString dir = QFileInfo(back).path();
        if (back.isEmpty() || !QFileInfo(dir).isDir())
            dir = appFolder + QStringLiteral("背景图片");
        // For a back picture pics/a.jpg the folder is pics, which becomes pics/ here.
        if (!dir.endsWith(QLatin1Char('/')))
            dir += QLatin1Char('/');
        return coffrel::filePath()->rndFileInPath(dir);
    };
}

}  // namespace modCairo
