#pragma once
// The wallpaper picker FormWPShowFile: the skin library's wallpapers one at a time, category by category,
// drawn as a pattern over the whole window with a textured frame and a caption; moves by buttons, keys (seen
// by the window before its controls), the wheel and the right-click menu "wallpapermenu"; adding a folder of
// pictures, deleting the wallpaper shown, picking through the thumbnail window. Shown modally; the caller
// reads wpid after it closes (0: cancelled) and may act at once on each double click (onPick). The logic is
// WallpaperBrowser's (pictures/WallpaperBrowser.h).
#include <QComboBox>
#include <QDialog>
#include <QImage>
#include <functional>
#include <memory>

#include "common/widgets/ComboFill.h"
#include "pictures/WallpaperBrowser.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;
class cPopupMenu6;
class ctreebook;

namespace coffrel::pictures {

class FormWPShowFile : public QDialog {
    Q_OBJECT
public:
    explicit FormWPShowFile(ctreebook* book, QWidget* parent = nullptr);
    ~FormWPShowFile() override;

    qint32 wpid() const { return m_browser.wpid(); }
    void setWpid(qint32 id) { m_browser.setWpid(id); }
    void subDelete() { m_browser.subDelete(); }
    std::function<void(qint32 id)> onPick;

    WallpaperBrowser& browser() { return m_browser; }
    // The popup menu's keys, as the menu's click hands them over; false for a key that is none of them.
    bool doMenuCommand(const QString& key);
    void showThumbnails();
    void addWallpapers();
    QString statusText() const;
    QLineEdit* idBox() const { return m_idBox; }
    QComboBox* categoryBox() const { return m_combo; }
    QScrollBar* positionBar() const { return m_bar; }
    const QImage& picture() const { return m_picture; }

protected:
    bool eventFilter(QObject* o, QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void done(int r) override;

private:
    void load();
    void drawWallpaper(qint32 id);
    void syncBar();
    void showPopupMenu(const QPoint& at);

    QComboBox* m_combo;
    coffrel::ComboBoxItems m_comboItems;
    WallpaperBrowser m_browser;
    std::unique_ptr<cPopupMenu6> m_menu;
    QImage m_picture;
    bool m_loaded = false;
    bool m_saved = false;
    bool m_syncing = false;

    QWidget* m_strip;
    QLineEdit* m_idBox;
    QScrollBar* m_bar;
    QLabel* m_status;
};

}  // namespace coffrel::pictures
