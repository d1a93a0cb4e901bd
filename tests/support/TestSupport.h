#pragma once
// Shared test helpers: every test process runs offscreen with its own temporary program folder.
#include <QString>

namespace coffrel::test {
// The temporary program folder of this test process (also in $COFFREL_HOME and appFolder), ends with "/".
QString home();
// A fresh empty folder below home() for one test; ends with "/".
QString freshDir(const QString& name);
#ifdef COFFREL_TEST_DATA
// Folder of the test data files shipped with the tests of this subsystem (tests/<subsystem>/data).
inline QString dataDir() { return QStringLiteral(COFFREL_TEST_DATA "/"); }
#endif
}  // namespace coffrel::test
