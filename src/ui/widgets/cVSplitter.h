#pragma once
// Vertical splitters: a bar the user drags with the left mouse button divides a container into a left and
// a right pane. The split is kept as a ratio of the container's width, so the panes keep their
// proportions when the container is resized; with a settings section the ratio also survives a restart.
#include <QObject>
#include <QPointer>
#include <QWidget>

class QRubberBand;

class cVSplitterCore : public QObject {
    Q_OBJECT
public:
    // Window metrics the bar and the panes are sized by (classic frame and track sizes).
    static constexpr int cxFrame = 4, cxBorder = 1, cxMinTrack = 112;

    ~cVSplitterCore() override;
    // Binds the container, the left and right panes and the bar; false (after a message) when a pane is
    // missing.
    bool SetControls(QWidget* frm, QWidget* C1, QWidget* C2, QWidget* fra);
    qint32 Left() const { return m_left; }
    // Moves the split to x (negative values are ignored).
    void setLeft(qint32 x);
    quint8 width() const { return quint8(qBound(0, m_barWidth, 255)); }
    void setWidth(quint8 cx);
    qint32 TOp() const { return m_top; }
    void setTOp(qint32 y);
    qint32 HeightOffset() const { return m_heightOffset; }
    void setHeightOffset(qint32 cy);
    bool Splitting() const { return m_dragging; }
    bool TrackSplit() const { return m_tracking; }
    void setTrackSplit(bool t) { m_tracking = t; }
    void CancelSplit();

    // The ratio is read from and written to key "splitRatio" of this settings section (empty: not kept).
    void setSettingsSection(const QString& section);
    float ratio() const { return m_ratio; }
    int minimumPaneWidth() const { return m_minPane; }
    int borderOverlap() const { return m_overlap; }
    // The tracking bar shown while dragging without live tracking.
    bool trackBarVisible() const;
    int trackBarLeft() const;

signals:
    void formResize(QWidget* hWnd);

protected:
    explicit cVSplitterCore(QObject* parent, bool hasEnable);
    bool eventFilter(QObject* obj, QEvent* e) override;
    bool m_enabled = true;

private:
    void resizePanes();
    void placePanes();
    int clamp(int p) const;
    int pointerPos(int xInBar) const;
    void drawTrackBar(bool show);
    void saveRatio(double r);

    QPointer<QWidget> m_container, m_c1, m_c2, m_bar;
    QRubberBand* m_track = nullptr;
    QString m_section;
    int m_left = 0, m_top = 0, m_heightOffset = 0, m_barWidth = 0, m_minPane = 0, m_overlap = 0;
    int m_clientWidth = 0, m_bottom = 0, m_refWidth = 0, m_dragStart = 0, m_lastPlaced = 0;
    float m_ratio = 0;
    bool m_tracking = false, m_dragging = false, m_hasEnable;
};

// The container is a window.
class cVSplitter : public cVSplitterCore {
    Q_OBJECT
public:
    explicit cVSplitter(QObject* parent = nullptr) : cVSplitterCore(parent, true) {}
    // Switches pane placement on or off.
    void setEnable(bool x) { m_enabled = x; }
    bool enable() const { return m_enabled; }
};

// The container is a picture box inside a window.
class cVSplitterPix : public cVSplitterCore {
    Q_OBJECT
public:
    explicit cVSplitterPix(QObject* parent = nullptr) : cVSplitterCore(parent, false) {}
};
