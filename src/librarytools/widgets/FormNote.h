#pragma once
// The annotation editor of one entry: its text note, its file note and three links to other entries, read
// from and written to the entry's note row through the library object. Modeless, one at a time.
//
// The window writes only into the library it was opened on: when the library object has since been switched
// to another file (or closed), every store is refused with a message. A link picker closed without a pick
// stores nothing. The text note goes to a file as plain text; a file note written over an existing file asks.
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

class CMediaShow;
namespace coffrel::librarytools {
class EmbeddedViewer;
}
class ctreebook;
class QComboBox;
class QLabel;
class QPushButton;
class QTextEdit;

namespace coffrel {
class ViewerFactory;
}

class FormNote : public QWidget {
public:
    // Without a factory the file note shows in the real viewers.
    explicit FormNote(QWidget* parent = nullptr, coffrel::ViewerFactory* factory = nullptr);
    ~FormNote() override;

    void setCbook(ctreebook* book);
    void setBookID(qint32 id);
    qint32 bookID() const { return m_id; }
    ctreebook* cbook() const { return m_book; }
    // Reads the entry's annotations into the window.
    void load();
    // True while the library object still holds the library the window was opened on.
    bool stillOnItsLibrary() const;
    bool textChanged() const { return m_changed; }

    // The entry picker: the library object and the id to start at; answers the id picked and whether the user
    // picked at all. By default the library list window.
    std::function<qint32(ctreebook* book, qint32 start, bool& picked)> picker;

    void pickLink(int index);  // 0 to 2
    void Command1_Click();     // text note from a file
    void Command2_Click();     // text note to a file
    void Command3_Click();     // file note from a file
    void Command4_Click();     // file note to a file
    void Command5_Click();     // store the text note
    // Closes after offering to store a changed text note.
    void closeAsking();

    // The one annotation window: shown for this entry (the window open for another entry closes first,
    // offering to store its text note).
    static FormNote* openFor(ctreebook* book, qint32 id);
    static FormNote* current();

    QTextEdit* rt1;
    QComboBox* Combo1;
    QWidget* viewerArea;  // the file note's viewer
    CMediaShow* cmedia() const;
    // The temporary copy or the file the viewer shows as the file note; empty when none.
    QString shownNote() const;
    QLabel* StatusBar1;
    QPushButton *Command1, *Command2, *Command3, *Command4, *Command5, *Command6, *Command11;

protected:
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void status(const QString& text);
    bool refusedSwitched();
    void fillLinks();
    void showFileNote(const QString& file, const QString& format, qint64 bytes);
    void makeViewer(coffrel::ViewerFactory* factory);
    void releaseViewer();

    QPointer<ctreebook> m_book;
    QString m_file;  // the library file the window was opened on
    qint32 m_id = 0;
    bool m_changed = false;
    bool m_loading = false;
    bool m_closing = false;
    std::unique_ptr<coffrel::librarytools::EmbeddedViewer> m_viewer;
};
