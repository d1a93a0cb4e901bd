#pragma once
// The info-bar ticker: built-in tips and the lines of "vorn-info.txt" in the program folder, shown one at a
// time in a rich-text control at a fixed interval, or handed out one by one through getRndText.
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <memory>

#include "ui/IntervalTimer.h"

class QTextEdit;

class Cscrollinfo : public QObject {
    Q_OBJECT
public:
    // Without a timer the ticker runs on the Qt clock; the ticker owns the timer it is given.
    explicit Cscrollinfo(coffrel::IntervalTimer* timer = nullptr, QObject* parent = nullptr);
    ~Cscrollinfo() override;

    // Line iIndex (from 0) of the info text; empty outside its lines.
    QString Info(qint32 iIndex) const;
    QString AllInfo() const { return m_extra; }
    // Every tip as one text: a heading, an empty line, then the tips numbered from 1.
    QString AllAppTips() const;
    // Replaces the tips by the non-empty, trimmed lines of `tips`.
    void setAllAppTips(const QString& tips);
    QString appTips(qint32 iIndex) const;
    qint32 tipCount() const { return qint32(m_tips.size()); }
    // Binds the text control and reads "vorn-info.txt" from the program folder.
    void textBox(QTextEdit* cb);
    // Colour of the shown hint, 24-bit with red in the low byte.
    void cColor(qint32 c) { m_color = c; }
    // Replaces the info text (an empty text keeps the lines).
    void Buffer(const QString& b);
    void Start(qint32 intval);
    void stopit();
    // One random hint: about 45 % a built-in tip after "小贴士：", else a line of the info text.
    QString getRndText() const;

    coffrel::IntervalTimer* timer() const { return m_timer.get(); }
    // The library kind word some tips name ("机密库").
    static void setKindWord(const QString& k);

private:
    void ctime_ThatTime();
    void loadLines(const QString& text);
    std::unique_ptr<coffrel::IntervalTimer> m_timer;
    QStringList m_tips;
    QString m_extra;
    QStringList m_lines;
    QPointer<QTextEdit> m_box;
    qint32 m_color = 0;
};
