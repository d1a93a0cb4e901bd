// A fault the include-order check must report: the common utilities reaching up to the shared UI services.
#include "ui/ModPublic.h"
