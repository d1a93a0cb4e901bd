/*
 * Gives the program's icon as a QIcon whose engine draws on demand and keeps one square pixmap for
 * each side length asked for.
 */
#include "app/widgets/ProgramIcon.h"

#include <QHash>
#include <QIconEngine>
#include <QPainter>

#include "app/CFileAssociate.h"

namespace coffrel {
namespace {
class ProgramIconEngine : public QIconEngine {
public:
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        painter->drawPixmap(rect, pixmap(rect.size(), mode, state));
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode, QIcon::State) override
    {
        // The shorter side, at least 1: 48 x 32 gives 32, and an empty size gives 1. paint()
        // stretches that square over its whole rectangle.
        const int side = std::max(1, std::min(size.width(), size.height()));
        QPixmap& p = m_drawn[side];
        if (p.isNull())
            p = QPixmap::fromImage(programIconImage(side));
        return p;
    }
    // The clone starts with an empty cache and draws its sizes again.
    QIconEngine* clone() const override { return new ProgramIconEngine(); }
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        return {QSize(16, 16), QSize(32, 32), QSize(48, 48), QSize(64, 64), QSize(128, 128), QSize(256, 256)};
    }

private:
    QHash<int, QPixmap> m_drawn;
};
}  // namespace

QIcon programIcon()
{
    // The QIcon takes ownership of the engine.
    return QIcon(new ProgramIconEngine());
}
}  // namespace coffrel
