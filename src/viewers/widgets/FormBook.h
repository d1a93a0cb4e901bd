#pragma once
// FormBook: the classic full-window reader ("全屏浏览") for one text entry of a library: the text over a painted
// background, the entry's path in the caption line, buttons for font, colour, auto-scroll, previous and next
// entry and exit, a right-click menu (backgrounds, reading models, font, annotation mode, saving) and the
// dictionary on a left click. Auto-scroll is a timer: one scroll step a tick, a pause at the end of a text,
// then the next text entry.
#include <QImage>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

#include "library/ctreebook.h"

class QGroupBox;
class QLabel;
class QPushButton;
class QTextEdit;

class cPopupMenu6;

class FormBook : public QWidget {
    Q_OBJECT
public:
    explicit FormBook(QWidget* parent = nullptr);
    ~FormBook() override;

    // The opening protocol: set these, exec(), read currBookID() and selstart().
    void setCbooklib(ctreebook* b) { m_book = b; }
    void setCurrBookID(qint32 id) { m_id = id; }
    qint32 currBookID() const { return m_id; }
    void setSelstart(qint32 s) { m_selstart = s; }
    qint32 selstart() const { return m_selstart; }
    // The main window's neighbour step (1 next, 0 previous): moves its tree and answers the new id, 0 for none.
    std::function<qint32(int)> goNextNR;
    // The main window's text pane takes a caret position and a selection length.
    std::function<void(qint32 start, qint32 length)> setMainSelection;

    void exec();
    // Moves to the neighbouring entry when it is a text: its id, else 0 (the text stays).
    qint32 showNextNR(int n);
    void showStatus(const QString& text);
    void rt1RedrawBack();
    void menuCommand(const QString& setName, int itemNumber);
    void runMenuKey(const QString& key);

    // Auto-scroll.
    void startScroll();
    void requestStop() { m_stopRequested = true; }
    bool isScrolling() const { return m_scrolling; }

    QTextEdit* textBox() const { return m_rt1; }
    QLabel* captionLine() const { return m_label; }
    QGroupBox* explainFrame() const { return m_frame; }
    QTextEdit* explainText() const { return m_text2; }
    cPopupMenu6* menu() const { return m_menu.get(); }
    // Looks up the word at the caret (or the selection) and shows it by the annotation mode.
    void explainAtCursor(QPoint mouse);

signals:
    void closed();

protected:
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void layoutControls();
    void scrollStep();
    void endScroll();
    void paintBackground(QPainter& p, const QRect& r);
    // The picture the background mode shows, decoded once for its source (a file by its name, size and time of
    // change; a wallpaper by its id in the open wallpaper library: a random one, id 0, stays the one picked), not at
    // every paint. A picture the reader refuses says why in the caption line, once. Null when the mode shows none.
    const QImage& backPicture();
    void showMenuAt(QPoint p);

    QPointer<ctreebook> m_book;
    qint32 m_id = 0;
    qint32 m_selstart = 0;
    QWidget* m_back;
    QTextEdit* m_rt1;
    QLabel* m_label;
    QPushButton *m_font, *m_colour, *m_scroll, *m_prev, *m_next, *m_ok;
    QGroupBox* m_frame;
    QTextEdit* m_text2;
    std::unique_ptr<cPopupMenu6> m_menu;
    QTimer m_scrollTimer;
    QTimer m_endPause;
    bool m_scrolling = false, m_stopRequested = false, m_activated = false;
    QString m_message;
    QString m_backSource;  // what m_backPicture was decoded from
    QImage m_backPicture;
};
