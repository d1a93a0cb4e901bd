#include <chm_lib.h>

#include "common/DeferredLibrary.h"

// chmlib's functions the help-file conversion calls, forwarded to the library loaded on the first call (see
// common/DeferredLibrary.h): a program run that converts no help file never loads it.

namespace {
constexpr const char* kChm = "libchm.so.1";
}

COFFREL_DEFERRED(kChm, struct chmFile*, chm_open, (const char* filename), (filename))
COFFREL_DEFERRED(kChm, void, chm_close, (struct chmFile* h), (h))
COFFREL_DEFERRED(kChm, LONGINT64, chm_retrieve_object,
                 (struct chmFile* h, struct chmUnitInfo* ui, unsigned char* buf, LONGUINT64 addr, LONGINT64 len),
                 (h, ui, buf, addr, len))
COFFREL_DEFERRED(kChm, int, chm_enumerate, (struct chmFile* h, int what, CHM_ENUMERATOR e, void* context),
                 (h, what, e, context))
