/*
 * Connects the folder tree, file list and drive box to the FileSystemPane in both directions.
 * QtFileSystemControls carries out what the pane asks of the widgets: filling rows, switching
 * between report and icon views, starting a rename. FileSystemBinding goes the other way and turns
 * signals and filtered events into node keys and pane calls. Between events it remembers where a
 * left press began, which a later move may turn into a drag, and whether a key was pressed, which
 * lets the next change of the current folder count as a click.
 */
#include "workspace/widgets/FileSystemBinding.h"

#include <QApplication>
#include <QComboBox>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QMimeData>
#include <QMouseEvent>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>
#include <algorithm>

#include "common/FileIcons.h"
#include "common/ShiftState.h"
#include "common/widgets/FormPositionQt.h"
#include "ui/ViewSettings.h"
#include "ui/widgets/MSubclass.h"
#include "ui/widgets/ModPubShareQt.h"
#include "workspace/LibraryPane.h"
#include "workspace/MainMenus.h"
#include "workspace/widgets/DragHelpers.h"
#include "workspace/widgets/ListSort.h"

namespace coffrel::workspace {

namespace {
// Menu positions are passed on in twips. At 96 dpi a pixel is 15 twips, so 100 pixels become 1500;
// a fraction is cut off.
int twips(QWidget* w, int pixels, bool across)
{
    const ScreenTwips t = coffrel::screenTwipsFor(w);
    return int(pixels * (across ? t.twipsPerPixelX : t.twipsPerPixelY));
}

// Hundredths of a millimetre to pixels of the widget's screen.
int pixelsOf(QWidget* w, int hmm)
{
    // An inch is 2540 hundredths of a millimetre. At 96 dpi, 6068 gives 229.3, rounded to 229
    // pixels; without a widget 96 dpi is assumed.
    return int(double(hmm) / 2540.0 * (w ? w->logicalDpiX() : 96) + 0.5);
}

// True while a rename's line edit inside the view has the focus. Keys the editor leaves unhandled
// travel up to the view, and eventFilter must not take them as commands then.
bool editing(QWidget* view)
{
    QWidget* f = QApplication::focusWidget();
    return f && f != view && qobject_cast<QLineEdit*>(f) && view->isAncestorOf(f);
}

// Renaming in place: the disk rename decides; an empty name starts the editing again.
class RenameDelegate : public QStyledItemDelegate {
public:
    using Apply = std::function<bool(const QString&)>;
    RenameDelegate(Apply apply, QObject* parent) : QStyledItemDelegate(parent), m_apply(std::move(apply)) {}
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        auto* line = qobject_cast<QLineEdit*>(editor);
        if (!line)
            return;
        const QString name = line->text().trimmed();
        if (name.isEmpty()) {
            // The editor sits on the view's viewport, so the view is its grandparent.
            auto* view = qobject_cast<QAbstractItemView*>(editor->parentWidget() ? editor->parentWidget()->parentWidget()
                                                                                 : nullptr);
            // The new edit waits for the event loop, because the present editor is still closing.
            // The persistent index follows the row if others are added or removed meanwhile, and
            // turns invalid if the row itself goes.
            const QPersistentModelIndex again(index);
            if (view)
                QTimer::singleShot(0, view, [view, again] {
                    if (again.isValid())
                        view->edit(again);
                });
            return;
        }
        // An unchanged name never reaches the disk. The model takes the new name only after
        // m_apply succeeded, so a refused rename keeps the old label.
        if (index.data().toString() != name && m_apply(name))
            model->setData(index, name, Qt::DisplayRole);
    }

private:
    Apply m_apply;
};
}  // namespace

// ---- Controls -------------------------------------------------------------------------------------------

QtFileSystemControls::QtFileSystemControls(const Controls& c) : m_c(c), m_tree(c.folderTree), m_list(c.fileList)
{
    if (QTreeWidget* l = m_c.fileList) {
        m_list.clearColumns();
        m_list.addColumn(QStringLiteral("名称"), pixelsOf(l, 6068), 0);
        m_list.addColumn(QStringLiteral("大小(K)"), pixelsOf(l, 2187), 1);
        m_list.addColumn(QStringLiteral("类型"), pixelsOf(l, 2011), 0);
        m_list.addColumn(QStringLiteral("日期"), pixelsOf(l, 3599), 0);
        const char* tags[] = {"str", "num", "str", "date"};
        // Columns are numbered from 1 here and the array from 0: i = 1 tags column 2, the size, as
        // "num".
        for (int i = 0; i < 4; ++i)
            m_list.setColumnTag(i + 1, QString::fromLatin1(tags[i]));
        l->setRootIsDecorated(false);
        // Rows keep the order they were given in; sorting happens only through sortRows.
        l->setSortingEnabled(false);
        l->setUniformRowHeights(true);
        // Must follow setSortingEnabled(false), which also makes the header unclickable. Without
        // it sectionClicked would not fire and the pane would get no column clicks.
        l->header()->setSectionsClickable(true);
        // The icon views: one list view over the same rows and selection, laid over the report.
        m_iconView = new QListView(l);
        m_iconView->setObjectName(QStringLiteral("ListView1Icons"));
        m_iconView->setModel(l->model());
        // Must follow setModel, which gives the view a selection model of its own. Sharing the
        // report's keeps selection and current row the same in both views.
        m_iconView->setSelectionModel(l->selectionModel());
        m_iconView->setSelectionMode(QAbstractItemView::ExtendedSelection);
        // No click or key starts an edit by itself; renaming begins in editRowName.
        m_iconView->setEditTriggers(QAbstractItemView::NoEditTriggers);
        m_iconView->setResizeMode(QListView::Adjust);
        m_iconView->setMovement(QListView::Static);
        m_iconView->setUniformItemSizes(true);
        m_iconView->hide();
    }
}

QtFileSystemControls::~QtFileSystemControls() = default;

bool QtFileSystemControls::fillFileList(const QList<FileRow>& rows)
{
    m_list.clear();
    // The rows are collected first and handed over in one call; the result is true only when as
    // many were added as were given.
    QList<QtReportView::Row> out;
    out.reserve(rows.size());
    for (const FileRow& r : rows) {
        QtReportView::Row q;
        q.key = r.key;
        q.text = r.text;
        q.tag = r.tag;
        for (int i = 0; i < 3; ++i)
            q.subItems[i] = r.cells[i];
        q.smallIcon = r.smallIcon;
        q.largeIcon = r.largeIcon;
        out.append(std::move(q));
    }
    return m_list.appendRows(out) == int(rows.size());
}

QStringList QtFileSystemControls::selectedRowKeys() const
{
    QStringList out;
    QTreeWidget* w = m_c.fileList;
    if (!w)
        return out;
    // Walking the rows from the top gives the keys in the order shown, whatever order they were
    // selected in.
    const int n = w->topLevelItemCount();
    for (int i = 0; i < n; ++i) {
        const QTreeWidgetItem* it = w->topLevelItem(i);
        if (it->isSelected())
            out.append(QtTreeView::keyOf(it));
    }
    return out;
}

QString QtFileSystemControls::currentRowKey() const
{
    return m_c.fileList ? QtTreeView::keyOf(m_c.fileList->currentItem()) : QString();
}

void QtFileSystemControls::selectAllRows()
{
    if (m_c.fileList)
        m_c.fileList->selectAll();
}

void QtFileSystemControls::placeIconView()
{
    // The icon view is a child of the list, so the list's own rectangle covers it completely,
    // header included.
    if (m_iconView && m_c.fileList)
        m_iconView->setGeometry(m_c.fileList->rect());
}

// Mode 3 is the report, 0 the large icons, 1 small icons running across, and other values small
// icons running down. The mode is stored even when there is no icon view.
void QtFileSystemControls::setViewMode(int mode)
{
    m_mode = mode;
    if (!m_iconView)
        return;
    if (mode == 3) {
        // Asked before hiding, since a hidden widget loses the focus; the report then takes it
        // over and the keys go on working.
        const bool focused = m_iconView->hasFocus();
        m_iconView->hide();
        if (focused)
            m_c.fileList->setFocus();
        return;
    }
    if (mode == 0) {
        m_iconView->setViewMode(QListView::IconMode);
        m_iconView->setIconSize(QSize(32, 32));
        m_iconView->setGridSize(QSize(96, 72));
        m_iconView->setWordWrap(true);
    } else {
        m_iconView->setViewMode(QListView::ListMode);
        m_iconView->setIconSize(QSize(16, 16));
        // An empty size switches off the grid that mode 0 set.
        m_iconView->setGridSize(QSize());
        m_iconView->setWordWrap(false);
        m_iconView->setFlow(mode == 1 ? QListView::LeftToRight : QListView::TopToBottom);
        m_iconView->setWrapping(true);
        m_iconView->setSpacing(2);
    }
    m_iconView->setMovement(QListView::Static);
    // Font and palette are copied at each switch, so changes made to the report since the last one
    // show here too.
    m_iconView->setFont(m_c.fileList->font());
    m_iconView->setPalette(m_c.fileList->palette());
    placeIconView();
    m_iconView->show();
    m_iconView->raise();
}

void QtFileSystemControls::setAutoArrange(bool on)
{
    // Switching it on lays the icons out once; switching it off changes nothing.
    if (m_iconView && on)
        m_iconView->doItemsLayout();
}

void QtFileSystemControls::sortRows(int column, SortOrder order)
{
    sortListViewByColumn(m_list, column, order);
}

void QtFileSystemControls::editNodeName(const QString& key)
{
    if (QTreeWidgetItem* it = m_tree.item(key)) {
        // Tree items are not editable by default, and editItem would open no editor without this
        // flag.
        it->setFlags(it->flags() | Qt::ItemIsEditable);
        m_c.folderTree->editItem(it, 0);
    }
}

void QtFileSystemControls::editRowName(const QString& key)
{
    QTreeWidgetItem* it = m_list.item(key);
    if (!it)
        return;
    it->setFlags(it->flags() | Qt::ItemIsEditable);
    // Both views share one model, so the item's row number finds the same file in the icon view.
    // The edit has to open in the view on top, as the report is covered.
    if (m_iconView && m_iconView->isVisible())
        m_iconView->edit(m_c.fileList->model()->index(m_c.fileList->indexOfTopLevelItem(it), 0));
    else
        m_c.fileList->editItem(it, 0);
}

QString QtFileSystemControls::driveRoot() const
{
    // The root is taken from the item's data, not from the text the box displays.
    return m_c.drive ? m_c.drive->currentData().toString() : QString();
}

void QtFileSystemControls::renewListBackPicture()
{
    if (m_c.fileList && viewSettings[3].useWallpaper)
        setListviewWallPaper(m_c.fileList, 3, viewSettings[3].wallpaperId, 3);
}

void QtFileSystemControls::showPane()
{
    // The optional callback runs first, and only then is the area raised above its siblings.
    if (m_showPane)
        m_showPane();
    if (m_c.area)
        m_c.area->raise();
    if (m_c.folderTree)
        m_c.folderTree->viewport()->update();
}

// ---- Binding --------------------------------------------------------------------------------------------

FileSystemBinding::FileSystemBinding(FileSystemPane& pane, QtFileSystemControls& controls, MainWindowMenus& menus,
                                     QObject* parent)
    : QObject(parent), m_pane(pane), m_controls(controls), m_menus(menus)
{
    const QtFileSystemControls::Controls& c = controls.controls();
    if (QTreeWidget* t = c.folderTree) {
        t->setItemDelegate(new RenameDelegate([this](const QString& n) { return m_pane.folderLabelEdited(n); }, t));
        t->setEditTriggers(QAbstractItemView::NoEditTriggers);
        // Qt's own drag and drop is switched off because eventFilter does that work. This call
        // also stops the widget accepting drops, so the two lines that allow them again must come
        // after it.
        t->setDragDropMode(QAbstractItemView::NoDragDrop);
        t->setAcceptDrops(true);
        t->viewport()->setAcceptDrops(true);
        // Keys arrive at the tree and mouse and drag events at its viewport, so both are filtered.
        t->installEventFilter(this);
        t->viewport()->installEventFilter(this);
        connect(t, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item, int) {
            if (!(QApplication::mouseButtons() & Qt::RightButton))
                m_pane.nodeClick(QtTreeView::keyOf(item));
        });
        // Moving with the keys shows the folder moved to, as a click does.
        connect(t, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* now, QTreeWidgetItem*) {
            // The current item also changes through clicks and through the program. Only a change
            // that follows a key press counts here, otherwise a click would reach nodeClick twice.
            if (!m_keyMove || !now)
                return;
            // Cleared before the call, so a further change of the current item made by nodeClick
            // does not come back in here.
            m_keyMove = false;
            m_pane.nodeClick(QtTreeView::keyOf(now));
        });
        connect(t, &QTreeWidget::itemCollapsed, this,
                [this](QTreeWidgetItem* item) { m_pane.collapsed(QtTreeView::keyOf(item)); });
        connect(t, &QTreeWidget::itemExpanded, this,
                [this](QTreeWidgetItem* item) { m_pane.expanded(QtTreeView::keyOf(item)); });
    }
    if (QTreeWidget* l = c.fileList) {
        // One delegate serves the report and the icon view, so a rename goes through the same pane
        // call in either. The report is its parent and deletes it.
        auto* rename = new RenameDelegate([this](const QString& n) { return m_pane.fileLabelEdited(n); }, l);
        l->setItemDelegate(rename);
        l->setEditTriggers(QAbstractItemView::NoEditTriggers);
        l->setDragDropMode(QAbstractItemView::NoDragDrop);
        l->installEventFilter(this);
        l->viewport()->installEventFilter(this);
        connect(l, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem*, int) { m_pane.listClick(); });
        connect(l, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem*, int) { m_pane.listDoubleClick(); });
        // The header counts sections from 0 and the pane from 1: a click on the first column
        // arrives as 1.
        connect(l->header(), &QHeaderView::sectionClicked, this, [this](int i) { m_pane.columnClick(i + 1); });
        if (QListView* icons = controls.iconView()) {
            icons->setItemDelegate(rename);
            icons->installEventFilter(this);
            icons->viewport()->installEventFilter(this);
            connect(icons, &QListView::clicked, this, [this](const QModelIndex&) { m_pane.listClick(); });
            connect(icons, &QListView::doubleClicked, this, [this](const QModelIndex&) { m_pane.listDoubleClick(); });
        }
    }
    if (QComboBox* d = c.drive)
        connect(d, &QComboBox::activated, this, [this](int) { m_pane.driveChanged(); });
}

FileSystemBinding::~FileSystemBinding()
{
    // The views are looked up through the controls again, so the controls must still exist when
    // the binding is destroyed.
    const QtFileSystemControls::Controls& c = m_controls.controls();
    for (QAbstractItemView* v : {static_cast<QAbstractItemView*>(c.folderTree), static_cast<QAbstractItemView*>(c.fileList),
                                 static_cast<QAbstractItemView*>(m_controls.iconView())})
        if (v) {
            v->removeEventFilter(this);
            v->viewport()->removeEventFilter(this);
        }
}

// A folder travels as its path in plain text, which dropOnFolderTree reads back. Null when the
// pane has nothing to drag, and execDrag then runs nothing.
QMimeData* FileSystemBinding::folderDragData()
{
    const QString path = m_pane.startFolderDrag();
    if (path.isEmpty())
        return nullptr;
    auto* data = new QMimeData;
    data->setText(path);
    return data;
}

// Files travel as file URLs, the form other programs accept as files. Null when the pane gives no
// paths.
QMimeData* FileSystemBinding::fileDragData()
{
    const QStringList paths = m_pane.startFileDrag();
    if (paths.isEmpty())
        return nullptr;
    QList<QUrl> urls;
    for (const QString& p : paths)
        urls.append(QUrl::fromLocalFile(p));
    auto* data = new QMimeData;
    data->setUrls(urls);
    return data;
}

DropEffect FileSystemBinding::dropOnFolderTree(const QPoint& viewportPos, const QMimeData* data)
{
    QTreeWidget* t = m_controls.controls().folderTree;
    if (!t || !data)
        return DropEffect::None;
    const QString key = QtTreeView::keyOf(t->itemAt(viewportPos));
    // folderDrop is given no key, so the node under the pointer has to be reported just before it;
    // the last move may have been over another node.
    m_pane.folderDragOver(key, false, data->hasText());
    return m_pane.folderDrop(data->hasText() ? data->text() : QString(), data->hasText());
}

void FileSystemBinding::runDrag(QWidget* source, QMimeData* data)
{
    // The drag has finished when execDrag returns true. If none was run, endDrag is not called.
    if (execDrag(source, data))
        m_pane.endDrag();
}

// True means the event is used up and the tree does not see it; false lets the tree handle it as
// usual.
bool FileSystemBinding::folderTreeEvent(QEvent* event)
{
    const QtFileSystemControls::Controls& c = m_controls.controls();
    QTreeWidget* t = c.folderTree;
    switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* m = static_cast<QMouseEvent*>(event);
            const QPoint pos = m->position().toPoint();
            if (m->button() == Qt::RightButton) {
                // A right press makes the node under it current before the menu opens, so the menu
                // refers to that node. A press on empty space keeps the current one.
                if (QTreeWidgetItem* item = t->itemAt(pos))
                    t->setCurrentItem(item);
                m_pane.clearDropHighlight();
                const QPoint p = t->viewport()->mapTo(c.area ? c.area : t, pos);
                m_menus.showMenuAt(menuset::folderTree, twips(t, p.x(), true), twips(t, p.y(), false));
                return true;
            }
            m_menus.clearMenuingTag();
            // Only a left press on a node can become a drag; other presses clear the mark. The
            // tree still gets the event and selects the node.
            m_pressedIn = m->button() == Qt::LeftButton && t->itemAt(pos) ? t : nullptr;
            m_pressPos = pos;
            return false;
        }
        case QEvent::MouseMove: {
            auto* m = static_cast<QMouseEvent*>(event);
            if (m_pressedIn == t && dragDistanceReached(m, m_pressPos)) {
                // Cleared before the drag runs, because the drag takes the button's release and
                // the mark would otherwise outlive it.
                m_pressedIn = nullptr;
                runDrag(t, folderDragData());
                return true;
            }
            return false;
        }
        case QEvent::MouseButtonRelease:
            m_pressedIn = nullptr;
            return false;
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* d = static_cast<QDragMoveEvent*>(event);
            const QString key = QtTreeView::keyOf(t->itemAt(d->position().toPoint()));
            // The pane decides at each move whether the node under the pointer takes the drop.
            if (m_pane.folderDragOver(key, false, d->mimeData()->hasText()) == DropEffect::Copy) {
                d->setDropAction(Qt::CopyAction);
                d->accept();
            } else {
                d->ignore();
            }
            return true;
        }
        case QEvent::DragLeave:
            // An empty key with the flag set tells the pane that the pointer has left the tree.
            m_pane.folderDragOver(QString(), true, false);
            return true;
        case QEvent::Drop: {
            auto* d = static_cast<QDropEvent*>(event);
            answerDrop(d, dropOnFolderTree(d->position().toPoint(), d->mimeData()));
            return true;
        }
        default:
            return false;
    }
}

bool FileSystemBinding::fileListEvent(QWidget* view, QEvent* event)
{
    // The view is the report or the icon view lying over it; both are handled through their common
    // base class.
    auto* v = qobject_cast<QAbstractItemView*>(view);
    QTreeWidget* l = m_controls.controls().fileList;
    switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* m = static_cast<QMouseEvent*>(event);
            if (m->button() != Qt::RightButton)
                m_menus.clearMenuingTag();
            m_pressPos = m->position().toPoint();
            // The mark names the view itself, so a press in one view cannot start a drag from the
            // other.
            m_pressedIn = m->button() == Qt::LeftButton && v->indexAt(m_pressPos).isValid() ? view : nullptr;
            return false;
        }
        case QEvent::MouseMove: {
            auto* m = static_cast<QMouseEvent*>(event);
            if (m_pressedIn == view && dragDistanceReached(m, m_pressPos)) {
                m_pressedIn = nullptr;
                runDrag(view, fileDragData());
                return true;
            }
            return false;
        }
        // The menu opens on release, unlike in the folder tree: the press has already gone to the
        // view, so its selection is settled when the pane prepares the menu.
        case QEvent::MouseButtonRelease: {
            auto* m = static_cast<QMouseEvent*>(event);
            m_pressedIn = nullptr;
            if (m->button() != Qt::RightButton)
                return false;
            m_pane.prepareFileListMenu();
            // The report is an ancestor of both viewports, so positions from either view end up in
            // the same coordinates.
            const QPoint p = v->viewport()->mapTo(l, m->position().toPoint());
            m_menus.showMenuAt(menuset::fileList, twips(l, p.x(), true), twips(l, p.y(), false));
            return true;
        }
        default:
            return false;
    }
}

bool FileSystemBinding::eventFilter(QObject* watched, QEvent* event)
{
    const QtFileSystemControls::Controls& c = m_controls.controls();
    QTreeWidget* t = c.folderTree;
    QTreeWidget* l = c.fileList;
    QListView* icons = m_controls.iconView();
    if (t && watched == t->viewport())
        return folderTreeEvent(event);
    // Once the key is up, a later change of the current node no longer counts as a key move.
    if (t && watched == t && event->type() == QEvent::KeyRelease)
        m_keyMove = false;
    if (t && watched == t && event->type() == QEvent::KeyPress && !editing(t)) {
        auto* k = static_cast<QKeyEvent*>(event);
        // Set before the tree sees the key: the current node changes only after this filter has
        // let the event through.
        m_keyMove = true;
        if (k->key() == Qt::Key_F2) {
            m_controls.editNodeName(m_pane.tree().selectedKey());
            return true;
        }
        // The pane's answer decides whether the tree still gets the key; false leaves it to the
        // tree, for the arrow keys for instance.
        return m_pane.treeKeyDown(MSubclass::virtualKeyOf(k->key()), coffrel::shiftState(k->modifiers()));
    }
    // A viewport's parent is its view, which is what fileListEvent works with.
    if ((l && watched == l->viewport()) || (icons && watched == icons->viewport()))
        return fileListEvent(static_cast<QWidget*>(watched)->parentWidget(), event);
    if (((l && watched == l) || (icons && watched == icons)) && event->type() == QEvent::KeyPress &&
        !editing(static_cast<QWidget*>(watched))) {
        auto* k = static_cast<QKeyEvent*>(event);
        if (k->key() == Qt::Key_F2) {
            m_controls.editRowName(m_controls.currentRowKey());
            return true;
        }
        return m_pane.listKeyDown(MSubclass::virtualKeyOf(k->key()), coffrel::shiftState(k->modifiers()));
    }
    // No layout manages the icon view, so it has to follow each change of the list's size here.
    if (l && watched == l && event->type() == QEvent::Resize)
        m_controls.placeIconView();
    return false;
}

}  // namespace coffrel::workspace
