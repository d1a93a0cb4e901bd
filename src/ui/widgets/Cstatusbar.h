#pragma once
// A status bar of N text panels inside a picture box at the bottom of a window.
#include <QElapsedTimer>
#include <QFont>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>

class QLabel;
class QWidget;

class Cstatusbar {
public:
    Cstatusbar() = default;
    ~Cstatusbar();
    Cstatusbar(const Cstatusbar&) = delete;
    Cstatusbar& operator=(const Cstatusbar&) = delete;

    // Panel `index`, or every panel for 0, gets the font and the text colour (24-bit, red in the low byte).
    void setfont(int index, const QFont& f, qint32 fclr);
    qint16 panels() const { return qint16(m_labels.size()); }
    // A new box for a status bar in `window`, named "PicStatus", light cyan until the bar paints its back.
    static QWidget* newBox(QWidget* window);
    // Builds N labels "panel1".."panelN" side by side inside `bar`, then paints the background.
    void init(QWidget* fm, QWidget* bar, qint16 panels);
    // With `usewp` `wid` is a skin picture id drawn at the box's size, else a back colour.
    void drawback(qint32 wid, bool usewp);
    void setWpid(qint32 id) { m_wpid = id; }
    void setBcolor(qint32 c) { m_bcolor = c; }
    qint32 bcolor() const { return m_bcolor; }
    void setBar(QWidget* b) { m_bar = b; }
    QWidget* bar() const { return m_bar; }
    void setParentForm(QWidget* w) { m_parent = w; }
    qint32 scaleHeight() const;
    qint32 scaleWidth() const;
    qint32 height() const;
    qint32 TOp() const;
    qint32 width() const;
    // Label `index` (1..N); nullptr outside.
    QLabel* panel(int index) const;
    // Label `index` gets width `w`; every later label follows the one before it.
    void pwidth(int index, int w);
    // Shows MSG in panel pid (others are ignored) and lets pending events run once, unless they ran for the
    // last message less than a screen refresh (16 ms) ago.
    void showMsg(const QString& MSG, int pid);
    // How many times showMsg wrote panel `index` (a later writer can tell whether anyone wrote it meanwhile).
    quint64 writes(int index) const { return m_writes.value(index); }

private:
    void removeLabels();
    QPointer<QWidget> m_parent, m_bar;
    QList<QPointer<QLabel>> m_labels;
    qint32 m_wpid = 0, m_bcolor = 0;
    static constexpr qint64 kTurnMs = 16;
    bool m_inShowMsg = false;
    QElapsedTimer m_turned;  // when showMsg last let events run
    QHash<int, quint64> m_writes;
};
