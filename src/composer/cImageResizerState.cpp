// The composition object's picture-state block: saving, loading and copying the whole state.
#include <QBuffer>
#include <QFile>
#include <algorithm>

#include "composer/PictureLayerSet.h"
#include "composer/PictureState.h"
#include "composer/cImageResizer.h"

namespace {
using namespace coffrel::pictureState;
constexpr qint64 kMaxBlockBytes = maxBytes;
const QString kSaveOp = saveOp();
const QString kLoadOp = loadOp();
}  // namespace

// ---------------------------------------------------------------------------------------------------------------
// Saving

bool cImageResizer::writeBlock(QIODevice& file)
{
    if (!PictureObject::writeBlock(file))
        return false;
    if (m_decorations && !m_decorations->SaveFile(file))
        return fail(kSaveOp, QStringLiteral("装饰图片无法写入"));
    for (int i = 0; i < textBoxCount; ++i)
        if (m_textBoxes[size_t(i)] && !m_textBoxes[size_t(i)]->SaveFile(file))
            return fail(kSaveOp, QStringLiteral("文本框%1无法写入").arg(i + 1));
    return true;
}

bool cImageResizer::saveBlock(QByteArray& out)
{
    QBuffer buf;
    buf.open(QIODevice::WriteOnly);
    if (!SaveFile(buf))
        return false;
    out.append(buf.data());
    return true;
}

// ---------------------------------------------------------------------------------------------------------------
// Loading

bool cImageResizer::loadFile(QIODevice& file)
{
    return coffrel::applyStaged(stageLoad(file));
}

coffrel::StagedRead cImageResizer::stageLoad(QIODevice& file)
{
    return stageState(file, false);
}

coffrel::StagedRead cImageResizer::stageState(QIODevice& file, bool wholeDevice)
{
    // The decorations and the text boxes read their blocks after the two frame layers.
    std::vector<BlockLayer> more;
    if (m_decorations)
        more.push_back({[this](QIODevice& f) { return m_decorations->stageLoad(f); },
                        QStringLiteral("装饰图片无法读取")});
    for (int i = 0; i < textBoxCount; ++i)
        if (auto* box = m_textBoxes[size_t(i)].get())
            more.push_back({[box](QIODevice& f) { return box->stageLoad(f); },
                            QStringLiteral("文本框%1无法读取").arg(i + 1)});
    coffrel::StagedRead read =
        stageStateBlock(file, defaultPoints(), wholeDevice, QStringLiteral("相框背景层无法读取"), more);
    if (!read)
        return {};
    return [this, read = std::move(read)] {
        read();
        afterLoad();
    };
}

void cImageResizer::afterLoad()
{
    bindLayersToCanvas();
    takeLoadedRecord();
}

bool cImageResizer::loadFile(const QString& fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return fail(kLoadOp, QString());
    if (f.size() > kMaxBlockBytes)
        return fail(kLoadOp, QStringLiteral("文件过大，不是图片参数文件"));
    if (!readMagic(f))
        return fail(kLoadOp, QString());
    return loadFile(f);
}

bool cImageResizer::loadBlock(const QByteArray& block)
{
    QBuffer buf;
    buf.setData(block);
    buf.open(QIODevice::ReadOnly);
    // The bytes of one block exactly: more after it is no block of ours either.
    return coffrel::applyStaged(stageState(buf, true));
}

bool cImageResizer::acceptsBlock(const QByteArray& block)
{
    QBuffer buf;
    buf.setData(block);
    buf.open(QIODevice::ReadOnly);
    return bool(stageState(buf, true));
}

// ---------------------------------------------------------------------------------------------------------------
// Copying

std::unique_ptr<cImageResizer> cImageResizer::clony()
{
    auto copy = std::make_unique<cImageResizer>();
    copy->setOwner(m_owner);
    copy->setCanvas(m_canvas);
    // The copy carries the layers this object carries, so that the block brings their content along.
    if (m_decorations)
        coffrel::installDecorationLayer(*copy);
    if (std::any_of(m_textBoxes.begin(), m_textBoxes.end(), [](const auto& b) { return b != nullptr; })) {
        coffrel::installTextBoxes(*copy);
        for (int n = 1; n <= textBoxCount; ++n)
            if (!m_textBoxes[size_t(n - 1)])
                copy->setTextBox(n, nullptr);
    }
    QBuffer buf;
    buf.open(QIODevice::ReadWrite);
    if (!SaveFile(buf))
        return copy;
    buf.seek(0);
    if (!copy->loadFile(buf))
        return copy;
    copy->setLoopSpeed(m_loopSpeed);
    copy->setShowMode(m_showMode);
    // The copy shows the picture shown here, whatever its source (a library picture leaves srcFname as it was,
    // so loading by name would show another one).
    if (m_isLoaded && m_loadedSurface && m_canvas) {
        copy->m_picHasAlpha = m_picHasAlpha;
        copy->preparePicture(m_loadedSurface, false, true);
    } else if (m_canvas) {
        copy->init(m_canvas, PictureSource(m_p.srcFname), QString());
    }
    return copy;
}
