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
    return readState(file, false);
}

bool cImageResizer::readState(QIODevice& file, bool wholeDevice)
{
    qint64 start = 0;
    qsizetype pos = 0;
    PictureParams p;
    QString why;
    if (!readRecord(file, defaultPoints(), p, start, pos, why))
        return fail(kLoadOp, why);

    // The layers read their blocks after the record. What they hold now is kept aside, so that a block that
    // cannot be read whole leaves every layer as it was.
    QBuffer kept;
    kept.open(QIODevice::ReadWrite);
    m_border->SaveFile(kept);
    m_borderBack->SaveFile(kept);
    if (m_decorations)
        m_decorations->SaveFile(kept);
    for (auto& box : m_textBoxes)
        if (box)
            box->SaveFile(kept);

    file.seek(start + pos);
    QString failed;
    if (!m_border->loadFile(file))
        failed = QStringLiteral("相框层无法读取");
    m_border->setIsBorder(true);
    if (failed.isEmpty() && !m_borderBack->loadFile(file))
        failed = QStringLiteral("相框背景层无法读取");
    m_borderBack->setIsBorder(false);
    if (failed.isEmpty() && m_decorations && !m_decorations->loadFile(file))
        failed = QStringLiteral("装饰图片无法读取");
    for (int i = 0; failed.isEmpty() && i < textBoxCount; ++i)
        if (m_textBoxes[size_t(i)] && !m_textBoxes[size_t(i)]->loadFile(file))
            failed = QStringLiteral("文本框%1无法读取").arg(i + 1);
    if (failed.isEmpty() && wholeDevice && !file.atEnd())
        failed = QStringLiteral("参数块后有多余数据");
    if (!failed.isEmpty()) {
        kept.seek(0);
        m_border->loadFile(kept);
        m_border->setIsBorder(true);
        m_borderBack->loadFile(kept);
        m_borderBack->setIsBorder(false);
        if (m_decorations)
            m_decorations->loadFile(kept);
        for (auto& box : m_textBoxes)
            if (box)
                box->loadFile(kept);
        file.seek(start);
        return fail(kLoadOp, failed);
    }

    m_p = std::move(p);
    m_p.picVisible = -1;
    afterLoad();
    return true;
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
    return readState(buf, true);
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
        copy->preparePicture(m_loadedSurface, false);
    } else if (m_canvas) {
        copy->init(m_canvas, PictureSource(m_p.srcFname), QString());
    }
    return copy;
}
