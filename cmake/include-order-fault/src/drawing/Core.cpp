// A fault the include-order check must report: a widget header in a widget-free target.
#include "common/Clock.h"
#include "drawing/widgets/ucCanvas.h"
