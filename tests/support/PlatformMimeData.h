#pragma once
// Mime data as the platform hands over another program's picture (on the clipboard, in a drop): its bytes under
// their "image/..." format, beside Qt's own image format, which Qt makes by decoding those bytes itself, with no
// bound (counted in qtDecodes).
#include <QByteArray>
#include <QImage>
#include <QMimeData>
#include <QStringList>

namespace coffrel::test {

class PlatformPictureData : public QMimeData {
public:
    PlatformPictureData(const QString& type, const QByteArray& bytes) : m_type(type), m_bytes(bytes) {}
    QStringList formats() const override { return {m_type, QStringLiteral("application/x-qt-image")}; }
    bool hasFormat(const QString& f) const override { return formats().contains(f); }
    mutable int qtDecodes = 0;

protected:
    QVariant retrieveData(const QString& f, QMetaType) const override
    {
        if (f == m_type)
            return m_bytes;
        if (f == QLatin1String("application/x-qt-image")) {
            ++qtDecodes;
            return QImage::fromData(m_bytes);
        }
        return {};
    }

private:
    QString m_type;
    QByteArray m_bytes;
};

}  // namespace coffrel::test
