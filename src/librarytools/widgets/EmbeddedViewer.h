#pragma once
// A viewer host filling one area of a window (the annotation editor's file note, the duplicate finder's two
// previews): made on the area and kept to its size, its picture canvas drawn when it asks, office documents
// read-only. Content given before the area has a size is shown once it has one.
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class CMediaShow;
class QTextEdit;
class QWidget;

namespace coffrel {
class ViewerFactory;
}

namespace coffrel::librarytools {

class EmbeddedViewer : public QObject {
public:
    // Without a factory the real viewers are made.
    explicit EmbeddedViewer(QWidget* area, ViewerFactory* factory = nullptr);
    ~EmbeddedViewer() override;

    CMediaShow* host() const { return m_host.get(); }
    // The host's text pane, or nullptr.
    QTextEdit* textPane() const;
    // Shows a file of format gs, or a library entry's bytes; `shown()` is the file or title last shown.
    void showFile(const QString& path, const QString& gs);
    void showData(const QByteArray& bytes, const QString& gs, const QString& title);
    QString shown() const { return m_shown; }
    // Hides every viewer control.
    void clear();
    // Lets the host go (media stop, temporary copies go); nothing shows afterwards.
    void release();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void showPending();

    QWidget* m_area;
    std::unique_ptr<CMediaShow> m_host;
    std::function<bool()> m_pending;
    QString m_pendingName, m_shown;
};

}  // namespace coffrel::librarytools
