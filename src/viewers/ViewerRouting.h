#pragma once
// Which viewer shows content of a kind: the routing of the viewer host as pure functions, so every kind can be
// checked against every set of viewers present.
#include <QByteArray>
#include <QString>

class ClsGSType;

namespace coffrel {

// Where showfile sends a file.
enum class FileRoute {
    Web,      // the web viewer
    Text,     // the text pane, the file read as plain text
    Media,    // the media player
    Real,     // the streaming-media player
    Pdf,      // the PDF viewer
    Office,   // the office document viewer (converted to PDF)
    RtfText,  // an RTF document shown as its text in the text pane (no converter present)
    Picture,  // the canvas
    Flash,    // a Flash movie: no player exists, the host says so
    Desktop,  // the desktop's default program, after the open rules and the user's consent
};

// Where showData sends content held in memory.
enum class DataRoute {
    Text,     // decoded into the text pane
    Picture,  // the canvas
    Link,     // a link: its target is opened
    File,     // a private temporary copy, then showfile
};

// The optional viewers that were made.
struct ViewersPresent {
    bool web = false;
    bool media = false;
    bool real = false;
    bool pdf = false;
    bool office = false;
};

// Web pages under every name a page goes by (htm, html, mht, mhtml, shtml, xhtml, xht, svg, xml) and the
// user's web kinds: with the web viewer present they go to it, which runs no script and loads nothing from the
// network, never to the desktop's program.
bool isWebKind(const ClsGSType& kinds, const QString& gs);
// The kind is read plain here (lower case, no blanks or control characters).
FileRoute routeFile(const ClsGSType& kinds, const QString& gs, const ViewersPresent& present);
DataRoute routeData(const ClsGSType& kinds, const QString& gs);
// An Ogg file with a stream that is not sound (a Theora or VP8 film, or a stream of a kind not known), read from
// the file's first bytes (every stream's first page comes before any other page; 64 KB are plenty). Qt 6.4's
// FFmpeg back end ends the program on such films (a division by zero in its video thread), so the player is
// not given them and they go where a kind without a viewer goes. False for anything that is not Ogg.
bool isOggFilm(const QByteArray& head);
inline constexpr qsizetype kOggHeadBytes = 64 * 1024;

// Short name of a route, for messages and tests.
QString routeName(FileRoute r);

}  // namespace coffrel
