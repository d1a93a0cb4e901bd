#include "batch/TextSplitter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cmath>

#include "batch/BatchItems.h"
#include "common/FileOps.h"
#include "common/clsFilePath.h"

namespace coffrel::batch {

QList<QByteArray> cutPieces(const QByteArray& bytes, qint64 limit)
{
    QList<QByteArray> pieces;
    const qint64 len = bytes.size();
    qint64 start = 0;
    if (limit <= 0)
        limit = len > 0 ? len : 1;
    while (start < len) {
        if (start + limit > len) {
            pieces << bytes.mid(start);
            break;
        }
        qint64 cut = -1;
        for (qint64 i = start + limit - 1; i >= start; --i) {
            const char c = bytes[i];
            if (c == '\r' || c == '\n') {
                cut = i;
                break;
            }
        }
        if (cut <= start) {
            pieces << bytes.mid(start);
            break;
        }
        pieces << bytes.mid(start, cut - start);
        start = cut + 1;
    }
    return pieces;
}

QString pieceName(const QString& folder, const QString& title, qint32 number, const QString& ext)
{
    QString f = folder;
    if (!f.endsWith(QLatin1Char('/')))
        f += QLatin1Char('/');
    return f + title + QLatin1Char('_') + QStringLiteral("%1").arg(number, 3, 10, QLatin1Char('0')) +
           (ext.isEmpty() ? QString() : QLatin1Char('.') + ext);
}

QStringList TextSplitter::splitTextFile(const QString& path)
{
    say(QStringLiteral("分解文件  ...... ") + path);
    clsFilePath& fp = fileUtility();
    const qint32 pieceK = m_settings.pieceK < 50 ? 500 : m_settings.pieceK;
    const QString title = fp.getFileTitleName(path).trimmed();
    const QString ext = fp.getFileExtName(path).toLower();
    QString out = QFileInfo(path).absolutePath();
    if (m_settings.ownFolders) {
        out += QLatin1Char('/') + title;
        if (!QDir().mkpath(out))
            return {};
    }
    QByteArray b;
    if (!coffrel::fileops::readRegularFile(path, b) || b.isEmpty())
        return {};  // unreadable or empty: no piece, and the file stays
    if (b.left(800).contains(QByteArray("\xFF\xFE", 2)) && fp.binIsUnicode(b))
        fp.unicode2ANSI(b);
    else if (fp.binIsUTF8(b))
        fp.UTF82ANSI(b);
    const QList<QByteArray> pieces = cutPieces(b, qint64(pieceK) * 1024);
    QStringList written;
    for (qint32 i = 0; i < pieces.size(); ++i) {
        const QString name = pieceName(out, title, i + 1, ext);
        say(QStringLiteral("分解文件  ...... ") + name);
        if (!coffrel::fileops::writeAtomic(name, pieces[i] + QByteArray("\r\n")))
            return written;  // the pieces so far stay; the source is kept
        written << name;
    }
    if (m_settings.deleteAfter && written.size() == pieces.size() && !written.isEmpty())
        fp.delFile(path, false);
    return written;
}

QStringList TextSplitter::filesToSplit(const QString& folder) const
{
    const qint32 threshold = m_settings.thresholdK < 50 ? 50 : m_settings.thresholdK;
    QStringList out;
    for (const QString& f : filesOf(folder, QStringLiteral("txt"), m_settings.withSubs)) {
        const double k = std::nearbyint(double(QFileInfo(f).size()) / 1024.0);
        if (k > threshold)
            out << f;
    }
    return out;
}

qint32 TextSplitter::splitFolder(const QString& folder)
{
    qint32 n = 0;
    for (const QString& f : filesToSplit(folder)) {
        say(QStringLiteral("处理文件 ... ") + f);
        if (!splitTextFile(f).isEmpty())
            ++n;
        if (keepGoing && !keepGoing())
            break;
    }
    return n;
}

}  // namespace coffrel::batch
