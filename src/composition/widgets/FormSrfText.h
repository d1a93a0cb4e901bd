#pragma once
// The text-on-picture window: a text shown page by page as the picture of one framed picture on the canvas, with
// everything the composition engine offers around it. Keys, the wheel and clicks on the left and right of the page
// turn pages; a right click opens the window's menu. Its look is kept in its layout file (TextPictureLayout.h),
// the reading position with the opener's text.
#include <QDialog>
#include <memory>

#include "composition/CImageBookText.h"
#include "composition/TextPictureLayout.h"
#include "viewers/CanvasTips.h"

class Cscrollinfo;

class cPopupMenu6;
class ucCanvas;
namespace coffrel {
class PictureMenuProcessor;
}

class FormSrfText : public QDialog {
    Q_OBJECT
public:
    explicit FormSrfText(QWidget* parent = nullptr);
    ~FormSrfText() override;

    qint32 currTextPos() const { return m_currTextPos; }
    void setCurrTextPos(qint32 p) { m_currTextPos = p; }
    void setBookTitle(const QString& t) { m_bookTitle = t; }
    QString bookTitle() const { return m_bookTitle; }
    void setText(const QString& t) { m_text = t; }
    QString layoutFile() const { return m_layoutFile; }

    // pid 0 first page, 1 next, 2 radd pages on, 999 last page, -1 back one; then the page is shown again.
    void goBookPage(int pid, qint32 radd);
    // Offers a menu key to the command families and the window's own keys, as a menu pick does.
    void menuKey(const QString& key);
    // A key as the canvas takes it (Qt key code; keypad true for the number pad).
    void keyCommand(int key, bool keypad);

    CImageBookText& bookText() { return m_item; }
    ucCanvas* canvas() const { return m_canvas; }
    const coffrel::composition::TextSettingsRecord& textSettings() const { return m_rec; }
    // The window's popup tips (messages of the picture and the commands, a random tip every ten seconds).
    coffrel::CanvasTips& tips() { return m_tips; }
    void showTip(const QString& text) { m_tips.show(text); }
    // The window's popup menu (its set "ImageBookText").
    cPopupMenu6* popupMenu() const { return m_menu.get(); }
    // True: the window's shape is the whole rectangle; false: the ellipse inside it.
    bool rectShape() const { return m_rectShape; }

signals:
    // The window closed with the reader at this text position.
    void closedAt(qint32 position);

protected:
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void loadWindow();
    void redrawText();
    void relayout();
    void captureTextSettings();
    void applyTextSettings();
    void zoomPicture(bool in);
    void askGap(bool row);
    void buildMenu();
    void showMenuAt(double x, double y);
    bool menuChecked(const QString& key);
    void toggleMenuCheck(const QString& key);
    void applyTopmost();
    void applyWindowShape();
    void setShapeMask();
    // Writes the layout file and the text settings' keys of the settings file; true when the file was written.
    bool saveLayoutFile(const QString& path);
    bool ownKey(const QString& key);
    void saveOnClose();

    ucCanvas* m_canvas = nullptr;
    CImageBookText m_item;
    coffrel::composition::TextSettingsRecord m_rec;
    QString m_text, m_bookTitle, m_layoutFile;
    qint32 m_currTextPos = 0;
    std::unique_ptr<cPopupMenu6> m_menu;
    std::unique_ptr<coffrel::PictureMenuProcessor> m_proc;
    qint32 m_selectMode = 0;
    coffrel::CanvasTips m_tips;
    std::unique_ptr<Cscrollinfo> m_tipSource;
    double m_lastMouseX = 0, m_lastMouseY = 0;
    bool m_loaded = false, m_activated = false, m_closed = false;
    bool m_rectShape = true, m_shapeApplied = false;
};
