#pragma once
// The duplicate finder's window: two previews, the result lists (primary rows left, duplicates right, row n
// of both one pair), the delete modes, the library list with its buttons, the menus and a three-pane status
// line. One instance, not modal; what its commands do is DuplicateFinder's. While a command runs the other
// commands wait and closing waits for its end (the window then closes).
//
// Its look is the settings': the lists in the file-list colours with the format icons of the caller's library
// (asked while that library object still stands; the window never keeps its image lists), the previews' text in
// the text-box colours, the status bar's picture or colour and font, the menu bar and its popups in the menu skin.
// A medium kept on disk outside its library opens in the desktop's program instead of a preview.
#include <QPointer>
#include <QWidget>
#include <memory>

class Cstatusbar;
class QComboBox;
class QLabel;
class QMenuBar;
class QListWidget;
class QMenu;
class QPushButton;
class QTreeWidget;
class ctreebook;

namespace coffrel::librarytools {
class DuplicateFinder;
class EmbeddedViewer;
enum class DeleteMode;
}

class Form处理相同内容 : public QWidget {
public:
    explicit Form处理相同内容(QWidget* parent = nullptr);
    ~Form处理相同内容() override;

    // The window's one instance, made on first call; null after it closed.
    static Form处理相同内容* instance(bool make);
    // The caller's library: only its file name is taken (the first line of a new window's list).
    void setCbook(ctreebook* book);

    coffrel::librarytools::DuplicateFinder& finder() { return *m_finder; }
    QString panelText(int pane) const;
    // Runs a command by its menu key ("menu_开始搜索", "menu_删除全部", "menu_选中大小相同", ...).
    void runMenu(const QString& key);
    // Fills both lists from the finder's pairs; the pair at index `select` selected in both.
    void fillLists(int select = -1);
    void runDelete(coffrel::librarytools::DeleteMode mode, int libNo = 0);
    // Selection modes: pairs agreeing in size and, with them, title and format.
    void selectAgreeing(bool title, bool format);
    void previewSide(int side);
    // The viewer of side 1 (primary) or 2 (duplicate).
    coffrel::librarytools::EmbeddedViewer& preview(int side) { return *m_preview[side == 1 ? 0 : 1]; }

    QTreeWidget *lvw1, *lvw2;
    QListWidget* List1;
    QComboBox* Combo1;
    QMenu* deleteMenu;
    QMenu* libDeleteMenu;
    QMenu* listMenu;
    QMenuBar* menuBar;

protected:
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void statusMsg(const QString& text, int pane);
    void linkSelection(int from);
    void setBusy(bool on);
    void listToFinder();
    void finderToList();
    void buildLibDeleteMenu();
    void search();
    void loadCache();
    void saveCache();
    void moveLines(int how);
    void afterCommand();
    void applyLook();
    // The remembered back pictures ("formWPID" the window, "rtWPID" the left list, "picWPID" the right).
    void applySkins();
    // "结果表1皮肤" (side 1) and "结果表2皮肤" (side 2).
    void chooseListSkin(int side);
    void popupMenu(QMenu* menu, int barIndex, const QPoint& globalAt);

    std::unique_ptr<coffrel::librarytools::DuplicateFinder> m_finder;
    QWidget* m_picStatus = nullptr;
    std::unique_ptr<Cstatusbar> m_status;
    std::unique_ptr<coffrel::librarytools::EmbeddedViewer> m_preview[2];
    QList<QPushButton*> m_commands;
    QString m_hostFile;
    // The caller's library object, for its icons only; null once it went.
    QPointer<ctreebook> m_hostBook;
    QString m_lastLib;
    bool m_closeWanted = false;
    bool m_loaded = false;
};
