#pragma once
// Shared test helpers: every test process runs offscreen with its own temporary program folder.
#include <QByteArray>
#include <QString>
#include <functional>

class QColor;

namespace coffrel::test {
// The temporary program folder of this test process (also in $COFFREL_HOME and appFolder), ends with "/".
QString home();
// A fresh empty folder below home() for one test; ends with "/".
QString freshDir(const QString& name);
// Folder of the test data files shipped with the tests of this subsystem (tests/<subsystem>/data), ends with "/".
QString dataDir();
// Writes the bytes to path, its folders made first; the path. A file that cannot be written whole fails the test.
QString writeFile(const QString& path, const QByteArray& bytes);
// The file's bytes, "<missing>" when it cannot be read.
QByteArray readAll(const QString& path);
// A PNG file's bytes: w × h pixels of one colour.
QByteArray pngBytes(const QColor& colour, int w, int h);
// Runs `body` with the process's file-size limit at `bytes` and SIGXFSZ ignored (a write past the limit then
// fails with EFBIG, as on a full disk), both restored after.
void withFileSizeLimit(qint64 bytes, const std::function<void()>& body);
// The process's resident memory in bytes. On a sanitized build the freed blocks the address sanitizer holds back
// (up to 256 MB) are given back first, so that a rise between two readings is memory still held.
qint64 residentBytes();
#ifndef COFFREL_TEST_SLOWDOWN
#define COFFREL_TEST_SLOWDOWN 1
#endif
// How long to wait for another process or a slow step: ms on a normal build, longer on a sanitized one.
constexpr int waitMs(int ms) { return ms * COFFREL_TEST_SLOWDOWN; }
// Lets events run until `done` answers true or `ms` pass; answers `done`'s last answer.
bool waitUntil(const std::function<bool()>& done, int ms = 60000);
}  // namespace coffrel::test
