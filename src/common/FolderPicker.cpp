/*
 * Asks the user for a folder through the program's dialog service and shortens paths for display.
 * The picker object hands itself to the request as the receiver of dialog events. While the
 * request runs, the dialog reports its opening, selection changes and failed validations back to
 * it, and these are passed on to optional handlers. SetFolder and SetStatus work only in that
 * time, because the view pointer they need is set when the dialog opens and dropped when the
 * request returns.
 */
#include "common/FolderPicker.h"

#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QStandardPaths>
#include <cmath>

#include "common/AppGlobals.h"
#include "common/Dialogs.h"
#include "common/Fail.h"

// Translates a folder number to a Qt standard location. The result is empty for a number not
// listed here and for a location whose folder does not exist, so a path that comes back named a
// folder when it was checked.
QString cBrowseForFolder::SpecialFolderLocation(int eFolder) const
{
    QStandardPaths::StandardLocation loc;
    switch (eFolder) {
        case 0x00:
        case 0x10:
            loc = QStandardPaths::DesktopLocation;
            break;
        case 0x05:
            loc = QStandardPaths::DocumentsLocation;
            break;
        case 0x0d:
            loc = QStandardPaths::MusicLocation;
            break;
        case 0x0e:
            loc = QStandardPaths::MoviesLocation;
            break;
        case 0x14:
            loc = QStandardPaths::FontsLocation;
            break;
        case 0x1a:
        case 0x1c:
            loc = QStandardPaths::GenericDataLocation;
            break;
        case 0x20:
            loc = QStandardPaths::GenericCacheLocation;
            break;
        case 0x27:
            loc = QStandardPaths::PicturesLocation;
            break;
        case 0x28:
            loc = QStandardPaths::HomeLocation;
            break;
        default:
            return {};
    }
    const QString p = QStandardPaths::writableLocation(loc);
    return QFileInfo(p).isDir() ? p : QString();
}

// Each switch adds its own bits. m_editBox, m_statusText, m_validate and m_newUI together give
// 0x74, and m_fsOnly adds 0x9 to make 0x7d.
int cBrowseForFolder::flags() const
{
    int f = 0;
    if (m_editBox)
        f |= 0x10;
    if (m_statusText)
        f |= 0x4;
    if (m_fsOnly)
        f |= 0x1 | 0x8;
    if (m_validate)
        f |= 0x20;
    if (m_newUI)
        f |= 0x40;
    return f;
}

QString cBrowseForFolder::BrowseForFolder()
{
    auto full = [](QString& d) {
        // An empty path must stay empty to mean "not set"; absoluteFilePath would turn it into the
        // current folder.
        if (d.isEmpty())
            return;
        // replace changes the string it is called on, hence the copy. With /data as the current
        // folder, "photos\new" becomes "/data/photos/new".
        d = QDir::cleanPath(QDir().absoluteFilePath(QString(d).replace(QLatin1Char('\\'), QLatin1Char('/'))));
    };
    full(m_rootDir);
    full(m_initialDir);
    QString start = m_initialDir;
    // The initial folder is used when it exists, then the root folder, and otherwise the start is
    // left empty.
    if (start.isEmpty() || !QFileInfo(start).isDir())
        start = QFileInfo(m_rootDir).isDir() ? m_rootDir : QString();
    coffrel::DialogRequest r;
    r.kind = coffrel::DialogKind::Folder;
    r.title = m_title;
    r.dir = start;
    r.folderFlags = flags();
    r.folderEvents = this;
    // Set before the request because the events arrive while it runs. Both members are cleared
    // after it, so a late SetFolder or SetStatus is refused and does not reach a view that is
    // gone.
    m_shown = true;
    QString chosen = coffrel::Dialogs::request(r).toString();
    m_shown = false;
    m_view = nullptr;
    // Keeps the text before the first NUL character. cleanPath in the next step drops a closing
    // "/", so that "/a/b/" gives the display name "b" and not an empty one.
    chosen = chosen.section(QChar(0), 0, 0);
    m_displayName = chosen.isEmpty() ? QString() : QFileInfo(QDir::cleanPath(chosen)).fileName();
    return chosen;
}

bool cBrowseForFolder::notShown(const char* op) const
{
    // Both are needed: m_shown is already true while the dialog is being made, but there is no
    // view until dialogOpened. True means that the caller must stop, and the failure has been
    // logged.
    if (m_shown && m_view)
        return false;
    coffrel::logFailure(appTitle + QStringLiteral(".cBrowseForFolder.") + QLatin1String(op),
                        QStringLiteral("26002 Operation invalid unless dialog is displayed."));
    return true;
}

bool cBrowseForFolder::SetFolder(const QString& spath)
{
    if (notShown("SetFolder"))
        return false;
    QString full = spath;
    if (!full.isEmpty())
        full = QDir::cleanPath(QDir().absoluteFilePath(full.replace(QLatin1Char('\\'), QLatin1Char('/'))));
    // The true that follows says that the request reached the dialog, not that the folder was
    // found.
    m_view->selectFolder(full);
    return true;
}

bool cBrowseForFolder::SetStatus(const QString& sText)
{
    if (notShown("SetStatus"))
        return false;
    m_view->setStatus(sText);
    return true;
}

void cBrowseForFolder::dialogOpened(coffrel::FolderDialogView* view)
{
    // Stored before the handler runs, so that Initialized may already call SetFolder and
    // SetStatus.
    m_view = view;
    if (Initialized)
        Initialized();
}

bool cBrowseForFolder::selectionChanged(const QString& path)
{
    // Without a handler the selection is accepted. In validationFailed the default is the
    // opposite, false.
    bool allow = true;
    if (SelectionChanged)
        SelectionChanged(path, allow);
    return allow;
}

bool cBrowseForFolder::validationFailed(const QString& text)
{
    bool keep = false;
    if (ValidationFailed)
        ValidationFailed(text, keep);
    return keep;
}

QString selectFolder(qintptr owner, const QString& title, const QString& startFolder)
{
    cBrowseForFolder b;
    b.setHwndOwner(owner);
    b.setInitialDir(startFolder);
    b.setTitle(title);
    b.setValidateEditBox(true);
    b.setStatusText(true);
    b.setEditBox(true);
    b.setUseNewUI(true);
    return b.BrowseForFolder().trimmed();
}

QString compactPath(const QString& path, qint32 widthTwips, const QFont* font)
{
    // Font metrics need a running GUI application, so without one the result is empty.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return {};
    QScreen* screen = QGuiApplication::primaryScreen();
    const double dpi = screen ? screen->logicalDotsPerInchX() : 96.0;
    // There are 1440 twips to an inch, so 96 dpi gives 15 twips to a pixel. A width of 3001 then
    // makes (3001 - 1) / 15 = 200 pixels.
    const double twipsPerPixel = dpi > 0 ? 1440.0 / dpi : 15.0;
    const int px = int(std::nearbyint((widthTwips - 1) / twipsPerPixel));
    QFont f;
    if (font) {
        f = *font;
    } else {
        f = QFont(QStringLiteral("微软雅黑"));
        f.setPointSizeF(10.5);
    }
    const QFontMetrics fm(f);
    if (fm.horizontalAdvance(path) <= px)
        return path;
    const QString dots = QStringLiteral("...");
    // Keep the last name with its separator and cut the folder part from its end.
    qsizetype sep = qMax(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    // A path ending in a separator would leave a tail of just that character, so the search goes
    // one separator back: "/a/b/" gives the tail "/b/".
    if (sep == path.size() - 1)
        sep = qMax(path.lastIndexOf(QLatin1Char('/'), sep - 1), path.lastIndexOf(QLatin1Char('\\'), sep - 1));
    const QString tail = sep >= 0 ? path.mid(sep) : path;
    const QString head = sep >= 0 ? path.left(sep) : QString();
    if (sep >= 0 && fm.horizontalAdvance(dots + tail) <= px) {
        // Binary search where lo is a length known to fit; 0 was tested by the condition above.
        // mid is rounded up because with lo = 0 and hi = 1 rounding down would give 0 again and
        // the loop would not end.
        qsizetype lo = 0, hi = head.size();
        while (lo < hi) {  // longest prefix that still fits
            const qsizetype mid = (lo + hi + 1) / 2;
            if (fm.horizontalAdvance(head.left(mid) + dots + tail) <= px)
                lo = mid;
            else
                hi = mid - 1;
        }
        return head.left(lo) + dots + tail;
    }
    // Not even the last name fits: shorten it from its end.
    const QString name = sep >= 0 ? tail.mid(1) : tail;
    // The same search on the name alone. When not even one character fits beside the dots, lo
    // stays 0 and the result is "..." by itself.
    qsizetype lo = 0, hi = name.size();
    while (lo < hi) {
        const qsizetype mid = (lo + hi + 1) / 2;
        if (fm.horizontalAdvance(name.left(mid) + dots) <= px)
            lo = mid;
        else
            hi = mid - 1;
    }
    return name.left(lo) + dots;
}
