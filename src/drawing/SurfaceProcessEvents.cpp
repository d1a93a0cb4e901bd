#include "drawing/SurfaceProcessEvents.h"
