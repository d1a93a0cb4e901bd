// A fault the include-order check must report: a Qt Widgets header and a header of the program in the
// header every widget-free file is compiled with.
#include <QtCore/QString>
#include <QtWidgets/QWidget>
#include "common/Fail.h"
