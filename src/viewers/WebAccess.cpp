/*
 * Answers the browser engine's load and navigation requests against the page last set. The mutex
 * guards folder and page together, so a request never sees the one without the other.
 */
#include "viewers/WebAccess.h"

#include <QDir>
#include <QFileInfo>

namespace coffrel {

void WebAccess::setPage(const QString& filePath)
{
    QMutexLocker lock(&m_mutex);
    if (filePath.isEmpty()) {
        m_folder.clear();
        m_page = QUrl();
        return;
    }
    const QFileInfo fi(filePath);
    // The closing slash keeps neighbours out: "/a/b/" does not match "/a/bc/x.png".
    m_folder = QDir::cleanPath(fi.absolutePath()) + QLatin1Char('/');
    m_page = QUrl::fromLocalFile(fi.absoluteFilePath());
}

bool WebAccess::allows(const QUrl& url) const
{
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("data") || url.toString() == QLatin1String("about:blank"))
        return true;
    if (scheme != QLatin1String("file") || !url.host().isEmpty())
        return false;
    QMutexLocker lock(&m_mutex);
    if (m_folder.isEmpty())
        return false;
    // Cleaning resolves ".." first, so "/a/b/../c" is compared as "/a/c".
    const QString p = QDir::cleanPath(url.toLocalFile());
    return p.startsWith(m_folder);
}

bool WebAccess::allowsNavigation(const QUrl& url) const
{
    if (url.toString() == QLatin1String("about:blank"))
        return true;
    QMutexLocker lock(&m_mutex);
    // Without the fragment, jumps to anchors within the page pass.
    return !m_page.isEmpty() && url.adjusted(QUrl::RemoveFragment) == m_page;
}

}  // namespace coffrel
