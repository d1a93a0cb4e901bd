#pragma once
// The page-turning picture book window ("高级文本阅读"): the book window whose canvas shows the pictures of a
// library category or of a folder as a book. Everything it does is its controller's (PictureBookWindow).
#include <memory>

#include "viewers/BookWindows.h"
#include "viewers/widgets/BookForm.h"

class FormBookStylePicture : public BookForm {
    Q_OBJECT
public:
    explicit FormBookStylePicture(QWidget* parent = nullptr);
    ~FormBookStylePicture() override;

    // The opening protocol: set the source and where to open, exec(), read nrPosition() / nrPositionF().
    void setBookTitle(const QString& t) { m_ctl->setBookTitle(t); }
    void setNrPath(const QString& path) { m_ctl->setNrPath(path); }
    void setNrPositionF(const QString& f) { m_ctl->setNrPositionF(f); }
    QString nrPositionF() const { return m_ctl->nrPositionF(); }
    void setCbook(ctreebook* cb) { m_ctl->setCbook(cb); }
    void setNrPid(qint32 id) { m_ctl->setNrPid(id); }
    void setNrPosition(qint32 id) { m_ctl->setNrPosition(id); }
    qint32 nrPosition() const { return m_ctl->nrPosition(); }
    void setBackModelFile(const QString& f) { m_ctl->setBackModelFile(f); }

    coffrel::books::PictureBookWindow& controller() { return *m_ctl; }

private:
    std::unique_ptr<coffrel::books::PictureBookWindow> m_ctl;
};
