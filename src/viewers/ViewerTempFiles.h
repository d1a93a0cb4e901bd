#pragma once
// Temporary copies of content shown by the viewers: private to the user and gone when the viewer moves on.
#include <QByteArray>
#include <QString>

namespace coffrel {
// Writes the bytes to a new file that only the user may read and write (0600), replacing a file of that name
// (never following a link there). An empty array makes an empty file. False on failure (nothing is left).
bool writePrivateFile(const QString& path, const QByteArray& bytes);
// A new empty folder only the user may enter (0700) under the run's temporary folder, named after the prefix;
// empty on failure.
QString makePrivateFolder(const QString& prefix);
}  // namespace coffrel
