/*
 * Creates files and folders with owner-only rights from the moment they exist, so no later change
 * of mode is needed. Failure comes back as false or an empty string.
 */
#include "viewers/ViewerTempFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <cerrno>

#include "common/clsFilePath.h"

namespace coffrel {

bool writePrivateFile(const QString& path, const QByteArray& bytes)
{
    if (path.isEmpty())
        return false;
    const QByteArray native = QFile::encodeName(path);
    ::unlink(native.constData());
    // O_EXCL makes the open fail if the name is taken again after the unlink, rather than write
    // into what is there.
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    qsizetype done = 0;
    bool ok = true;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        // A write may take only part of the bytes; the loop goes on from there.
        done += n;
    }
    if (::close(fd) != 0)
        ok = false;
    if (!ok)
        ::unlink(native.constData());
    return ok;
}

QString makePrivateFolder(const QString& prefix)
{
    if (tmpFolder.isEmpty() && coffrel::filePath())
        coffrel::filePath()->createTmpFilePath();
    if (tmpFolder.isEmpty())
        return {};
    // mkdtemp replaces the X characters in this buffer, so the name is read back from it.
    QByteArray templ = QFile::encodeName(tmpFolder + prefix + QStringLiteral("-XXXXXX"));
    if (!::mkdtemp(templ.data()))
        return {};
    return QFile::decodeName(templ) + QLatin1Char('/');
}

}  // namespace coffrel
