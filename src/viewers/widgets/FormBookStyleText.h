#pragma once
// The page-turning text book window ("高级文本阅读"): the book window whose canvas shows a text as a book.
// Everything it does is its controller's (TextBookWindow).
#include <memory>

#include "viewers/BookWindows.h"
#include "viewers/widgets/BookForm.h"

class FormBookStyleText : public BookForm {
    Q_OBJECT
public:
    explicit FormBookStyleText(QWidget* parent = nullptr);
    ~FormBookStyleText() override;

    // The opening protocol: set these, exec(), read position().
    void setBuffer(const QString& text) { m_ctl->setBuffer(text); }
    QString buffer() const { return m_ctl->buffer(); }
    void setBookTitle(const QString& t) { m_ctl->setBookTitle(t); }
    void setPosition(qint32 pos) { m_ctl->setPosition(pos); }
    qint32 position() const { return m_ctl->position(); }

    coffrel::books::TextBookWindow& controller() { return *m_ctl; }

private:
    std::unique_ptr<coffrel::books::TextBookWindow> m_ctl;
};
