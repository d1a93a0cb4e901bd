#pragma once
// Receives the addresses the program hands to the desktop, so tests open nothing.
#include <QList>
#include <QObject>
#include <QUrl>

class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl& u) { urls.append(u); }
};
