#pragma once
// The main window's viewer switching and the viewing of the selected entry elsewhere: bringing a viewer of
// the viewer host to the front by its name, the full-window viewer, the classic reader, the desktop's own
// program, the desktop wallpaper from a picture entry, the mouse wheel over the picture pane stepping through
// the tree, and the save-back of an Office document edited outside into the entry it was opened from.
//
// It holds no widgets: the viewer host and the windows it opens are a ViewerDesk
// (workspace/widgets/ViewerDeskBinding.h answers for the real window).
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>

class ctreebook;

namespace coffrel::workspace {

class LibraryPane;

class ViewerDesk {
public:
    virtual ~ViewerDesk() = default;
    // Whether the viewer host made the viewer of that name ("rt1", "picture1", "pdf1", "dso1", ...).
    virtual bool hasViewer(const QString& name) const = 0;
    // Makes that viewer the current, visible one; an empty name hides them all.
    virtual void showViewer(const QString& name) = 0;
    // The viewer container (Picture3) in front of the other panes.
    virtual void raiseContainer() = 0;
    virtual void activateOffice() = 0;
    // Whether the viewer host can show content of the kind (its showOK).
    virtual bool canShowKind(const QString& gs) const = 0;
    virtual bool canvasVisible() const = 0;
    virtual void focusCanvas() = 0;
    // The temporary copies the viewer host handed to the desktop's programs so far.
    virtual QStringList handedOffCopies() const = 0;
    virtual int textSelStart() const = 0;
    // The full-window viewer on a file (modal; returns at once).
    virtual void openMediaWindow(const QString& path, const QString& gs) = 0;
    // The classic reader on an entry (modal; returns at once); `done` gets the entry and caret it closed on.
    virtual void openClassicReader(ctreebook* book, qint32 id, qint32 selstart,
                                   std::function<void(qint32 id, qint32 selstart)> done) = 0;
    // Opens a file in the desktop's default program; false when it could not.
    virtual bool openWithDesktop(const QString& path) = 0;
    // Sets the desktop's wallpaper to the picture file; false with the reason when it could not.
    virtual bool setDesktopWallpaper(const QString& picture, QString& why) = 0;
    // Starts or stops following a file the desktop's program may save (the Office save-back).
    virtual void watchFile(const QString& path, bool on) {}
};

class ViewerSwitch {
public:
    ViewerSwitch(LibraryPane& library, ViewerDesk& desk);
    ~ViewerSwitch();

    // ---- Viewer switching (the tree menu's window items)
    void showViewerControl(const QString& name);
    void showOfficeFrame();
    void showSearchList();

    // ---- The selected entry elsewhere
    // Full window by kind: a picture in the picture browser (`pictureWindow`), a text in the classic reader,
    // other kinds in the full-window viewer.
    void viewFullWindow();
    void setPictureWindow(std::function<void()> open) { m_pictureWindow = std::move(open); }
    void showInMediaWindow(const QString& fileName, const QString& gs);
    QString entryToTempFile(qint32 id);
    void openClassicReader(qint32 id);
    void openWithSystem();
    void gotoAndShowBookID(qint32 id);
    void setPictureAsWallpaper();

    // ---- The wheel over the picture pane (wz < 0 down)
    void mousewhell(int wz, int wk);
    // Opens a category node behind its password; its number of children, 0 when nothing was done.
    int expandCategoryNode(const QString& key);

    // ---- Office documents edited outside
    // After an entry was shown: an Office copy the viewer host handed to the desktop now belongs to it.
    void entryShown(qint32 id);
    // The desktop's program wrote the file: its bytes go into the entry it was opened from.
    void documentChanged(const QString& path);
    bool saveDocumentBack(const QString& path);
    // The entry an outside copy belongs to (0 for none).
    qint32 entryOfDocument(const QString& path) const { return m_documents.value(path).id; }

private:
    void msg(const QString& text);
    QString selectedGs() const;

    LibraryPane& m_library;
    ViewerDesk& m_desk;
    std::function<void()> m_pictureWindow;
    struct Opened {
        qint32 id = 0;
        qint32 pid = 0;
        QString library;  // the library file it came from
    };
    QHash<QString, Opened> m_documents;
    QSet<QString> m_knownCopies;
    QSet<QString> m_pendingSaves;
    QTimer m_saveTimer;
};

}  // namespace coffrel::workspace
