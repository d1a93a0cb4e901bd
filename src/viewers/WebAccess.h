#pragma once
// What a stored web page may load: the page itself and what lies in its own folder (its pictures and style
// sheets), inline data and the blank page. Everything else, above all the network, is refused.
#include <QMutex>
#include <QString>
#include <QUrl>

namespace coffrel {

class WebAccess {
public:
    // The page shown now: a local file, or empty for the blank page.
    void setPage(const QString& filePath);
    bool allows(const QUrl& url) const;
    // Whether a navigation of the page to url may happen (only to the page set, or to the blank page).
    bool allowsNavigation(const QUrl& url) const;

private:
    mutable QMutex m_mutex;  // the browser engine asks from its own thread
    QString m_folder;        // the page's folder, with a trailing "/"
    QUrl m_page;
};

}  // namespace coffrel
