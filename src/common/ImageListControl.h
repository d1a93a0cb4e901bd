#pragma once
// Image lists addressed by text keys: tree and list views take their node pictures from one by key.
// `IImageList` is what the icon lists and the library object fill; `ImageList` is the plain keyed store
// the windows attach to their views (it needs no widget).
#include <QHash>
#include <QIcon>
#include <QString>
#include <QStringList>

namespace coffrel {

class IImageList {
public:
    virtual ~IImageList() = default;
    // Image size, set before images are added; pictures are scaled to it when drawn.
    virtual int imageWidth() const = 0;
    virtual int imageHeight() const = 0;
    virtual void setImageWidth(int w) = 0;
    virtual void setImageHeight(int h) = 0;
    // Adds a picture under a key; false when the key is already present or the picture is null.
    virtual bool add(const QString& key, const QIcon& picture) = 0;
    virtual void clear() = 0;
    // The picture of a key; a null icon when the key is missing.
    virtual QIcon image(const QString& key) const = 0;
    virtual bool hasKey(const QString& key) const = 0;
    // Position of a key from 1, 0 when missing.
    virtual int indexOf(const QString& key) const = 0;
    virtual int count() const = 0;
};

class ImageList : public IImageList {
public:
    ImageList(int w = 16, int h = 16) : m_w(w), m_h(h) {}
    int imageWidth() const override { return m_w; }
    int imageHeight() const override { return m_h; }
    void setImageWidth(int w) override { m_w = w; }
    void setImageHeight(int h) override { m_h = h; }
    bool add(const QString& key, const QIcon& picture) override
    {
        if (picture.isNull() || m_icons.contains(key))
            return false;
        m_icons.insert(key, picture);
        m_keys.append(key);
        return true;
    }
    void clear() override
    {
        m_icons.clear();
        m_keys.clear();
    }
    QIcon image(const QString& key) const override { return m_icons.value(key); }
    bool hasKey(const QString& key) const override { return m_icons.contains(key); }
    int indexOf(const QString& key) const override { return m_keys.indexOf(key) + 1; }
    int count() const override { return int(m_keys.size()); }
    const QStringList& keys() const { return m_keys; }

private:
    int m_w, m_h;
    QHash<QString, QIcon> m_icons;
    QStringList m_keys;
};

}  // namespace coffrel
