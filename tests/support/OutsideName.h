#pragma once
// A name from outside that looks like HTML, for the widgets that must show it as written: `<img src="fifo.png">`
// (a valid file name too) names a FIFO in a folder of the test's own, which is the working folder while the
// object lives (Qt looks a relative picture name up there). A widget that reads the name as rich text opens the
// FIFO to load the picture and would wait there for a writer; the FIFO is watched and every reader let go at
// once, so the test fails on opened() instead of hanging.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHelpEvent>
#include <QLabel>
#include <QString>
#include <QTemporaryDir>
#include <QTextDocumentFragment>
#include <QToolTip>
#include <atomic>
#include <chrono>
#include <thread>

namespace coffrel::test {

// A FIFO at path that lets every reader go at once: a thread notes a reader coming (a writer's non-blocking open
// succeeds only while a reader has the FIFO open) and closes again, so the reader reads the end and goes on.
class WatchedFifo {
public:
    explicit WatchedFifo(const QString& path) : m_path(QFile::encodeName(path))
    {
        m_ok = ::mkfifo(m_path.constData(), 0600) == 0;
        if (!m_ok)
            return;
        m_watcher = std::thread([this] {
            while (!m_done) {
                const int fd = ::open(m_path.constData(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0) {
                    m_opened = true;
                    ::close(fd);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
    }
    ~WatchedFifo()
    {
        m_done = true;
        if (m_watcher.joinable())
            m_watcher.join();
        if (m_ok)
            ::unlink(m_path.constData());
    }
    WatchedFifo(const WatchedFifo&) = delete;
    WatchedFifo& operator=(const WatchedFifo&) = delete;

    bool ok() const { return m_ok; }
    // Whether anything opened the FIFO.
    bool opened() const { return m_opened; }

private:
    QByteArray m_path;
    bool m_ok = false;
    std::atomic<bool> m_done{false}, m_opened{false};
    std::thread m_watcher;
};

class OutsideName {
public:
    OutsideName() : m_oldCwd(QDir::currentPath()), m_fifo(m_dir.path() + QStringLiteral("/fifo.png"))
    {
        m_ok = m_dir.isValid() && m_fifo.ok() && QDir::setCurrent(m_dir.path());
    }
    ~OutsideName() { QDir::setCurrent(m_oldCwd); }
    OutsideName(const OutsideName&) = delete;
    OutsideName& operator=(const OutsideName&) = delete;

    bool ok() const { return m_ok; }
    // Valid as a file name too (no "/").
    static QString text() { return QStringLiteral("<img src=\"fifo.png\"> <b>名"); }
    // Whether anything opened the FIFO (to load the picture the name seems to hold).
    bool opened() const { return m_fifo.opened(); }

private:
    QTemporaryDir m_dir;
    QString m_oldCwd;
    WatchedFifo m_fifo;
    bool m_ok = false;
};

// The words a text shows in a widget that takes `format` (Qt::AutoText: rich text when Qt takes it for HTML).
inline QString shownWords(const QString& text, Qt::TextFormat format)
{
    const bool rich = format == Qt::RichText || (format == Qt::AutoText && Qt::mightBeRichText(text));
    return rich ? QTextDocumentFragment::fromHtml(text).toPlainText() : text;
}
inline QString shownWords(const QLabel* label)
{
    return label ? shownWords(label->text(), label->textFormat()) : QString();
}

// The words of the tooltip that shows for the mouse resting at `at` in w; empty when none shows.
inline QString shownToolTip(QWidget* w, QPoint at)
{
    QToolTip::hideText();
    QHelpEvent e(QEvent::ToolTip, at, w->mapToGlobal(at));
    QApplication::sendEvent(w, &e);
    const QString shown = QToolTip::isVisible() ? shownWords(QToolTip::text(), Qt::AutoText) : QString();
    QToolTip::hideText();
    return shown;
}

}  // namespace coffrel::test
