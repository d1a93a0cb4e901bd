/*
 * Picks a viewer by testing the plain format name against the kind lists in a fixed order, where
 * the first match wins. A viewer that is absent does not end the search: the kind goes on to the
 * later tests and at last to the desktop or to a temporary file. The Ogg test works apart from
 * this, on the bytes of the file's head.
 */
#include "viewers/ViewerRouting.h"

#include <QStringList>

#include "common/ClsGSType.h"
#include "library/OpenEntryRules.h"

namespace coffrel {

bool isWebKind(const ClsGSType& kinds, const QString& gsIn)
{
    static const QStringList pages = {
        QStringLiteral("htm"),   QStringLiteral("html"), QStringLiteral("mht"), QStringLiteral("mhtml"),
        QStringLiteral("shtml"), QStringLiteral("xhtml"), QStringLiteral("xht"), QStringLiteral("svg"),
        QStringLiteral("xml"),
    };
    const QString gs = plainFormat(gsIn);
    return pages.contains(gs) || kinds.isHtmLiked(gs);
}

FileRoute routeFile(const ClsGSType& kinds, const QString& gsIn, const ViewersPresent& v)
{
    const QString gs = plainFormat(gsIn);
    // The order matters for a kind found in several lists: a web kind that is also a text kind
    // goes to the web viewer when there is one, else to the text pane.
    if (isWebKind(kinds, gs) && v.web)
        return FileRoute::Web;
    if (kinds.isTxtLiked(gs))
        return FileRoute::Text;
    if (kinds.isWMPLiked(gs) && v.media)
        return FileRoute::Media;
    if (kinds.isRMLiked(gs) && v.real)
        return FileRoute::Real;
    if (gs == QLatin1String("pdf") && v.pdf)
        return FileRoute::Pdf;
    if (kinds.isDocLiked(gs)) {
        // Without a converter only rtf stops here; other document kinds run on through the tests
        // below.
        if (v.office)
            return FileRoute::Office;
        if (gs == QLatin1String("rtf"))
            return FileRoute::RtfText;
    }
    if (kinds.isJpgLiked(gs))
        return FileRoute::Picture;
    if (gs == QLatin1String("swf"))
        return FileRoute::Flash;
    return FileRoute::Desktop;
}

DataRoute routeData(const ClsGSType& kinds, const QString& gsIn)
{
    const QString gs = plainFormat(gsIn);
    if (kinds.isTxtLiked(gs))
        return DataRoute::Text;
    if (kinds.isJpgLiked(gs))
        return DataRoute::Picture;
    if (kinds.isLinked(gs))
        return DataRoute::Link;
    return DataRoute::File;
}

bool isOggFilm(const QByteArray& head)
{
    // A page: "OggS", version, header type (0x02 opens a stream), granule position (8), serial (4), sequence
    // (4), checksum (4), the segment count and the segment sizes, then the packets.
    static const QByteArray sounds[] = {QByteArrayLiteral("\x01vorbis"), QByteArrayLiteral("OpusHead"),
                                        QByteArrayLiteral("\x7f" "FLAC"), QByteArrayLiteral("Speex   "),
                                        QByteArrayLiteral("fishead\0")};  // the last: the index stream
    qsizetype at = 0;
    for (int pages = 0; pages < 256; ++pages) {
        // 27 bytes is the fixed part of a page header; a head cut off inside one ends the search
        // as no film.
        if (at + 27 > head.size() || head.mid(at, 4) != "OggS")
            return false;
        const char* p = head.constData() + at;
        if (!(quint8(p[5]) & 0x02))
            return false;  // the streams have all begun
        const int segments = quint8(p[26]);
        if (at + 27 + segments > head.size())
            return false;
        qsizetype body = 0;
        for (int i = 0; i < segments; ++i)
            body += quint8(p[27 + i]);
        // Eight bytes hold the longest of the signatures.
        const QByteArray first = head.mid(at + 27 + segments, 8);
        bool sound = false;
        for (const QByteArray& s : sounds)
            sound = sound || first.startsWith(s);
        // One unknown stream is enough, even after sound streams.
        if (!sound)
            return true;
        // The next page follows header, size table and body: one segment of 30 bytes puts it 27 +
        // 1 + 30 = 58 bytes further on.
        at += 27 + segments + body;
    }
    return false;
}

QString routeName(FileRoute r)
{
    switch (r) {
        case FileRoute::Web:
            return QStringLiteral("web");
        case FileRoute::Text:
            return QStringLiteral("text");
        case FileRoute::Media:
            return QStringLiteral("media");
        case FileRoute::Real:
            return QStringLiteral("real");
        case FileRoute::Pdf:
            return QStringLiteral("pdf");
        case FileRoute::Office:
            return QStringLiteral("office");
        case FileRoute::RtfText:
            return QStringLiteral("rtftext");
        case FileRoute::Picture:
            return QStringLiteral("picture");
        case FileRoute::Flash:
            return QStringLiteral("flash");
        case FileRoute::Desktop:
            return QStringLiteral("desktop");
    }
    return {};
}

}  // namespace coffrel
