/*
 * Brings viewers to the front and sends the selected library entry to other windows, to the
 * desktop's programs and back. The entry comes from the LibraryPane (book, selected id, tree), and
 * whatever touches widgets or the desktop goes through the ViewerDesk, so the code here mostly
 * decides by kind and order. Entries leave as temporary files. For Office documents the way back
 * starts in entryShown, which ties a handed-off copy to its entry; documentChanged then collects
 * the reported writes and the timer ends in saveDocumentBack.
 */
#include "workspace/ViewerSwitch.h"

#include <QFileInfo>
#include <QImage>

#include "common/AppGlobals.h"
#include "common/ClsGSType.h"
#include "common/PictureReader.h"
#include "library/TreeControls.h"
#include "library/ctreebook.h"
#include "workspace/CommandTable.h"
#include "workspace/LibraryPane.h"
#include "workspace/LibraryPaneParts.h"

namespace coffrel::workspace {

namespace {
// Falls back to a default-built ClsGSType while gsType() gives null. The fallback is static, so
// the returned reference stays valid after the call.
const ClsGSType& kinds()
{
    static const ClsGSType fallback;
    const ClsGSType* k = coffrel::gsType();
    return k ? *k : fallback;
}

// Walks forward from the parent's first child and keeps the node passed last: among a, b, c the
// call for c passes a, then b, and returns b. A first child and a node without a parent both give
// an empty key.
QString previousSibling(const ITreeView& t, const QString& key)
{
    const QString parent = t.parentKey(key);
    if (parent.isEmpty())
        return {};
    QString prev;
    for (QString c = t.firstChild(parent); !c.isEmpty() && c != key; c = t.nextSibling(c))
        prev = c;
    return prev;
}

QString lastChild(const ITreeView& t, const QString& key)
{
    QString last;
    for (QString c = t.firstChild(key); !c.isEmpty(); c = t.nextSibling(c))
        last = c;
    return last;
}

int childCount(const ITreeView& t, const QString& key)
{
    int n = 0;
    for (QString c = t.firstChild(key); !c.isEmpty(); c = t.nextSibling(c))
        ++n;
    return n;
}

// Where the desktop wallpaper is kept: the desktop reads the file after this run, so it is not a
// temporary one.
QString wallpaperFile()
{
    // The name is fixed, so each new wallpaper overwrites the one before.
    return appFolder + QStringLiteral("desktop-wallpaper.bmp");
}
}  // namespace

ViewerSwitch::ViewerSwitch(LibraryPane& library, ViewerDesk& desk) : m_library(library), m_desk(desk)
{
    // A program writes its file in several steps: the save-back waits until it has been quiet a moment.
    m_saveTimer.setSingleShot(true);
    m_saveTimer.setInterval(800);
    QObject::connect(&m_saveTimer, &QTimer::timeout, [this] {
        // The set is emptied before the loop, so a change reported while a save runs goes into a
        // fresh set and does not disturb this iteration.
        const QSet<QString> paths = std::exchange(m_pendingSaves, {});
        for (const QString& p : paths)
            saveDocumentBack(p);
    });
}

// entryShown switched the watch on for each path in m_documents, and it is switched off here, so
// the desk has to outlive this object.
ViewerSwitch::~ViewerSwitch()
{
    for (auto it = m_documents.cbegin(); it != m_documents.cend(); ++it)
        m_desk.watchFile(it.key(), false);
}

void ViewerSwitch::msg(const QString& text)
{
    m_library.window().showMsg(text, 1);
}

// Empty without a book or a selection. Lower case, because callers compare it with lower-case
// literals.
QString ViewerSwitch::selectedGs() const
{
    ctreebook* b = m_library.book();
    const qint32 id = m_library.selectedId();
    return b && id > 0 ? b->gsByid(id).toLower() : QString();
}

// ---- Viewer switching -------------------------------------------------------------------------------------

void ViewerSwitch::showViewerControl(const QString& name)
{
    // All viewers are hidden first, so a missing one leaves none showing beside the message. The
    // container is raised in both cases.
    m_desk.showViewer(QString());
    if (!m_desk.hasViewer(name))
        msg(name + QStringLiteral(" Is Not Available."));
    else
        m_desk.showViewer(name);
    m_desk.raiseContainer();
}

void ViewerSwitch::showOfficeFrame()
{
    m_desk.showViewer(QString());
    const QString name = QStringLiteral("dso1");
    if (!m_desk.hasViewer(name)) {
        msg(QStringLiteral("Office Control Is Not Available."));
    } else {
        m_desk.showViewer(name);
        m_desk.activateOffice();
    }
    m_desk.raiseContainer();
}

void ViewerSwitch::showSearchList()
{
    m_desk.showViewer(QString());
    m_library.window().hidePanes();
    m_library.window().showSearchList();
}

// ---- The selected entry elsewhere -------------------------------------------------------------------------

void ViewerSwitch::viewFullWindow()
{
    ctreebook* b = m_library.book();
    const qint32 id = m_library.selectedId();
    if (!b || id <= 0)
        return;
    const QString gs = b->gsByid(id).toLower();
    const ClsGSType& k = kinds();
    // Media is tested before the kind, because its file comes from restoreAMedia and not from the
    // entry's stored content.
    if (b->bookISAMedia(id)) {
        const QString path = b->restoreAMedia(id, false);
        if (!path.isEmpty())
            showInMediaWindow(path, gs);
    } else if (k.isJpgLiked(gs)) {
        // The picture window is an optional callback; until setPictureWindow has given one, the
        // command reports its failure text.
        if (m_pictureWindow)
            m_pictureWindow();
        else
            msg(CommandTable::failCommand(QStringLiteral("图片全屏浏览")));
    } else if (gs == QLatin1String("txt") || k.isTxtLiked(gs)) {
        openClassicReader(id);
    } else if (gs == QLatin1String("swf") || gs == QLatin1String("pdf") || k.isHtmLiked(gs) || k.isWMPLiked(gs) ||
               k.isDocLiked(gs) || k.isRMLiked(gs) || k.isLinked(gs)) {
        const QString path = entryToTempFile(id);
        if (!path.isEmpty())
            showInMediaWindow(path, gs);
    } else {
        msg(QStringLiteral("本类型文档不能全屏浏览。"));
    }
}

// Returns an empty path when the entry has no content or the file could not be written, so callers
// need to test only the path.
QString ViewerSwitch::entryToTempFile(qint32 id)
{
    ctreebook* b = m_library.book();
    if (!b || id <= 0)
        return {};
    QByteArray content;
    if (b->getNR(id, content) <= 0 || content.isEmpty())
        return {};
    const QString path = files().tmpFileName(b->gsByid(id).toLower(), b->BTByID(id));
    if (path.isEmpty() || files().saveBinFile(path, content) <= 0)
        return {};
    return path;
}

void ViewerSwitch::showInMediaWindow(const QString& fileName, const QString& gs)
{
    // The kind is checked before the voice is stopped, so a refused document does not interrupt
    // the reading.
    if (gs.isEmpty() || !m_desk.canShowKind(gs)) {
        msg(QStringLiteral("本类型文档不能全屏浏览。"));
        return;
    }
    m_library.window().stopVoice();
    m_desk.openMediaWindow(fileName, gs);
}

void ViewerSwitch::openClassicReader(qint32 id)
{
    if (id == 0)
        return;
    // The callback may run after this method has returned, so it captures the pane and not this
    // object; the pane must still exist when the reader closes.
    LibraryPane* pane = &m_library;
    m_desk.openClassicReader(m_library.book(), id, m_desk.textSelStart(), [pane](qint32 at, qint32 selstart) {
        // An id of 0 leaves the selection in the main window as it is. Otherwise the entry is
        // shown first, since the caret position applies to its text.
        if (at == 0)
            return;
        pane->gotoBookID(at, true, true);
        pane->window().selectInTextPane(selstart, 3);
    });
}

void ViewerSwitch::openWithSystem()
{
    ctreebook* b = m_library.book();
    const qint32 id = m_library.selectedId();
    if (!b || id <= 0)
        return;
    if (b->bookISAMedia(id)) {
        if (!b->restoreAMedia(id, false).isEmpty())
            b->showShell(id, false, 0);
        return;
    }
    QByteArray content;
    QString gs;
    bool readed = false;
    QDateTime dt;
    qint32 pid = 0, crc = 0;
    // Content and kind are read in one call, and only -1 stops here.
    if (b->getNRfull(id, content, gs, readed, dt, pid, crc) == -1)
        return;
    const QString path = files().tmpFileName(gs.toLower(), b->BTByID(id));
    // Only a negative result counts as a failure, while entryToTempFile also stops at 0.
    if (path.isEmpty() || files().saveBinFile(path, content) < 0)
        return;
    m_desk.openWithDesktop(path);
}

void ViewerSwitch::gotoAndShowBookID(qint32 id)
{
    m_library.gotoBookID(id, true, true);
}

void ViewerSwitch::setPictureAsWallpaper()
{
    ctreebook* b = m_library.book();
    const qint32 id = m_library.selectedId();
    if (!b || id <= 0 || !kinds().isJpgLiked(selectedGs())) {
        msg(QStringLiteral("目前所选不是图片，不能设为桌面墙纸。"));
        return;
    }
    QByteArray content;
    b->getNR(id, content);
    QString refused;
    const QImage picture = readPicture(content, &refused);
    // An unreadable picture ends here, with the reader's own reason when it gave one and a general
    // text otherwise.
    if (picture.isNull()) {
        msg(QStringLiteral("设为桌面墙纸出错: ") + (refused.isEmpty() ? QStringLiteral("图片不能读出") : refused));
        return;
    }
    const QString file = wallpaperFile();
    // RGB32 has no alpha channel, so the bitmap is written opaque.
    if (!picture.convertToFormat(QImage::Format_RGB32).save(file, "BMP")) {
        msg(QStringLiteral("设为桌面墙纸出错: ") + file + QStringLiteral(" 不能写入"));
        return;
    }
    QString why;
    if (!m_desk.setDesktopWallpaper(file, why))
        msg(QStringLiteral("设为桌面墙纸出错: ") + why);
}

// ---- The wheel --------------------------------------------------------------------------------------------

int ViewerSwitch::expandCategoryNode(const QString& key)
{
    ITreeView& t = m_library.tree();
    // Entry nodes ("nr") and keys without an id are no categories and count as nothing done.
    if (key.isEmpty() || idFromKey(key) == 0 || t.nodeTag(key) == QLatin1String("nr"))
        return 0;
    // A category that already has children is only expanded; fillCategory is not asked again.
    if (!t.firstChild(key).isEmpty()) {
        t.setNodeExpanded(key, true);
        return childCount(t, key);
    }
    // Filled behind the category's password; a refusal is reported by the pane.
    if (!m_library.fillCategory(key))
        return 0;
    if (!t.firstChild(key).isEmpty())
        t.setNodeExpanded(key, true);
    // A category that was filled but holds nothing gives 0 as well, so the wheel stops on the
    // category itself.
    return childCount(t, key);
}

void ViewerSwitch::mousewhell(int wz, int)
{
    if (!m_desk.canvasVisible())
        return;
    ITreeView& t = m_library.tree();
    const QString key = t.selectedKey();
    if (key.isEmpty())
        return;
    // Read before the selection moves, because selectedGs follows the selection.
    const QString gsBefore = selectedGs();
    // Only a negative wz goes down. A wz of 0 looks at the previous sibling too, but does not
    // leave the category when there is none.
    QString next = wz < 0 ? t.nextSibling(key) : previousSibling(t, key);
    if (next.isEmpty()) {
        const QString parent = t.parentKey(key);
        if (parent.isEmpty())
            return;
        if (wz < 0) {
            // The node after the parent on its level (or the parent itself), the parent collapsed.
            const QString after = t.nextSibling(parent);
            const QString target = after.isEmpty() ? parent : after;
            // Wheeling down from the last entry of category A collapses A, selects the next
            // category B and goes to B's first child. If B stays empty or its password is refused,
            // B itself remains selected.
            t.setNodeExpanded(parent, false);
            t.setSelectedKey(target);
            t.ensureNodeVisible(target);
            next = target;
            if (expandCategoryNode(target) > 0)
                next = t.firstChild(target);
        } else if (wz > 0) {
            // Going up enters the category before the parent at its last child. When the parent is
            // the first on its level, the selection stays where it was.
            const QString before = previousSibling(t, parent);
            if (before.isEmpty())
                return;
            next = before;
            if (expandCategoryNode(before) > 0)
                next = lastChild(t, before);
        }
    }
    if (next.isEmpty())
        return;
    t.setSelectedKey(next);
    t.ensureNodeVisible(next);
    // The kind of the entry just left decides, not that of the one reached: only coming from a
    // picture is the new entry shown at once.
    if (kinds().isJpgLiked(gsBefore)) {
        m_library.showSelectedEntry();
        m_desk.focusCanvas();
    }
}

// ---- Office documents edited outside ----------------------------------------------------------------------

void ViewerSwitch::entryShown(qint32 id)
{
    ctreebook* b = m_library.book();
    // The list holds every copy handed off so far, so m_knownCopies picks out the new ones.
    const QStringList copies = m_desk.handedOffCopies();
    for (const QString& path : copies) {
        if (m_knownCopies.contains(path))
            continue;
        // Marked before the checks below, so a copy skipped now is never tied to an entry shown
        // later.
        m_knownCopies.insert(path);
        // Only Office documents are written back: they are the kind a desktop program edits in place.
        if (!b || id <= 0 || !kinds().isDocLiked(QFileInfo(path).suffix().toLower()))
            continue;
        // The parent id and library are recorded now, because both the selection and the open
        // library may have changed by the time the document is saved.
        m_documents.insert(path, {id, b->pidByID(id), m_library.libraryPath()});
        m_desk.watchFile(path, true);
    }
}

void ViewerSwitch::documentChanged(const QString& path)
{
    if (!m_documents.contains(path))
        return;
    m_pendingSaves.insert(path);
    // Starting again restarts the wait: writes at 0 and 500 ms lead to one save at about 1300 ms.
    m_saveTimer.start();
}

bool ViewerSwitch::saveDocumentBack(const QString& path)
{
    ctreebook* b = m_library.book();
    // An unknown path yields a default Opened with id 0, which returns false below without a
    // message.
    const Opened opened = m_documents.value(path);
    if (!b || opened.id <= 0 || !QFileInfo(path).isFile())
        return false;
    if (opened.library != m_library.libraryPath()) {
        // Another library is open now: its entry of that id is not the document's.
        msg(QStringLiteral("文档保存失败。"));
        return false;
    }
    // The entry the document was opened from, whatever is selected now.
    const bool ok = b->updateFile(opened.id, opened.pid, path, QString(), true, false) != 0;
    msg(ok ? QStringLiteral("文档保存成功。") : QStringLiteral("文档保存失败。"));
    return ok;
}

}  // namespace coffrel::workspace
