#include "batch/ChmUnpack.h"

#include <chm_lib.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "batch/BatchNames.h"

namespace coffrel::batch {

namespace {
struct Walk {
    chmFile* chm = nullptr;
    QString out;  // with a trailing "/"
    qint32 written = 0;
    qint32 kept = 0;
    bool failed = false;
};

int writeObject(chmFile* h, chmUnitInfo* ui, void* context)
{
    auto* w = static_cast<Walk*>(context);
    const QString rel = helpObjectPath(QString::fromUtf8(ui->path));
    if (rel.isEmpty() || rel.endsWith(QLatin1Char('/')))
        return CHM_ENUMERATOR_CONTINUE;
    const QString target = w->out + rel;
    if (!QDir().mkpath(QFileInfo(target).absolutePath())) {
        w->failed = true;
        return CHM_ENUMERATOR_CONTINUE;
    }
    QFile f(target);
    // NewOnly: a file already there is never replaced.
    if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        ++w->kept;
        return CHM_ENUMERATOR_CONTINUE;
    }
    QByteArray buf(64 * 1024, Qt::Uninitialized);
    LONGUINT64 at = 0;
    while (at < ui->length) {
        const LONGINT64 want = LONGINT64(qMin<LONGUINT64>(LONGUINT64(buf.size()), ui->length - at));
        const LONGINT64 got =
            chm_retrieve_object(h, ui, reinterpret_cast<unsigned char*>(buf.data()), at, want);
        if (got <= 0) {
            w->failed = true;
            break;
        }
        f.write(buf.constData(), got);
        at += LONGUINT64(got);
    }
    ++w->written;
    return CHM_ENUMERATOR_CONTINUE;
}
}  // namespace

QString helpOutputFolder(const QString& helpFile, const QString& resultFolder)
{
    const FileNameParts p = splitFileName(helpFile);
    QString root = resultFolder.trimmed();
    root.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (root.size() > 1 && root.endsWith(QLatin1Char('/')))
        root.chop(1);
    if (root.isEmpty())
        root = p.folder.left(p.folder.size() - 1);
    return root + QLatin1Char('/') + p.title;
}

QString helpObjectPath(const QString& objectPath)
{
    QString p = objectPath;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (p.startsWith(QLatin1Char('/')))
        p.remove(0, 1);
    if (p.isEmpty() || p.startsWith(QLatin1Char('#')) || p.startsWith(QLatin1Char('$')) || p.contains(QStringLiteral("::")))
        return {};
    for (const QString& part : p.split(QLatin1Char('/'))) {
        if (part == QLatin1String("..") || part == QLatin1String("."))
            return {};
    }
    return p;
}

bool unpackHelpFile(const QString& helpFile, const QString& resultFolder, QString* why)
{
    if (!QFileInfo(helpFile).isFile()) {
        if (why)
            *why = helpFile + QStringLiteral(" 不存在。");
        return false;
    }
    Walk w;
    w.chm = chm_open(QFile::encodeName(helpFile).constData());
    if (!w.chm) {
        if (why)
            *why = QStringLiteral("无法读取帮助文件 ") + helpFile;
        return false;
    }
    const QString out = helpOutputFolder(helpFile, resultFolder);
    if (!QDir().mkpath(out)) {
        chm_close(w.chm);
        if (why)
            *why = QStringLiteral("无法建立目录 ") + out;
        return false;
    }
    w.out = out + QLatin1Char('/');
    chm_enumerate(w.chm, CHM_ENUMERATE_NORMAL | CHM_ENUMERATE_FILES, writeObject, &w);
    chm_close(w.chm);
    if (why && w.kept > 0)
        *why = QString::number(w.kept) + QStringLiteral(" 个同名文件已存在，保留原文件。");
    return !w.failed;
}

}  // namespace coffrel::batch
