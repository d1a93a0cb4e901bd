/*
 * Keeps one WorkspaceHooks object, built on first use, for all callers.
 */
#include "workspace/WorkspaceHooks.h"

namespace coffrel::workspace {

WorkspaceHooks& workspaceHooks()
{
    static WorkspaceHooks hooks;
    return hooks;
}

}  // namespace coffrel::workspace
