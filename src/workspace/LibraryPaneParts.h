#pragma once
// What the library pane's source files share (not for other code).
#include "common/clsFilePath.h"
#include "workspace/LibraryPane.h"

namespace coffrel::workspace {

// The process-wide file utility object, or a private one before start-up made it.
clsFilePath& files();

// The hourglass for the length of a command, restored on every way out.
struct LibraryPane::Busy {
    explicit Busy(LibraryPane& p) : pane(p)
    {
        if (pane.m_busy++ == 0)
            pane.m_window.setBusy(true);
    }
    ~Busy()
    {
        if (--pane.m_busy == 0)
            pane.m_window.setBusy(false);
    }
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;
    LibraryPane& pane;
};

// Node tags of the library tree.
inline const QString tagEntry = QStringLiteral("nr");
inline const QString tagCategory = QStringLiteral("lx");
inline const QString tagRoot = QStringLiteral("zlx");

}  // namespace coffrel::workspace
