#pragma once
// The program's icon as every window carries it (the application's window icon): drawn at the size asked the
// first time that size is shown, so setting it costs the start-up nothing.
#include <QIcon>

namespace coffrel {
QIcon programIcon();
}
