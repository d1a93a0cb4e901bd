#include "archives/widgets/Install.h"

namespace coffrel::archives {
void install()
{
}
}  // namespace coffrel::archives
