// Feeds arbitrary bytes to the readers of shortcut files and icon files: Windows shortcuts, Internet
// shortcuts and the icon file directory.
#include <QByteArray>

#include "common/FileIcons.h"
#include "common/clsFilePathShell.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    coffrel::WindowsShortcut sc;
    coffrel::parseWindowsShortcut(bytes, sc);
    coffrel::parseInternetShortcut(bytes);
    cIconData ic;
    if (ic.LoadFromData(bytes)) {
        for (int i = 0; i < ic.count() && i < 8; ++i) {
            ic.Data(i);
            ic.width(i);
            ic.Length(i);
        }
        ic.image(0);
    }
    return 0;
}
