#pragma once
// Texts that can hold a name from outside (a file or archive entry name, a library title, a download's address,
// a word of a text being read) in Qt widgets that read a text looking like HTML as rich text: a label in its
// automatic format, a message box, a tooltip. Laid out as HTML, an <img> in such a text has Qt open the file it
// names (a FIFO holds the program, a huge picture is decoded without a bound) and its tags change what is shown.
// A label that shows such a text takes Qt::PlainText (setTextFormat); a tooltip has no such setting, so it is
// shown through these. Where rich text is shown on purpose (rich text pasted or dropped into a text box, a web
// page), whatever it names is read by the program within its bounds, never by Qt.
#include <QImage>
#include <QString>
#include <QTextDocument>

class QTextEdit;
class QUrl;
class QWidget;

namespace coffrel {

// A tooltip text that Qt shows as it stands: a text Qt would take for rich text comes back escaped in a
// paragraph, any other as it is. (Inline: the viewer engines' module links none of the program's libraries.)
inline QString plainToolTip(const QString& text)
{
    return Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal) : text;
}

// The tooltips of w shown as plain text from now on: its own (toolTip()), or for an item view the item's under
// the mouse. What was set stays as it was set (toolTip() and the items' tooltip data are not changed).
void keepToolTipsPlain(QWidget* w);

// What a rich text shows for a picture it names that is not shown (refused, unread): a small grey square. A null
// picture would not do: Qt then opens the file the text names itself (relative names in the working folder).
QImage unshownPicture();
// The payload of a "data:" address, base64 or percent-encoded; empty when it has none.
QByteArray dataUrlPayload(const QUrl& url);
// The box's document made to load nothing itself: a picture that rich text pasted or dropped into the box names
// is read through the picture reader (a local file by its absolute path, an inline "data:" picture), else it
// shows as unshownPicture(); a style sheet it names is not read. Pictures the program adds to the document
// (QTextDocument::addResource) show as they are.
void guardRichText(QTextEdit* box);

}  // namespace coffrel
