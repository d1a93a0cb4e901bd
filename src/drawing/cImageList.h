#pragma once
// The picture store: drawing surfaces by text key, shared by the whole process.
#include <QByteArray>
#include <QString>

#include "drawing/cCairo.h"
#include "drawing/cCollection.h"

class cImageList {
public:
    static cImageList& shared();

    bool exists(const QString& key) const { return m_items.exists(key); }
    int count() const { return m_items.count(); }
    // Decodes picture bytes, scaled into w x h (keeping the aspect when asked; 0 x 0 keeps the size), and keeps
    // them under the key, replacing what it held. The surface, or null when the bytes are no picture.
    SurfacePtr addImage(const QString& key, const QByteArray& bytes, int w = 0, int h = 0, bool keepAspect = true);
    // An icon or small picture scaled to exactly w x h.
    SurfacePtr addIcon(const QString& key, const QByteArray& bytes, int w, int h);
    // Keeps a surface as it is.
    bool addSurface(const QString& key, const SurfacePtr& s);
    SurfacePtr item(const QString& key) const { return m_items.item(key); }
    QString keyAt(int index) const { return m_items.keyAt(index); }
    bool remove(const QString& key) { return m_items.remove(key); }
    void clear() { m_items.removeAll(); }

private:
    cCollection<SurfacePtr> m_items;
};
