#pragma once
// What may be handed to the desktop to open: an entry's content or a file is opened with the desktop's default
// program only when that cannot run code. Programs, scripts and launchers are refused by their format and by
// their first bytes, so a renamed program is refused as well.
#include <QByteArray>
#include <QString>

namespace coffrel {
// A format as the rules read it: lower case, without the blanks and control characters a stored format or a
// name may carry around or inside it ("desktop" followed by a line break is "desktop").
QString plainFormat(const QString& gs);
// Formats that run code when the desktop opens them; an empty format counts as one (nothing tells it apart).
// The format is read plain (above).
bool isExecutableFormat(const QString& gs);
// Content that starts like a program or a script ("#!", an ELF or a DOS/Windows executable header).
bool startsLikeProgram(const QByteArray& head);
// A file or folder on disk that the desktop may open: a folder, or a regular file whose format (its extension
// when gs is empty) is no program format, that carries no execute permission, does not start like a program,
// and whose kind as the desktop tells it (by its name and by its content: launchers, scripts, programs,
// libraries, installers) runs nothing. `why` tells the refusal.
bool mayOpenWithDesktop(const QString& path, const QString& gs, QString* why = nullptr);
}  // namespace coffrel
