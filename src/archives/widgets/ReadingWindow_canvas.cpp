// The reading window's picture canvas: the picture menu's processor families, scenes and colour operations,
// text boxes and layout files, the canvas's keys, clicks, control points and drops, the zoom, and the picture
// copied or saved.
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QUrl>

#include "archives/ReadingRules.h"
#include "archives/widgets/ReadingWindow.h"
#include "archives/widgets/ReadingWindowParts.h"
#include "common/Dialogs.h"
#include "common/Fail.h"
#include "common/Provided.h"
#include "composer/cDecoratorPic.h"
#include "composer/cImageResizer.h"
#include "drawing/CodeTables.h"
#include "drawing/PictureReader.h"
#include "drawing/ucCanvasModel.h"
#include "ui/MsgBoxes.h"
#include "viewers/CMediaShow.h"
#include "viewers/ViewerWindows.h"
#include "workspace/CanvasCommands.h"
#include "workspace/PictureMenus.h"

namespace coffrel::archives {

namespace {
constexpr qint32 kPictureRecord = 7;  // "图片窗口"
// Where "添加文字" puts a new text box, in canvas pixels.
constexpr double kNewTextX = 200, kNewTextY = 250;
const QString kLayoutFilter = QStringLiteral("配置文件 (*.cfg)");
}  // namespace

// ---- the picture menu's families ------------------------------------------------------------------------

bool ReadingWindow::runProcessor(int r, const QString& key)
{
    using workspace::PictureKeyRoute;
    const auto route = PictureKeyRoute(r);
    if (!m_processor) {
        m_processor = workspace::makePictureProcessor(
            [this](const QString& t) { showStatus(t, 1); }, [this] { tvw2Click(); },
            [this] { return engineOf(m_cmedia.get()); },
            [this] { return m_cmedia ? m_cmedia->canvasModel() : nullptr; });
        if (!m_processor) {
            showStatus(coffrel::logFailure(QStringLiteral("图片菜单命令"), QStringLiteral("无法执行")), 0);
            return false;
        }
    }
    // The viewer host may have remade its canvas, and each picture shown brings its own composition.
    cImageResizer* e = engineOf(m_cmedia.get());
    m_processor->init(m_cmedia ? m_cmedia->canvasModel() : nullptr, e);
    qint32 mode = m_selectMode;
    const bool taken = workspace::runPictureFamily(*m_processor, route, key, e, mode, kPictureRecord, m_menuX, m_menuY);
    m_selectMode = mode;
    return taken;
}

void ReadingWindow::sceneOrColourOp(const QString& key)
{
    // The scene table first; a key it does not know may be a colour operation, shown by opening the node again.
    cImageResizer* en = engineOf(m_cmedia.get());
    if (!en || modCairo::applySceneCommand(en, key))
        return;
    if (modCairo::applyColorOpCommand(en, key))
        tvw2Click();
}

void ReadingWindow::addTextBox()
{
    // The folder window takes no empty text.
    workspace::addTextBoxAt(engineOf(m_cmedia.get()), kNewTextX, kNewTextY, !isFolderWindow());
}

void ReadingWindow::loadLayout()
{
    if (workspace::loadCanvasLayout(m_cmedia.get(), m_cmedia ? m_cmedia->canvasModel() : nullptr, layoutKind(),
                                    layoutLoadTitle(), kLayoutFilter, m_layoutFile))
        tvw2Click();
}

void ReadingWindow::saveLayout()
{
    workspace::saveCanvasLayout(m_cmedia.get(), m_cmedia ? m_cmedia->canvasModel() : nullptr, layoutKind(),
                                layoutSaveTitle(), kLayoutFilter, m_layoutFile);
}

// ---- the canvas's keys, clicks, points and drops --------------------------------------------------------

void ReadingWindow::canvasKey(int keyCode, int shift)
{
    Q_UNUSED(shift);
    PictureStage* st = m_cmedia ? m_cmedia->mimgSizer() : nullptr;
    switch (keyCode) {
        case Qt::Key_Plus:
            stepZoom(8);
            return;
        case Qt::Key_Minus:
            stepZoom(-8);
            return;
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Left:
        case Qt::Key_Right:
            // The arrows move the picture six pixels their way.
            if (st) {
                if (keyCode == Qt::Key_Up || keyCode == Qt::Key_Down)
                    st->setMcpPosY(0, st->mcpPosY(0) + (keyCode == Qt::Key_Up ? -6 : 6));
                else
                    st->setMcpPosX(0, st->mcpPosX(0) + (keyCode == Qt::Key_Left ? -6 : 6));
                m_cmedia->refrshPicture1();
            }
            return;
        default:
            if (const int step = workspace::siblingStepOfKey(keyCode))
                stepSibling(step);
            return;
    }
}

void ReadingWindow::canvasMouseDown(int button, int, double x, double y)
{
    if (button != 2)
        return;
    m_menuX = x;
    m_menuY = y;
    QPoint at{int(x), int(y)};
    if (m_canvas)
        at = m_canvas->mapTo(this, at);
    popupMenuAt(pictureSet, at);
}

void ReadingWindow::controlPointSelected(cControlPoint* cp)
{
    cImageResizer* en = engineOf(m_cmedia.get());
    if (!cp)
        return;
    const QString owner = cp->kind();
    if (owner == QLatin1String("imageText")) {
        if (en)
            en->setCurrImageTextBoxID(cp->tagField(1).trimmed().toInt());
    } else if (owner == QLatin1String("decorator")) {
        if (auto* d = en ? dynamic_cast<cDecoratorPic*>(en->decoratePics()) : nullptr)
            d->setCurrSelectedKey(cp->key());
    } else if (owner.startsWith(QLatin1String("popup"))) {
        m_tips.select(cp->key());
    }
}

void ReadingWindow::controlPointActivated(cControlPoint* cp)
{
    cImageResizer* en = engineOf(m_cmedia.get());
    if (!cp)
        return;
    // The point goes with its owner: what it stands for is taken before the owner is asked about.
    const QString owner = cp->kind();
    const QString key = cp->key();
    const QString number = cp->tagField(1);
    const QString question = QStringLiteral("确实要删除此部件吗？");
    // The composition is taken again after the question: the pane may show another picture by then.
    if (owner == QLatin1String("imageText")) {
        if (en && askMsgBox(question, 4, QString(), -1, this) == 6 && (en = engineOf(m_cmedia.get())))
            en->removeITBox(number.trimmed().toInt());
    } else if (owner == QLatin1String("decorator")) {
        if (en && askMsgBox(question, 4, QString(), -1, this) == 6 && (en = engineOf(m_cmedia.get())))
            en->removeBM(key);
    } else if (owner.startsWith(QLatin1String("popup"))) {
        m_tips.remove(key);
    }
}

void ReadingWindow::canvasDrop(const QMimeData* data, int& effect)
{
    ucCanvasModel* cm = m_cmedia ? m_cmedia->canvasModel() : nullptr;
    if (!data || !cm) {
        effect = ucCanvasModel::DropRefused;
        return;
    }
    if (data->hasImage()) {
        QString why;
        const QImage img = readMimePicture(data, &why);
        if (!img.isNull()) {
            cm->setCanvasPicture(img);
            return;
        }
        if (!why.isEmpty()) {
            Dialogs::msgBox(why, vbOKOnly);
            effect = ucCanvasModel::DropRefused;
            return;
        }
    }
    if (data->hasUrls()) {
        // The first file of the list, read as a picture.
        const QList<QUrl> urls = data->urls();
        if (!urls.isEmpty() && urls.first().isLocalFile()) {
            coffrel::PictureReader reader(urls.first().toLocalFile());
            const QImage img = reader.read();
            if (img.isNull()) {
                Dialogs::msgBox(reader.errorString(), vbOKOnly);
                return;
            }
            cm->setCanvasPicture(img);
            return;
        }
    }
    effect = ucCanvasModel::DropRefused;
}

// ---- the picture ----------------------------------------------------------------------------------------

void ReadingWindow::stepZoom(int delta)
{
    const double next = stepZoomRatio(m_zoomRatio, delta);
    cImageResizer* en = engineOf(m_cmedia.get());
    if (!en || !en->isLoaded()) {
        m_zoomRatio = next;
        return;
    }
    // The engine's reference diagonal shrinks as the picture grows: at ratio r it is (diagonal at 1) / r.
    const double atOne = en->picDiagonal() * m_zoomRatio;
    const double target = atOne / next;
    m_zoomRatio = next;
    m_cmedia->mimgSizer()->zoom(target - en->picDiagonal());
    m_cmedia->mimgSizer()->refresh(false);
}

void ReadingWindow::copyPicture()
{
    if (ucCanvasModel* cm = m_cmedia ? m_cmedia->canvasModel() : nullptr) {
        QApplication::clipboard()->clear();
        QApplication::clipboard()->setImage(cm->canvasPicture());
    }
}

void ReadingWindow::savePictureAs()
{
    const QString f =
        Dialogs::saveFileName(QStringLiteral("请选择一个新图片文件(jpg,png)"), QString(), QStringLiteral("图片 (*.jpg *.png)"));
    if (f.isEmpty())
        return;
    ucCanvasModel* cm = m_cmedia ? m_cmedia->canvasModel() : nullptr;
    if (!cm || !cm->saveAs(f.right(3).toLower(), f))
        showStatus(QStringLiteral("保存文件出错！"), 0);
}

}  // namespace coffrel::archives
