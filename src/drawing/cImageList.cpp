/*
 * Stores surfaces by key in one process-wide list; addIcon passes through addImage, which decodes
 * and scales, to addSurface.
 */
#include "drawing/cImageList.h"

cImageList& cImageList::shared()
{
    static cImageList list;
    return list;
}

bool cImageList::addSurface(const QString& key, const SurfacePtr& s)
{
    if (!s || key.isEmpty())
        return false;
    // The collection refuses an existing key, so the old entry goes first; the replacement takes
    // the last index.
    m_items.remove(key);
    return m_items.add(s, key);
}

SurfacePtr cImageList::addImage(const QString& key, const QByteArray& bytes, int w, int h, bool keepAspect)
{
    SurfacePtr s = cCairoSurface::fromBytes(bytes);
    if (s && (w > 0 || h > 0))
        s = scaledSurface(s, w > 0 ? w : s->width(), h > 0 ? h : s->height(), 2, keepAspect);
    return addSurface(key, s) ? s : nullptr;
}

SurfacePtr cImageList::addIcon(const QString& key, const QByteArray& bytes, int w, int h)
{
    return addImage(key, bytes, w, h, false);
}
