#pragma once
// The text of an RTF document, for showing it where no converter is installed: paragraphs, tabs, characters
// given by code (hexadecimal bytes in the document's code page, Unicode escapes) and plain text; fonts,
// colours, pictures and other groups that hold no text are left out.
#include <QByteArray>
#include <QString>

namespace coffrel {
QString rtfToText(const QByteArray& rtf);
// True when the bytes begin like an RTF document ("{\rtf").
bool looksLikeRtf(const QByteArray& bytes);
}  // namespace coffrel
