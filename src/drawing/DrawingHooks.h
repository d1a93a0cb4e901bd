#pragma once
// The drawing base's one hook point: what this layer needs of objects built further up. The program installs
// the members once at start-up (coffrel::installHooks, src/app/widgets/Hooks.h); tests set the members they
// need and clear them again. An unset member gives the plain behaviour written beside it. The picture objects
// of the layers above reach the drawing base through the small interfaces of drawing/LayerHooks.h instead, and
// the windows of later folders through drawing/DrawingWindows.h.
#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

namespace coffrel {
// One entry of the skin library as the picture loaders read it.
struct SkinRecord {
    qint32 id = 0;     // the entry read (a random one when 0 was asked for)
    QByteArray bytes;  // its picture-file bytes
    QString format;    // its stored format ("jpg", "jpng", ...)
};

struct DrawingHooks {
    // Entry `id` of the skin library (0: a random entry); nullopt when nothing was read. Unset: the open skin
    // library (coffrel::skinLibrary) is read.
    std::function<std::optional<SkinRecord>(qint32 id)> readSkinRecord;
};

// The process-wide hooks of the drawing base.
DrawingHooks& drawingHooks();
}  // namespace coffrel
