#include "archives/widgets/Install.h"

#include "archives/widgets/DownloadCommands.h"

namespace coffrel::archives {
void install()
{
    provideDownloadCommands();
}
}  // namespace coffrel::archives
