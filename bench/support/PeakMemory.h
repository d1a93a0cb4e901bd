#pragma once
// The start-up benchmark's programs report their peak resident memory with the word "shown".
#include <QFile>
#include <cstdio>

namespace benchsupport {

// The process's peak resident memory so far, in KB (VmHWM).
inline long peakResidentKB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

inline void sayShown()
{
    std::printf("shown %ld\n", peakResidentKB());
    std::fflush(stdout);
}

}  // namespace benchsupport
