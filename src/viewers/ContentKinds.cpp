/*
 * Asks the registered kinds in the order providedAll lists them; the first match wins.
 */
#include "viewers/ContentKinds.h"

#include "common/Provided.h"

namespace coffrel {

ContentKind* contentKindFor(const QString& gs)
{
    for (ContentKind* k : providedAll<ContentKind>())
        if (k->handles(gs))
            return k;
    return nullptr;
}

}  // namespace coffrel
