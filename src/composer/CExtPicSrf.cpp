#include "composer/CExtPicSrf.h"

#include <QFile>
#include <QSaveFile>
#include <QtEndian>
#include <algorithm>

CExtPicSrf::CExtPicSrf(QObject* parent) : QObject(parent) {}

void CExtPicSrf::setAlpha(double a)
{
    m_alpha = a;
    ++m_revision;
    render();
}

void CExtPicSrf::setColor(qint32 c)
{
    m_color = c;
    ++m_revision;
    if (!m_sourceSurface)
        render();
}

void CExtPicSrf::setSrf(const PictureSource& src)
{
    if (modCairo::isLoadableSource(src) || src.isImage()) {
        SurfacePtr s = modCairo::loadPictureSurface(src);
        if (!s && src.isImage())
            s = cCairoSurface::fromImage(std::get<QImage>(src.value));
        if (!s) {
            fail(QStringLiteral("setSrf出错："), QStringLiteral("图片无法载入"));
            return;
        }
        m_source = src;
        m_sourceSurface = s;
        ++m_revision;
    }
    render();
}

void CExtPicSrf::render()
{
    const int w = std::max(1, m_width), h = std::max(1, m_height);
    const RenderKey key{w, h, m_sourceSurface ? 0 : m_color, m_sourceSurface.get()};
    if (m_currSrf && key == m_rendered)
        return;
    SurfacePtr out = m_sourceSurface ? scaledSurface(m_sourceSurface, w, h, coffrel::composerFilter)
                                     : modCairo::newColorSurface(m_color, 1.0, w, h);
    if (!out)
        return;
    m_currSrf = out;
    m_rendered = key;
}

SurfacePtr CExtPicSrf::getBorderSrf(const SurfacePtr& picture, int w, int h, int frameWidth, bool keepRatio) const
{
    SurfacePtr out = cCairoSurface::create(w, h);
    if (!out)
        return nullptr;
    const double b = std::clamp(double(frameWidth > 0 ? frameWidth : m_borderWidth), 0.0, std::min(w, h) / 2.0);
    ContextPtr cc = out->createContext();
    if (picture && w - 2 * b > 0 && h - 2 * b > 0)
        cc->drawSurface(picture, b, b, w - 2 * b, h - 2 * b, coffrel::composerFilter, 1.0, keepRatio);
    if (b > 0) {
        cairo_set_fill_rule(cc->cr(), CAIRO_FILL_RULE_EVEN_ODD);
        cc->rectangle(0, 0, w, h);
        cc->rectangle(b, b, w - 2 * b, h - 2 * b);
        cc->setSourceColor(m_color, 1.0);
        cc->fill();
    }
    return out;
}

bool CExtPicSrf::SaveFile(QIODevice& file)
{
    if (!file.isWritable())
        return fail(QStringLiteral("保存参数出错："), QStringLiteral("文件不可写"));
    return true;
}

bool CExtPicSrf::SaveFile(const QString& fileName)
{
    QSaveFile f(fileName);
    char magic[4];
    qToLittleEndian<quint32>(fileMagic, magic);
    if (!f.open(QIODevice::WriteOnly) || f.write(magic, 4) != 4)
        return fail(QStringLiteral("保存参数出错："), f.errorString());
    if (!SaveFile(f)) {
        f.cancelWriting();
        return false;
    }
    if (!f.commit())
        return fail(QStringLiteral("保存参数出错："), f.errorString());
    return true;
}

bool CExtPicSrf::loadFile(QIODevice& file)
{
    return file.isReadable();
}

bool CExtPicSrf::loadFile(const QString& fileName)
{
    QFile f(fileName);
    char magic[4];
    if (!f.open(QIODevice::ReadOnly) || f.read(magic, 4) != 4 || qFromLittleEndian<quint32>(magic) != fileMagic)
        return false;
    return loadFile(f);
}

void CExtPicSrf::resetMPMToZero()
{
    m_width = 1000;
    m_height = 1000;
    m_style = 17;
    m_borderWidth = 25;
    ++m_revision;
    render();
}
