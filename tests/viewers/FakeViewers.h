/*
 * Replaces the real viewers in tests: the factory hands out objects that implement the viewer
 * interfaces by writing calls into a log and remembering a little state, while nothing is drawn,
 * played or read from disk. offers() says whether a kind may be asked for and makeViewer() makes
 * it, passing on a reference to the factory's own log. The factory must therefore outlive its
 * viewers, whose destructors still write to that log. Visibility and geometry are kept but not
 * logged, so a test reads them from the viewer itself.
 */
#pragma once
// Fake viewers for the viewer host: each records what it was asked in one shared log, so a test can see which
// viewer took the content and what it got. The factory makes the kinds it is told are present.
#include <QSet>
#include <QStringList>
#include <memory>

#include "drawing/ucCanvasModel.h"
#include "viewers/ViewerControls.h"

namespace fake {

struct Log {
    QStringList calls;  // "<name>.<call> <argument>"
    int alive = 0;      // viewers that exist now
    // The space comes only with an argument: "pdf", "loadFile", "a.pdf" gives "pdf.loadFile
    // a.pdf", while an empty argument gives "pdf.loadFile", the same as none at all.
    void add(const QString& name, const QString& call, const QString& arg = QString())
    {
        calls << (name + QLatin1Char('.') + call + (arg.isEmpty() ? QString() : QLatin1Char(' ') + arg));
    }
    bool has(const QString& entry) const { return calls.contains(entry); }
    // Compares beginnings, where has() needs the whole entry: "pdf." counts what the viewer named
    // pdf logged, "pdf.loadFile" its loads whatever the path.
    int count(const QString& prefix) const
    {
        int n = 0;
        for (const QString& c : calls)
            n += c.startsWith(prefix) ? 1 : 0;
        return n;
    }
};

// Base is the interface to implement; arguments after the name go on to its constructor, as the
// kind does for Media.
template <typename Base>
class Viewer : public Base {
public:
    template <typename... Args>
    Viewer(Log& log, const QString& name, Args&&... a) : Base(std::forward<Args>(a)...), m_log(log), m_name(name)
    {
        ++m_log.alive;
    }
    ~Viewer() override { --m_log.alive; }
    QString name() const override { return m_name; }
    // The object is a member of the viewer and dies with it, so a caller must neither delete it
    // nor keep the pointer longer.
    QObject* object() override { return &m_obj; }
    void setVisible(bool on) override { m_visible = on; }
    bool isVisible() const override { return m_visible; }
    void raise() override { m_log.add(m_name, QStringLiteral("raise")); }
    void setGeometry(const QRect& r) override { m_rect = r; }
    QRect geometry() const override { return m_rect; }

protected:
    Log& m_log;
    QString m_name;
    QObject m_obj;
    // Starts as true, so a false seen by a test can only come from a setVisible(false).
    bool m_visible = true;
    QRect m_rect;
};

class Container : public Viewer<coffrel::ContainerViewer> {
public:
    using Viewer::Viewer;
    QSize hostSize() const override { return {1000, 800}; }
    void setKeyHandler(std::function<void(int, int)> h) override { key = std::move(h); }
    void clearPicture() override { m_log.add(m_name, QStringLiteral("clearPicture")); }
    void paintPartBack(int) override {}
    // The handler given to setKeyHandler(), public so that a test can call it in place of a key
    // press. It is empty until then, and calling an empty std::function throws.
    std::function<void(int, int)> key;
};

class Text : public Viewer<coffrel::TextViewer> {
public:
    using Viewer::Viewer;
    void setText(const QString& t) override
    {
        m_text = t;
        m_log.add(m_name, QStringLiteral("setText"), t);
    }
    QString text() const override { return m_text; }
    void select(int, int) override {}
    QString m_text;
};

class Canvas : public Viewer<coffrel::CanvasViewer> {
public:
    Canvas(Log& log, const QString& name) : Viewer(log, name) { m_model.resize(400, 300); }
    ucCanvasModel* canvas() override { return &m_model; }
    ucCanvasModel m_model;
};

class Pdf : public Viewer<coffrel::PdfViewer> {
public:
    using Viewer::Viewer;
    bool loadFile(const QString& path) override
    {
        m_log.add(m_name, QStringLiteral("loadFile"), path);
        m_path = path;
        // Fails only for the non-empty path named in failOn. The isEmpty() test is needed because
        // failOn is empty by default and would otherwise equal an empty path. The path is stored
        // before the result is known, so pageCount() is 1 after a refused load too.
        return path.isEmpty() || failOn != path;
    }
    int pageCount() const override { return m_path.isEmpty() ? 0 : 1; }
    QString m_path, failOn;
};

class Media : public Viewer<coffrel::MediaViewer> {
public:
    Media(Log& log, const QString& name, coffrel::ViewerKind k) : Viewer(log, name, k) {}
    bool play(const QString& path, const QString&) override
    {
        m_log.add(m_name, QStringLiteral("play"), path);
        m_playing = true;
        return true;
    }
    void close() override
    {
        // Logged only while something plays: play, close, close leaves a single "close" entry, so
        // counting entries counts real stops.
        if (m_playing)
            m_log.add(m_name, QStringLiteral("close"));
        m_playing = false;
    }
    bool isPlaying() const override { return m_playing; }
    bool m_playing = false;
};

class Web : public Viewer<coffrel::WebViewer> {
public:
    using Viewer::Viewer;
    void navigate(const QString& t) override
    {
        m_log.add(m_name, QStringLiteral("navigate"), t);
        m_target = t;
    }
    QString engineName() const override { return QStringLiteral("fake"); }
    int refusedRequests() const override { return 0; }
    QString m_target;
};

class Office : public Viewer<coffrel::OfficeViewer> {
public:
    using Viewer::Viewer;
    bool open(const QString& path, bool readOnly) override
    {
        // A read-only open ends in " ro", as in "office.open a.doc ro"; has() must be given that
        // ending too.
        m_log.add(m_name, QStringLiteral("open"), path + (readOnly ? QStringLiteral(" ro") : QString()));
        return true;
    }
    void close() override {}
    void activate() override { m_log.add(m_name, QStringLiteral("activate")); }
    void setMenuShow(bool on) override { m_log.add(m_name, QStringLiteral("menuShow"), on ? "1" : "0"); }
    void setZoomPercent(int percent) override { m_log.add(m_name, QStringLiteral("zoom"), QString::number(percent)); }
};

// Makes every kind listed in `present` (all but Flash by default).
class Factory : public coffrel::ViewerFactory {
public:
    explicit Factory(QSet<coffrel::ViewerKind> present = {coffrel::ViewerKind::RichText, coffrel::ViewerKind::Canvas,
                                                          coffrel::ViewerKind::Pdf, coffrel::ViewerKind::Media,
                                                          coffrel::ViewerKind::Web, coffrel::ViewerKind::RealMedia,
                                                          coffrel::ViewerKind::Office})
        : m_present(std::move(present))
    {
    }
    // What is present is offered; so is what is in `broken`, which then cannot be made (an engine that will not
    // load).
    bool offers(coffrel::ViewerKind k) const override { return m_present.contains(k) || broken.contains(k); }
    std::unique_ptr<coffrel::ContainerViewer> makeContainer(QObject*, const QString& name) override
    {
        made << name;
        auto c = std::make_unique<Container>(log, name);
        // Taken before ownership leaves with the return. It points to the newest container and
        // dangles once the owner destroys that one.
        container = c.get();
        return c;
    }
    std::unique_ptr<coffrel::ViewerControl> makeViewer(coffrel::ViewerKind k, coffrel::ContainerViewer&,
                                                       const QString& name, const coffrel::ViewerReport& r) override
    {
        using coffrel::ViewerKind;
        // A kind that is only in `broken` ends here, before `made` and `report` change, so a
        // failed attempt leaves no trace in them. A kind in both sets is made normally.
        if (!m_present.contains(k))
            return nullptr;
        made << name;
        report = r;
        switch (k) {
            case ViewerKind::RichText:
                return std::make_unique<Text>(log, name);
            case ViewerKind::Canvas:
                return std::make_unique<Canvas>(log, name);
            case ViewerKind::Pdf:
                return std::make_unique<Pdf>(log, name);
            case ViewerKind::Media:
            case ViewerKind::RealMedia:
                return std::make_unique<Media>(log, name, k);
            case ViewerKind::Web:
                return std::make_unique<Web>(log, name);
            case ViewerKind::Office:
                return std::make_unique<Office>(log, name);
            // A kind declared present but without a fake gives null as well, yet its name is
            // already in `made`.
            default:
                return nullptr;
        }
    }
    Log log;
    QStringList made;
    QSet<coffrel::ViewerKind> broken;
    Container* container = nullptr;
    coffrel::ViewerReport report;

private:
    QSet<coffrel::ViewerKind> m_present;
};

}  // namespace fake
