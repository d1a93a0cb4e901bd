// Putting one piece of content on screen: a file, content held in memory, a text, picture bytes; links; what
// no viewer takes goes to the desktop's default program, never run as a program.
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <optional>

#include "common/ClsGSType.h"
#include "common/Dialogs.h"
#include "common/FileOps.h"
#include "common/LogFile.h"
#include "common/StoredPath.h"
#include "common/TextCodec.h"
#include "common/clsFilePath.h"
#include "library/OpenEntryRules.h"
#include "ui/ModPublic.h"
#include "ui/MsgBoxes.h"
#include "viewers/CMediaShow.h"
#include "viewers/GifPlayer.h"
#include "viewers/PictureStage.h"
#include "viewers/RtfText.h"
#include "viewers/ContentKinds.h"
#include "viewers/ViewerHooks.h"
#include "viewers/ViewerTempFiles.h"

using namespace coffrel;

namespace {
QString cannotOpen(const QString& path)
{
    return QStringLiteral("文件 ") + path + QStringLiteral("不能打开。");
}

QString noFlashPlayer(const QString& what)
{
    return what + QStringLiteral(" 是 Flash 动画, 本机没有 Flash 播放器, 不能显示。");
}

using coffrel::fileops::kMaxPictureFileBytes;

bool isWebAddress(const QString& s)
{
    const QUrl u(s.trimmed(), QUrl::StrictMode);
    const QString scheme = u.scheme().toLower();
    return u.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
                           scheme == QLatin1String("ftp") || scheme == QLatin1String("mailto"));
}
}  // namespace

void CMediaShow::moveOn(const QString& keep)
{
    if (!m_tempCopy.isEmpty() && m_tempCopy != keep) {
        QFile::remove(m_tempCopy);
        m_tempCopy.clear();
    }
}

QString CMediaShow::writeTempCopy(const QByteArray& bytes, qint64 n, const QString& gs)
{
    moveOn();
    QString path;
    // The rotating names come round after 100: a copy still handed to the desktop keeps its name.
    for (int tries = 0; tries < 100; ++tries) {
        path = files().tmpFileName(gs);
        if (!m_handedOff.contains(path))
            break;
    }
    if (path.isEmpty() || m_handedOff.contains(path))
        return {};
    const QByteArray content = n <= 0 ? QByteArray() : bytes.left(qsizetype(n));
    if (!writePrivateFile(path, content))
        return {};
    m_tempCopy = path;
    return path;
}

void CMediaShow::showInTextPane(const QString& text)
{
    setCtlOff(m_rt1);
    if (!m_rt1)
        return;
    m_rt1->setGeometry(QRect(0, 0, m_rect.width(), m_rect.height()));
    m_rt1->setText(text);
    m_rt1->select(0, 2);
}

bool CMediaShow::showText(const QString& txt)
{
    moveOn();
    showInTextPane(txt);
    if (m_container)
        m_container->raise();
    return m_rt1 != nullptr;
}

bool CMediaShow::showfile(const QString& ftmp, const QString& gsIn, const QString&)
{
    const QString gs = plainFormat(gsIn);
    moveOn(ftmp);
    if (ftmp.isEmpty() || !QFileInfo::exists(ftmp)) {
        setCtlOff(nullptr);
        raiseShowMsg(cannotOpen(ftmp), 0);
        return false;
    }
    // A link may name a FIFO or a device under any extension: no viewer is let open one (a FIFO's open waits
    // for a writer for good). A folder goes on to the desktop's file manager.
    if (const QString kind = fileops::notRegularKind(ftmp); !kind.isEmpty() && !QFileInfo(ftmp).isDir()) {
        setCtlOff(nullptr);
        raiseShowMsg(QStringLiteral("文件 ") + ftmp + QStringLiteral(" 不是普通文件 (") + kind +
                         QStringLiteral("), 不能打开。"),
                     0);
        return false;
    }
    if (coffrel::ContentKind* kind = coffrel::contentKindFor(gs))
        return kind->showFile(*this, ftmp, gs);
    return showFileRoute(ftmp, gs, routeFile(fileKinds(), gs, present()));
}

namespace {
// The optional viewer a route needs; nullopt for routes served by the text pane, the canvas or no viewer.
std::optional<ViewerKind> routeViewer(FileRoute route)
{
    switch (route) {
        case FileRoute::Web:
            return ViewerKind::Web;
        case FileRoute::Media:
            return ViewerKind::Media;
        case FileRoute::Real:
            return ViewerKind::RealMedia;
        case FileRoute::Pdf:
            return ViewerKind::Pdf;
        case FileRoute::Office:
            return ViewerKind::Office;
        default:
            return std::nullopt;
    }
}
}  // namespace

bool CMediaShow::showFileRoute(const QString& ftmp, const QString& gs, FileRoute route)
{
    // The route's viewer is made on its first use; one whose engine will not load is absent from then on, and
    // the file goes where it goes without that viewer.
    if (const std::optional<ViewerKind> k = routeViewer(route); k && !ensureViewer(*k))
        return showFileRoute(ftmp, gs, routeFile(fileKinds(), gs, present()));
    const QRect inner(0, 0, m_rect.width(), m_rect.height());
    switch (route) {
        case FileRoute::Web:
            setCtlOff(m_web.get());
            m_web->setGeometry(inner);
            m_web->navigate(ftmp);
            return true;
        case FileRoute::Text:
            showInTextPane(files().loadTxtFileWithConv(ftmp));
            return m_rt1 != nullptr;
        case FileRoute::Media:
        case FileRoute::Real: {
            if (QFile f(ftmp); f.open(QIODevice::ReadOnly) && isOggFilm(f.read(kOggHeadBytes))) {
                setCtlOff(nullptr);
                return handToDesktop(ftmp, gs, ftmp == m_tempCopy);
            }
            MediaViewer* player = route == FileRoute::Media ? m_wmp.get() : m_rm.get();
            setCtlOff(player);
            player->close();
            player->setGeometry(inner);
            const QString title = !m_shownName.isEmpty() ? m_shownName
                                  : ftmp == m_tempCopy   ? m_tempCopyTitle
                                                         : QString();
            if (player->play(ftmp, title))
                return true;
            raiseShowMsg(cannotOpen(ftmp), 0);
            return false;
        }
        case FileRoute::Pdf:
            setCtlOff(m_pdf.get());
            m_pdf->setGeometry(inner);
            if (m_pdf->loadFile(ftmp))
                return true;
            raiseShowMsg(cannotOpen(ftmp), 0);
            return false;
        case FileRoute::Office:
            stopVoice();
            m_docShow = true;
            setCtlOff(m_doc.get());
            m_doc->setGeometry(inner);
            // A Word document opens at the Word zoom setting; other office documents fit their pages.
            m_doc->setZoomPercent(gs.compare(QLatin1String("doc"), Qt::CaseInsensitive) == 0 ? wordViewPercentage : 0);
            if (!m_doc->open(ftmp, !m_docEditable)) {
                raiseShowMsg(cannotOpen(ftmp), 0);
                return false;
            }
            m_doc->activate();
            return true;
        case FileRoute::RtfText: {
            QByteArray raw;
            files().loadBinFile(ftmp, raw);
            showInTextPane(looksLikeRtf(raw) ? rtfToText(raw) : fromGB(raw));
            return m_rt1 != nullptr;
        }
        case FileRoute::Picture:
            setCtlOff(m_canvas.get());
            return showPicFile(ftmp);
        case FileRoute::Flash:
            setCtlOff(nullptr);
            raiseShowMsg(noFlashPlayer(QStringLiteral("文件 ") + ftmp), 0);
            return false;
        case FileRoute::Desktop:
            setCtlOff(nullptr);
            return handToDesktop(ftmp, gs, ftmp == m_tempCopy);
    }
    return false;
}

bool CMediaShow::handToDesktop(const QString& path, const QString& gs, bool isTempCopy)
{
    QString why;
    if (!mayOpenWithDesktop(path, gs, &why)) {
        raiseShowMsg(QStringLiteral("文件 ") + path + QStringLiteral(" ") + why + QStringLiteral(", 不能打开。"), 0);
        return false;
    }
    // The question names the file as the user knows it: a temporary copy by the title of what it holds.
    QString name = m_shownName;
    if (name.isEmpty() && isTempCopy)
        name = m_tempCopyTitle.trimmed();
    if (name.isEmpty())
        name = QFileInfo(path).fileName();
    if (askMsgBox(QStringLiteral("用桌面默认程序打开 ") + name + QStringLiteral(" ？"), 4 | coffrel::msgEscapeAnswersNo,
                  QStringLiteral("提示信息")) != 6)
        return false;
    if (!viewerHooks().openFile(path)) {
        raiseShowMsg(cannotOpen(path), 0);
        return false;
    }
    if (isTempCopy) {
        // The desktop's program reads the copy in its own time: it stays until this host goes.
        m_handedOff.append(path);
        m_tempCopy.clear();
    }
    return true;
}

bool CMediaShow::openAddressAsked(const QString& address)
{
    if (!isWebAddress(address)) {
        raiseShowMsg(QStringLiteral("网址 ") + address + QStringLiteral(" 不能打开。"), 0);
        return false;
    }
    if (askMsgBox(QStringLiteral("用桌面默认程序打开网址 ") + address + QStringLiteral(" ？"), 4 | coffrel::msgEscapeAnswersNo,
                  QStringLiteral("提示信息")) != 6)
        return false;
    if (viewerHooks().openAddress(address.trimmed()))
        return true;
    raiseShowMsg(QStringLiteral("网址 ") + address + QStringLiteral(" 不能打开。"), 0);
    return false;
}

bool CMediaShow::showData(const QByteArray& b, qint64 n, const QString& gss, const QString& title)
{
    // A stored format may carry blanks or a line break: the temporary copy's name and every check read it plain.
    const QString gs = plainFormat(gss);
    n = std::min<qint64>(n, b.size());
    if (coffrel::ContentKind* kind = coffrel::contentKindFor(gs)) {
        moveOn();
        return kind->showData(*this, b.left(qsizetype(std::max<qint64>(n, 0))), gs, title);
    }
    switch (routeData(fileKinds(), gs)) {
        case DataRoute::Text:
            moveOn();
            showInTextPane(n <= 0 ? QStringLiteral("aaa") : fromGB(b.constData(), qsizetype(n)));
            return m_rt1 != nullptr;
        case DataRoute::Picture:
            moveOn();
            setCtlOff(m_canvas.get());
            return showpic(b.left(qsizetype(std::max<qint64>(n, 0))), gs);
        case DataRoute::Link:
            moveOn();
            return showDataLink(b, n, gs);
        case DataRoute::File:
            break;
    }
    const FileRoute route = routeFile(fileKinds(), gs, present());
    const QByteArray head = b.left(qsizetype(std::clamp<qint64>(n, 0, 16)));
    if (route == FileRoute::Desktop && (isExecutableFormat(gs) || startsLikeProgram(head))) {
        // Programs and scripts are never written out to be started.
        moveOn();
        setCtlOff(nullptr);
        raiseShowMsg(QStringLiteral("格式 ") + gs + QStringLiteral(" 的内容是程序或脚本, 不能打开。"), 0);
        return false;
    }
    if (route == FileRoute::Flash) {
        moveOn();
        setCtlOff(nullptr);
        raiseShowMsg(noFlashPlayer(QStringLiteral("内容")), 0);
        return false;
    }
    const QString path = writeTempCopy(b, n, gs);
    if (path.isEmpty())
        return fail(QStringLiteral("showData出错："), QStringLiteral("临时文件不能写入"));
    m_tempCopyTitle = title;
    return showfile(path, gs, QString());
}

bool CMediaShow::showDataLink(const QByteArray& b, qint64 n, const QString& gs)
{
    QString args;
    QString target = files().getLinkPath(fromGB(b.constData(), qsizetype(std::max<qint64>(n, 0))), args).trimmed();
    if (target.isEmpty())
        return false;
    if (gs == QLatin1String("url") && isWebAddress(target)) {
        setCtlOff(nullptr);
        return openAddressAsked(target);
    }
    target = coffrel::storedPath(target);  // a link entry's target, written by the old system as well
    if (!QFileInfo::exists(target)) {
        setCtlOff(nullptr);
        raiseShowMsg(QStringLiteral("文件 ") + target + QStringLiteral(" 不存在。"), 0);
        return false;
    }
    return execLink(target, args);
}

bool CMediaShow::execLink(const QString& Target, const QString& wpath)
{
    const QString ext = files().getFileExtName(Target);
    if (ext != QLatin1String("url"))
        return showfile(Target, ext, wpath);
    setCtlOff(nullptr);
    QFile f(Target);
    const QString address = QFileInfo(Target).isFile() && f.open(QIODevice::ReadOnly)
                                ? parseInternetShortcut(f.read(64 * 1024))
                                : QString();
    return openAddressAsked(address);
}

bool CMediaShow::showPicFile(const QString& path)
{
    QByteArray bytes;
    if (const qint64 size = QFileInfo(path).size(); size > kMaxPictureFileBytes) {
        raiseShowMsg(QStringLiteral("showPicFile错误：") + QStringLiteral("图片文件 ") + path +
                         QStringLiteral(" 太大 (%1 MB, 最多 %2 MB)").arg(size >> 20).arg(kMaxPictureFileBytes >> 20),
                     0);
        return false;
    }
    if (files().loadBinFile(path, bytes) <= 0) {
        raiseShowMsg(QStringLiteral("showPicFile错误：") + QStringLiteral("文件不能读取 ") + path, 0);
        return false;
    }
    return showpic(bytes, files().getFileExtName(path));
}

bool CMediaShow::showpic(const QByteArray& b, const QString& gsIn)
{
    const QString gs = gsIn.toLower();
    if (m_gif)
        m_gif->stopShow();
    if (!m_stage->init(b, gs)) {
        writeLog(QStringLiteral("cmedia showpic error: ") + QStringLiteral("不能显示的图片数据 (") + gs +
                 QStringLiteral(")"));
        raiseShowMsg(QStringLiteral("图片不能显示。"), 0);
        return false;
    }
    m_stage->refresh(true);
    if (gs == QLatin1String("gif") && m_gif) {
        m_gif->init(canvasModel(), m_stage->stretch(), [this] { return picturePlace(); });
        m_gif->LoadFromData(b);
    }
    return true;
}

bool CMediaShow::showOK(const QString& gsIn) const
{
    // The optional viewers answer by what is offered: they are made when first shown.
    const QString gs = gsIn.toLower();
    if (gs == QLatin1String("pdf"))
        return m_offered.pdf;
    if (gs == QLatin1String("swf"))
        return false;  // no Flash player exists
    const ClsGSType& k = fileKinds();
    if (k.isJpgLiked(gs))
        return bool(m_canvas);
    if (k.isTxtLiked(gs))
        return m_rt1 != nullptr;
    if (k.isWMPLiked(gs))
        return m_offered.media;
    if (k.isHtmLiked(gs))
        return m_offered.web;
    if (k.isRMLiked(gs))
        return m_offered.real;
    if (k.isDocLiked(gs))
        return m_offered.office || (gs == QLatin1String("rtf") && m_rt1);  // RTF: its text without a converter
    return false;
}
