#pragma once
// Content kinds a later folder shows in the viewer host (the program's own picture formats, ...): each folder
// registers its kinds with coffrel::provide<ContentKind>() (common/Provided.h); CMediaShow offers an entry's
// content to the first kind that takes its format before its own routing by file kind.
#include <QByteArray>
#include <QString>

class CMediaShow;

namespace coffrel {

class ContentKind {
public:
    virtual ~ContentKind() = default;
    // True when this kind shows content of format `gs` (lower case, no dot).
    virtual bool handles(const QString& gs) const = 0;
    // Shows content held in memory (its title beside it), in the host's controls or a window of its own; false
    // when it could not.
    virtual bool showData(CMediaShow& host, const QByteArray& bytes, const QString& gs, const QString& title) = 0;
    // Shows a file that exists.
    virtual bool showFile(CMediaShow& host, const QString& path, const QString& gs) = 0;
};

// The first registered kind that takes format `gs` (lower case); nullptr when none does.
ContentKind* contentKindFor(const QString& gs);

}  // namespace coffrel
