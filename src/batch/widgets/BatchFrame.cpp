/*
 * Builds a tabbed window from tab specs and runs batch work in it on library items or disk files,
 * as m_library selects. Controls are registered by object name and found again through that name,
 * so build has to run before the wiring functions. Rows carry an item index plus the generation of
 * the list they came from, which exposes rows left over from an earlier search. Button work passes
 * through guarded, one run at a time, while step keeps the window responsive and reports an abort.
 * Results go from runOperation through execute to report, which writes the status line.
 */
#include "batch/widgets/BatchFrame.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/widgets/WindowLook.h"
#include "batch/BatchNames.h"
#include "common/Clock.h"
#include "common/Dialogs.h"
#include "common/clsFilePathLists.h"
#include "common/clsStrOP.h"
#include "ui/widgets/Cstatusbar.h"
#include "ui/widgets/DesktopLook.h"
#include "ui/widgets/ModPubShareQt.h"

namespace coffrel::batch {

namespace {
// Holds the item's index in the current item list. Indexes start at 1, so 0 can stand for no item.
constexpr int kItemRole = Qt::UserRole;
// Holds the list generation at the time the row was filled; rowItem compares it with the current
// one.
constexpr int kGenerationRole = Qt::UserRole + 1;
}  // namespace

// Qt::Window makes this a top-level window even when a parent is given.
BatchFrame::BatchFrame(bool library, QWidget* parent) : QWidget(parent, Qt::Window), m_library(library)
{
    // Closing merely hides the window, so its controls and their contents survive until the object
    // itself is destroyed.
    setAttribute(Qt::WA_DeleteOnClose, false);
}

// Each spec becomes one page: a grid of inputs, a button row, then a tree table or the merge list.
// Names should be unique across all tabs, because m_controls keeps the last widget inserted under
// a name.
void BatchFrame::build(const QList<TabSpec>& specs, const QString& sourceLabel)
{
    auto* v = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(sourceLabel, this));
    m_source = new QComboBox(this);
    m_source->setEditable(true);
    m_source->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // A combo box has a line edit only once it is editable, so this must follow setEditable. The
    // filter supplies the double click that selects everything.
    if (m_source->lineEdit())
        m_source->lineEdit()->installEventFilter(this);
    top->addWidget(m_source, 1);
    auto* pick = new QPushButton(QStringLiteral("..."), this);
    pick->setObjectName(QStringLiteral("Command7"));
    m_controls.insert(QStringLiteral("Command7"), pick);
    top->addWidget(pick);
    m_abortButton = new QPushButton(coffrel::commandIcon(QStringLiteral("process-stop")), QStringLiteral("中止"), this);
    // The click just raises a flag, which a running loop sees through the result of step. The
    // button sits outside m_tabs, so it stays usable while guarded has the tabs disabled.
    connect(m_abortButton, &QPushButton::clicked, this, [this] { m_abort = true; });
    top->addWidget(m_abortButton);
    v->addLayout(top);

    m_tabs = new QTabWidget(this);
    m_tabs->setUsesScrollButtons(true);
    int selectAll = 0;
    for (const TabSpec& spec : specs) {
        auto* page = new QWidget(m_tabs);
        auto* pv = new QVBoxLayout(page);
        auto* grid = new QGridLayout;
        // The grid has eight columns, which hold four label and control pairs. Short inputs start
        // at columns 0, 2, 4 and 6; after the fourth, col reaches 8 and the next input begins a
        // new row.
        int col = 0, row = 0;
        for (const InputSpec& in : spec.inputs) {
            const QString name = QString::fromUtf8(in.name);
            const QString label = QString::fromUtf8(in.label);
            QWidget* w = nullptr;
            switch (in.kind) {
            case InputSpec::Edit: {
                auto* e = new QLineEdit(QString::fromUtf8(in.initial), page);
                w = e;
                break;
            }
            case InputSpec::Check: {
                auto* c = new QCheckBox(label, page);
                // The box starts ticked for exactly "1"; other text, including an empty string,
                // leaves it clear.
                c->setChecked(QByteArray(in.initial) == "1");
                w = c;
                break;
            }
            case InputSpec::Combo: {
                // The initial value is not used for a combo box. Its entries are added after
                // build, as wireTitleTableEdits does for Combo1_1.
                auto* c = new QComboBox(page);
                w = c;
                break;
            }
            case InputSpec::Option: {
                auto* o = new QRadioButton(label, page);
                o->setChecked(QByteArray(in.initial) == "1");
                w = o;
                break;
            }
            case InputSpec::Text: {
                auto* t = new QPlainTextEdit(QString::fromUtf8(in.initial), page);
                t->setMinimumHeight(80);
                w = t;
                break;
            }
            case InputSpec::Note: {
                w = new QLabel(label, page);
                break;
            }
            }
            w->setObjectName(name);
            // The tip pointer is read directly, so it must not be null; an empty string means no
            // tooltip.
            if (*in.tip)
                w->setToolTip(QString::fromUtf8(in.tip));
            // An input without a name still appears, but the lookup functions cannot find it.
            if (!name.isEmpty())
                m_controls.insert(name, w);
            const bool labelled = in.kind == InputSpec::Edit || in.kind == InputSpec::Combo || in.kind == InputSpec::Text;
            // Text and note inputs take a whole row, so a partly filled row is closed first. With
            // col at 4 in row 2, the widget goes to row 3 and the next input starts at row 4,
            // column 0.
            if (in.kind == InputSpec::Text || in.kind == InputSpec::Note) {
                if (col > 0) {
                    ++row;
                    col = 0;
                }
                if (labelled)
                    grid->addWidget(new QLabel(label, page), row, 0);
                grid->addWidget(w, row, 1, 1, 7);
                ++row;
                continue;
            }
            if (labelled) {
                grid->addWidget(new QLabel(label, page), row, col);
                grid->addWidget(w, row, col + 1);
            } else {
                // Check boxes, and radio buttons alike, carry their own caption, so they span the
                // label column as well and stay aligned with the labelled pairs.
                grid->addWidget(w, row, col, 1, 2);
            }
            col += 2;
            if (col >= 8) {
                col = 0;
                ++row;
            }
        }
        pv->addLayout(grid);
        auto* buttons = new QHBoxLayout;
        for (const ButtonSpec& b : spec.buttons) {
            auto* pb = new QPushButton(QString::fromUtf8(b.caption), page);
            pb->setObjectName(QString::fromUtf8(b.name));
            if (*b.tip)
                pb->setToolTip(QString::fromUtf8(b.tip));
            m_controls.insert(QString::fromUtf8(b.name), pb);
            buttons->addWidget(pb);
        }
        auto* all = new QPushButton(coffrel::commandIcon(QStringLiteral("edit-select-all")), QStringLiteral("全选"), page);
        // The counter runs across all tabs, giving Command36_0 on the first tab, Command36_1 on
        // the second and so on, whether the tab has a table or the merge list.
        all->setObjectName(QStringLiteral("Command36_%1").arg(selectAll++));
        m_controls.insert(all->objectName(), all);
        buttons->addWidget(all);
        buttons->addStretch(1);
        pv->addLayout(buttons);
        // A table number of zero or more is the key under which the tree is stored. A negative
        // number asks for the merge list instead, and since one pointer holds that list, at most
        // one tab should use it.
        if (spec.table >= 0) {
            auto* t = new QTreeWidget(page);
            t->setRootIsDecorated(false);
            t->setSelectionMode(QAbstractItemView::ExtendedSelection);
            t->setUniformRowHeights(true);
            t->setProperty("tableIndex", spec.table);
            t->setHeaderLabels({QStringLiteral("新名称"), QStringLiteral("原名称")});
            m_tables.insert(spec.table, t);
            pv->addWidget(t, 1);
            const int index = spec.table;
            connect(all, &QPushButton::clicked, t, &QTreeWidget::selectAll);
            // A rename box is added below the table just for the tables that nameBoxOf knows.
            if (const int box = nameBoxOf(index); box >= 0) {
                auto* name = new QLineEdit(page);
                name->setObjectName(QStringLiteral("Text35_%1").arg(box));
                name->installEventFilter(this);
                m_controls.insert(name->objectName(), name);
                pv->addWidget(name);
            }
            // The name box is filled before rowClicked runs, so that handler already finds the
            // clicked row's name in it.
            connect(t, &QTreeWidget::itemClicked, this, [this, index](QTreeWidgetItem* it, int) {
                if (QLineEdit* name = nameBox(index))
                    name->setText(rowName(index, it));
                rowClicked(index, it);
            });
            connect(t, &QTreeWidget::itemDoubleClicked, this,
                    [this, index](QTreeWidgetItem* it, int) { rowDoubleClicked(index, it); });
        } else {
            m_mergeList = new QListWidget(page);
            m_mergeList->setSelectionMode(QAbstractItemView::ExtendedSelection);
            pv->addWidget(m_mergeList, 1);
            connect(all, &QPushButton::clicked, m_mergeList, &QListWidget::selectAll);
        }
        m_tabs->addTab(page, QString::fromUtf8(spec.caption));
    }
    v->addWidget(m_tabs, 1);
    auto* statusRow = new QHBoxLayout;
    m_statusStrip = new QWidget(this);
    m_statusStrip->setObjectName(QStringLiteral("PicStatus"));
    m_statusStrip->setFixedHeight(27);
    m_statusBar = coffrel::makeStatusBar(this, m_statusStrip, 1);
    m_status = m_statusBar->panel(1);
    if (m_status)
        m_status->setTextInteractionFlags(Qt::TextSelectableByMouse);
    statusRow->addWidget(m_statusStrip, 1);
    m_progress = new QProgressBar(this);
    m_progress->setMaximumWidth(220);
    m_progress->setVisible(false);
    statusRow->addWidget(m_progress);
    v->addLayout(statusRow);
    // The window's back picture: the program's default wallpaper.
    setFormPictureWallPaper(this, 0);
}

BatchFrame::~BatchFrame() = default;

// The panel does not follow the strip by itself, so its width is set again and the background
// repainted after each resize. The check lets a resize arrive before build has created the bar.
void BatchFrame::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    if (m_statusBar && m_statusStrip) {
        m_statusBar->pwidth(1, m_statusStrip->width());
        coffrel::paintStatusBarBack(m_statusBar.get());
    }
}

// Maps a table number to the suffix of its Text35 box, or -1 when it has none. Table 8 uses
// Text35_6, for example, while table 11 has a box, number 7, in the library window alone.
int BatchFrame::nameBoxOf(int table) const
{
    static const QHash<int, int> boxes{{0, 3}, {1, 4}, {2, 1}, {3, 2}, {8, 6}, {9, 5}, {12, 0}};
    if (m_library && table == 11)
        return 7;
    return boxes.value(table, -1);
}

// Gives null both for a table without a name box and when no such box was built, so callers must
// test the result.
QLineEdit* BatchFrame::nameBox(int table) const
{
    const int box = nameBoxOf(table);
    return box >= 0 ? edit(QStringLiteral("Text35_%1").arg(box)) : nullptr;
}

// Returns the row's item index, or 0 for a null row or one whose stored generation differs from
// the current list. A row filled at generation 4 gives 0 once the list is at 5, which keeps an old
// index from being applied to a different item.
qint32 BatchFrame::rowItem(QTreeWidgetItem* row) const
{
    const quint64 now = m_library ? m_libraryItems.generation() : m_diskItems.generation();
    return row && row->data(0, kGenerationRole).toULongLong() == now ? row->data(0, kItemRole).toInt() : 0;
}

// A double click in a name box or the source box selects its whole text.
bool BatchFrame::eventFilter(QObject* watched, QEvent* e)
{
    // Returning true swallows the event, otherwise the line edit would go on to select just the
    // word under the mouse.
    if (e->type() == QEvent::MouseButtonDblClick) {
        if (auto* box = qobject_cast<QLineEdit*>(watched)) {
            box->selectAll();
            return true;
        }
    }
    return QWidget::eventFilter(watched, e);
}

// Connects the controls that edit column 0 of table 13. The handlers use that table directly, so
// the window must have been built with it.
void BatchFrame::wireTitleTableEdits()
{
    if (QComboBox* modes = combo(QStringLiteral("Combo1_1"))) {
        modes->addItems(titleModes());
        // The activated signal comes from a user's choice, even when the same entry is picked
        // again, so a mode can be repeated; filling the list in code does not trigger it.
        connect(modes, &QComboBox::activated, this, [this, modes](int) { guarded([this, modes] { titleMode(modes->currentText()); }); });
    }
    on(QStringLiteral("Command40"), [this] {
        const QString find = edit(QStringLiteral("Text32"))->text(), rep = edit(QStringLiteral("Text33"))->text();
        QTreeWidget* t = table(13);
        for (int i = 0; i < t->topLevelItemCount(); ++i)
            t->topLevelItem(i)->setText(0, replaceInName(t->topLevelItem(i)->text(0), find, rep));
        showBatchStatus(QStringLiteral("替换完成。"));
    });
    // The three buttons share m_titleSequence and differ in the index they pass. The titles are
    // marked together as a list and written back when no message is returned, so a refused mark
    // leaves the table as it was.
    for (int i = 0; i < 3; ++i)
        on(QStringLiteral("Command41_%1").arg(i), [this, i] {
            QTreeWidget* t = table(13);
            QStringList titles;
            for (int r = 0; r < t->topLevelItemCount(); ++r)
                titles << t->topLevelItem(r)->text(0);
            const QString msg = applySequenceMark(titles, m_titleSequence, i);
            if (!msg.isEmpty()) {
                showBatchStatus(msg);
                return;
            }
            for (int r = 0; r < t->topLevelItemCount(); ++r)
                t->topLevelItem(r)->setText(0, titles[r]);
        });
}

// The order matters: extractTitles works out which lines to take from the position among the first
// five entries, and it compares the last two by their text. Change both places together.
QStringList titleModes()
{
    return {QStringLiteral("第一行"), QStringLiteral("第二行"), QStringLiteral("第三行"), QStringLiteral("前两行"),
            QStringLiteral("前三行"), QStringLiteral("某字符串之前"), QStringLiteral("某字符串之后")};
}

// An index for which the list has no item gives an empty name.
QString BatchFrame::itemName(qint32 index) const
{
    if (m_library) {
        const LibraryItem* it = m_libraryItems.at(index);
        return it ? it->name : QString();
    }
    const DiskItem* it = m_diskItems.at(index);
    return it ? it->name : QString();
}

// The execute call is an argument of report, so it has finished, and has stored its error, before
// report builds the status text.
void BatchFrame::wireExecutes(const QList<ExecuteSpec>& executes)
{
    for (const ExecuteSpec& e : executes)
        on(QString::fromUtf8(e.command),
           [this, e] { report(QString::fromUtf8(e.prefix), execute(e.table, e.code), QString::fromUtf8(e.suffix)); });
}

// The start folder is a function so that it is evaluated at each click and follows the current
// state rather than the state at wiring time.
void BatchFrame::wireDefinitionFiles(const std::function<QString()>& startFolder, const QString& filter)
{
    on(QStringLiteral("Command18"), [=, this] {
        const QString f = coffrel::Dialogs::saveFileName(QStringLiteral("请选择要保存的查找替换串定义文件."), startFolder(), coffrel::dialogFilterToQt(filter));
        if (f.isEmpty())
            return;
        // An existing file is replaced only when the user says so (and then in one step, never half written).
        if (QFileInfo::exists(f) && !coffrel::Dialogs::askYesNo(QStringLiteral("文件存在，要覆盖吗？"), QStringLiteral("提示")))
            return;
        // The editor separates lines with a bare line feed while the file gets carriage return and
        // line feed; loading converts them back.
        clsStrOP::saveDefinitionFile(f, text(QStringLiteral("Text26"))->toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n")));
    });
    on(QStringLiteral("Command19"), [=, this] {
        const QString f = coffrel::Dialogs::openFileName(QStringLiteral("请选择查找替换串定义文件."), startFolder(), coffrel::dialogFilterToQt(filter));
        QString t;
        if (!f.isEmpty() && clsStrOP::loadDefinitionFile(f, t))
            text(QStringLiteral("Text26"))->setPlainText(t.replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    });
}

// The box contents are read here and copied into the rule, so typing during a run cannot change
// how later titles are treated.
TitleRule BatchFrame::replaceRule() const
{
    const QString find = boxText(QStringLiteral("Text7")), rep = boxText(QStringLiteral("Text6"));
    return [=](const QString& t) { return replaceInName(t, find, rep); };
}

TitleRule BatchFrame::cutRule(int mode) const
{
    const QString mark = boxText(QStringLiteral("Text5"));
    const bool withMark = ticked(QStringLiteral("Check17"));
    return [=](const QString& t) { return cutAtMark(t, mark, mode, withMark); };
}

// A width outside 1 to 10 falls back to 3, so 0 and 12 both give 3 while 5 is kept.
TitleRule BatchFrame::chineseNumberRule() const
{
    qint32 w = boxNumber(QStringLiteral("Text25"));
    if (w < 1 || w > 10)
        w = 3;
    const QString before = boxText(QStringLiteral("Text22")), after = boxText(QStringLiteral("Text23"));
    return [=](const QString& t) { return chineseNumberName(t, before, after, w); };
}

// No value means there is nothing to do, because Text2 or Text3 is empty. One leading dot is
// dropped, so ".txt" and "txt" give the same result.
std::optional<QString> BatchFrame::newExtension() const
{
    QString ext = boxText(QStringLiteral("Text3"));
    if (boxText(QStringLiteral("Text2")).isEmpty() || ext.isEmpty())
        return std::nullopt;
    if (ext.startsWith(QLatin1Char('.')))
        ext.remove(0, 1);
    return ext;
}

// No value comes back when Text4 is empty or the number is negative. A width of 0 or above 6
// becomes 4, so 3 stays 3 and 9 turns into 4.
std::optional<qint32> BatchFrame::digitCount() const
{
    if (boxText(QStringLiteral("Text4")).isEmpty())
        return std::nullopt;
    const qint32 w = boxNumber(QStringLiteral("Text24"));
    if (w < 0)
        return std::nullopt;
    return w == 0 || w > 6 ? 4 : w;
}

// Shows a finished search of n items; a negative index sends it to the merge list. Columns must be
// set up before the header is replaced, since setupColumns writes all the captions anew, and a
// negative column keeps the standard ones.
void BatchFrame::showCollected(int index, int layout, qint32 n, const QString& prefix, const QString& suffix, int column,
                               const QString& header)
{
    if (index < 0) {
        fillMergeList();
    } else {
        setupColumns(index, layout);
        if (column >= 0)
            table(index)->headerItem()->setText(column, header);
        fillRows(index, layout);
    }
    report(prefix, n, suffix);
}

void BatchFrame::report(const QString& prefix, qint32 n, const QString& suffix)
{
    const QString why = takeRunError();
    showBatchStatus(prefix + QString::number(n) + suffix + (why.isEmpty() ? QString() : QStringLiteral(" ") + why));
}

// Fills column 0 of table 13 with titles taken from the text that textOf supplies for each row.
// Bad limits, a cancelled prompt and unknown modes all return before a row is touched.
void BatchFrame::extractTitles(const QString& mode, const std::function<QString(QTreeWidgetItem*)>& textOf)
{
    const qint32 limit = boxNumber(QStringLiteral("Text34"));
    if (limit < 0)
        return;
    QString marker;
    const bool atMark = mode == QStringLiteral("某字符串之前") || mode == QStringLiteral("某字符串之后");
    if (atMark) {
        const auto a = coffrel::Dialogs::inputBox(QStringLiteral("请输入限定字符串。"), QStringLiteral("限定字符串"));
        if (!a || a->isEmpty())
            return;
        marker = *a;
    }
    // The first five modes take lines; the last two are the marker's.
    const int m = int(titleModes().mid(0, 5).indexOf(mode));
    if (m < 0 && !atMark)
        return;
    QTreeWidget* t = table(13);
    for (int i = 0; i < t->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = t->topLevelItem(i);
        const QString text = textOf(row);
        row->setText(0, atMark ? titleAtMark(text, marker, mode == QStringLiteral("某字符串之后"), limit)
                               : titleFromLines(text, m < 3 ? m + 1 : m - 1, m >= 3, limit));
    }
}

// A name without a button is skipped silently, so shared wiring also works for windows that lack
// some of the buttons. Every handler connected here runs inside guarded.
void BatchFrame::on(const QString& name, const std::function<void()>& fn)
{
    if (QPushButton* b = button(name))
        connect(b, &QPushButton::clicked, this, [this, fn] { guarded(fn); });
}

// Gives null for an unknown name and also for a widget of another type. boxText and ticked rely on
// this to try one control type after the other.
template <class T>
static T* control(const QHash<QString, QWidget*>& c, const QString& name)
{
    return qobject_cast<T*>(c.value(name));
}

QLineEdit* BatchFrame::edit(const QString& name) const { return control<QLineEdit>(m_controls, name); }
QCheckBox* BatchFrame::check(const QString& name) const { return control<QCheckBox>(m_controls, name); }
QComboBox* BatchFrame::combo(const QString& name) const { return control<QComboBox>(m_controls, name); }
QRadioButton* BatchFrame::option(const QString& name) const { return control<QRadioButton>(m_controls, name); }
QPlainTextEdit* BatchFrame::text(const QString& name) const { return control<QPlainTextEdit>(m_controls, name); }
QPushButton* BatchFrame::button(const QString& name) const { return control<QPushButton>(m_controls, name); }

QString BatchFrame::statusText() const
{
    return m_status ? m_status->text() : QString();
}

void BatchFrame::showBatchStatus(const QString& text)
{
    if (m_status)
        m_status->setText(text);
    // Lets the new text appear at once during a long run. It also delivers waiting clicks, so
    // other handlers may run before this returns.
    QCoreApplication::processEvents();
}

// Text is trimmed, so a box holding just spaces counts as empty. A missing control gives an empty
// string too.
QString BatchFrame::boxText(const QString& name) const
{
    if (QLineEdit* e = edit(name))
        return e->text().trimmed();
    if (QComboBox* c = combo(name))
        return c->currentText().trimmed();
    return {};
}

qint32 BatchFrame::boxNumber(const QString& name) const
{
    return numberAtStart(boxText(name));
}

bool BatchFrame::ticked(const QString& name) const
{
    if (QCheckBox* c = check(name))
        return c->isChecked();
    if (QRadioButton* o = option(name))
        return o->isChecked();
    return false;
}

// Runs fn unless another run is active, and returns false if it was refused. Since fn may process
// events, a second command could otherwise start in the middle of the first. Code inside fn must
// not call guarded again, as that call would be turned away.
bool BatchFrame::guarded(const std::function<void()>& fn)
{
    if (m_running) {
        showBatchStatus(QStringLiteral("正在处理，请稍候，或按“中止”。"));
        return false;
    }
    m_running = true;
    // Clears an abort left from an earlier click, which would otherwise stop the new run at its
    // first step.
    m_abort = false;
    m_tabs->setEnabled(false);
    QApplication::setOverrideCursor(Qt::BusyCursor);
    fn();
    QApplication::restoreOverrideCursor();
    m_tabs->setEnabled(true);
    m_running = false;
    return true;
}

void BatchFrame::startProgress(qint32 total)
{
    // The maximum is kept at 1 or more because Qt shows a range of 0 to 0 as an endless busy bar.
    m_progress->setRange(0, qMax(1, total));
    m_progress->setValue(0);
    m_progress->setVisible(total > 1);
    // Starts the 50 millisecond interval that step and letEventsRun measure against.
    m_lastEvents = coffrel::appClock().monotonicMs();
}

void BatchFrame::endProgress()
{
    m_progress->setVisible(false);
}

// Returns false once the user has asked to abort. Events are handled at most every 50
// milliseconds, plus at the last item, to keep the cost per item low: after a start at 0, calls at
// 20 and 40 just return the flag, and one at 60 updates the bar. The flag is read after the
// events, so a click handled here counts at once.
bool BatchFrame::step(qint32 done, qint32 total)
{
    const qint64 now = coffrel::appClock().monotonicMs();
    if (now - m_lastEvents >= 50 || done == total) {
        m_lastEvents = now;
        m_progress->setValue(done);
        QCoreApplication::processEvents();
    }
    return !m_abort;
}

// Serves work that has no item count. It shares its timestamp with step, so mixing the two does
// not process events more often.
void BatchFrame::letEventsRun()
{
    const qint64 now = coffrel::appClock().monotonicMs();
    if (now - m_lastEvents >= 50) {
        m_lastEvents = now;
        QCoreApplication::processEvents();
    }
}

void BatchFrame::setupColumns(int index, int layout)
{
    QTreeWidget* t = table(index);
    if (!t)
        return;
    // The floor of 200 keeps columns usable while the viewport is still narrow. For disk files in
    // layout 3, a viewport of 610 gives w = 600 and columns of 120, 360 and 120.
    const int w = qMax(200, t->viewport()->width() - 10);
    QStringList caps;
    QList<int> widths;
    if (m_library) {
        if (layout == 1) {
            caps = {QStringLiteral("原名称"), QStringLiteral("原大小"), QStringLiteral("原格式")};
            widths = {w / 2, w / 5, w / 10};
        } else if (layout == 3) {
            caps = {QStringLiteral("新名称"), QStringLiteral("原名称"), QStringLiteral("子项目"), QString()};
            widths = {w / 3, w / 3, w / 3, 60};
        } else {
            caps = {QStringLiteral("新名称"), QStringLiteral("原名称"), QStringLiteral("原大小"), QStringLiteral("原格式")};
            widths = {w / 3, w / 3, w / 6, w / 12};
        }
    } else {
        if (layout == 1) {
            caps = {QStringLiteral("原名称")};
            widths = {w};
        } else if (layout == 3) {
            caps = {QStringLiteral("新名称"), QStringLiteral("原名称"), QStringLiteral("子目录")};
            widths = {w / 5, 3 * w / 5, w / 5};
        } else {
            caps = {QStringLiteral("新名称"), QStringLiteral("原名称")};
            widths = {w / 3, 2 * w / 3};
        }
    }
    t->clear();
    t->setColumnCount(int(caps.size()));
    t->setHeaderLabels(caps);
    for (int i = 0; i < widths.size(); ++i)
        t->setColumnWidth(i, widths[i]);
}

// Fills the table from the current item list, with mode being the layout given to setupColumns.
// Rows are collected first and added in one call while painting is off, which is much cheaper than
// inserting them singly.
void BatchFrame::fillRows(int index, int mode)
{
    QTreeWidget* t = table(index);
    if (!t)
        return;
    t->clear();
    t->setUpdatesEnabled(false);
    const quint64 gen = m_library ? m_libraryItems.generation() : m_diskItems.generation();
    const qint32 n = m_library ? m_libraryItems.count() : m_diskItems.count();
    QList<QTreeWidgetItem*> rows;
    rows.reserve(n);
    startProgress(n);
    for (qint32 i = 1; i <= n; ++i) {
        auto* row = new QTreeWidgetItem(rowTexts(i, mode, index));
        row->setData(0, kItemRole, i);
        row->setData(0, kGenerationRole, gen);
        // Library rows can be edited in place; disk rows keep the default flags.
        if (m_library)
            row->setFlags(row->flags() | Qt::ItemIsEditable);
        rows << row;
        // Progress and abort are checked every 500 rows. For 1200 items that is at 500 and 1000,
        // and an abort at 1000 still shows the 1000 rows built so far.
        if (i % 500 == 0 && !step(i, n))
            break;
    }
    t->addTopLevelItems(rows);
    t->setUpdatesEnabled(true);
    endProgress();
}

// The position in the result equals the row's position in the table, and execute depends on that
// when it removes rows by position.
QList<BatchRow> BatchFrame::rowsOf(int index) const
{
    QList<BatchRow> rows;
    QTreeWidget* t = table(index);
    if (!t)
        return rows;
    rows.reserve(t->topLevelItemCount());
    for (int i = 0; i < t->topLevelItemCount(); ++i) {
        QTreeWidgetItem* it = t->topLevelItem(i);
        rows.append({it->data(0, kGenerationRole).toULongLong(), it->data(0, kItemRole).toInt(), it->isSelected()});
    }
    return rows;
}

// Runs one operation on a snapshot of the table's rows and returns how many were applied, or 0 if
// the table does not exist.
qint32 BatchFrame::execute(int index, int code, bool flag, const QString& text)
{
    QTreeWidget* t = table(index);
    if (!t)
        return 0;
    const QList<BatchRow> rows = rowsOf(index);
    RunProgress p;
    // Sets the label without processing events, so the name becomes visible when step next lets
    // the window repaint.
    p.working = [this](const QString& name) {
        if (m_status)
            m_status->setText(QStringLiteral("正在处理<") + name + QStringLiteral("> ..."));
    };
    p.step = [this](qint32 done, qint32 total) { return step(done, total); };
    startProgress(qint32(rows.size()));
    const RunResult r = runOperation(rows, code, flag, text, p);
    endProgress();
    m_runError = r.lastError;
    // Applied rows leave the table, except in table 11, which keeps them. Taking a row out of the
    // tree hands its ownership to the caller, so it has to be deleted here.
    if (index != 11) {
        t->setUpdatesEnabled(false);
        for (qint32 pos : r.appliedRows)  // last row first: the positions still to come stay valid
            delete t->takeTopLevelItem(pos);
        t->setUpdatesEnabled(true);
    }
    // Stale rows take precedence over the hint to select something, which appears when rows remain
    // but none was applied.
    if (r.stale > 0)
        showBatchStatus(QStringLiteral("表中内容已被其他搜索替换，请重新搜索后再执行。"));
    else if (t->topLevelItemCount() > 0 && r.applied == 0)
        showBatchStatus(m_library ? QStringLiteral("请先选中要处理的文档.") : QStringLiteral("请先选中要处理的文件."));
    // Comes last so that a concrete error replaces the more general messages above when nothing
    // was applied.
    if (!r.lastError.isEmpty() && r.applied == 0)
        showBatchStatus(r.lastError);
    return r.applied;
}

// Entries carry the same index and generation roles as the table rows, so they can be matched to
// the item list in the same way.
void BatchFrame::fillMergeList()
{
    if (!m_mergeList)
        return;
    m_mergeList->clear();
    const qint32 n = m_library ? m_libraryItems.count() : m_diskItems.count();
    const quint64 gen = m_library ? m_libraryItems.generation() : m_diskItems.generation();
    for (qint32 i = 1; i <= n; ++i) {
        auto* it = new QListWidgetItem(itemName(i), m_mergeList);
        it->setData(kItemRole, i);
        it->setData(kGenerationRole, gen);
    }
}

}  // namespace coffrel::batch
