#pragma once
// Texts that can hold a name from outside (a file or archive entry name, a library title, a download's address,
// a word of a text being read) in Qt widgets that read a text looking like HTML as rich text: a label in its
// automatic format, a message box, a tooltip. Laid out as HTML, an <img> in such a text has Qt open the file it
// names (a FIFO holds the program, a huge picture is decoded without a bound) and its tags change what is shown.
// A label that shows such a text takes Qt::PlainText (setTextFormat); a tooltip has no such setting, so it is
// shown through these.
#include <QString>
#include <QTextDocument>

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

}  // namespace coffrel
