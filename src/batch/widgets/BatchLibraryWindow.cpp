/*
 * Runs batch changes on a library's entries and categories, one tab per kind of change. One table
 * describes the tabs' boxes and buttons, another ties search and preview buttons to the function
 * that collects their items, and the two meet through the control names. A search settles the
 * source category, empties the shared item array, collects into it and shows the result. The
 * execute buttons later work on the selected rows, which find their item by index and collection
 * generation, so a row of an earlier collection is skipped; the editable title tables keep the
 * entry id itself.
 */
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>

#include "batch/BatchNames.h"
#include "batch/widgets/BatchWindows.h"
#include "common/Dialogs.h"
#include "common/FileOps.h"
#include "common/Provided.h"
#include "common/clsFilePath.h"
#include "library/ctreebook.h"
#include "workspace/WorkspaceHooks.h"

using namespace coffrel::batch;
using K = InputSpec;

namespace {
// Column 0 of an item row holds the item index under Qt::UserRole and the generation of its
// collection under the next role, so the first free one is + 2. The editable title rows (tables 7
// and 13) put the entry id here and can be applied without the item array.
constexpr int kIdRole = Qt::UserRole + 2;

// The control names are keys: searches() and wire() look boxes and buttons up by the same strings,
// so a name changed here must be changed there too. The number after a caption is the table's own,
// not the tab's position: "更改类型" comes first but owns table 1.
QList<TabSpec> libraryTabs()
{
    const char* search = "按限定类型搜索文档";
    return {
        {"更改类型", 1, {{K::Edit, "Text2", "原类型：", "txt"}, {K::Edit, "Text3", "新类型：", "htm"}, {K::Check, "Check3", "包括子类", "1"}},
         {{"Command46", "搜索文档", search}, {"Command1", "表中更改", "预改文档类型（还在表中，没有实施）"},
          {"Command22", "执行更改文档类型", "实施更改类型（在书库中更改）"}}},
        {"更改数字", 0, {{K::Edit, "Text4", "限定类型：", "txt"}, {K::Edit, "Text24", "数字位数：", "4"}, {K::Check, "Check2", "包括子类", "1"}},
         {{"Command45", "搜索文档", search}, {"Command3", "表中更改", "更改文件名称的数字(格式化为相同位数)"},
          {"Command21", "实施改名", "在书库中更改选定文档名称"}}},
        {"去掉前部分", 3, {{K::Edit, "Text8", "限定类型：", "txt"}, {K::Edit, "Text5", "指定标志符：", "_"}, {K::Check, "Check1", "包括子类", "1"},
                          {K::Check, "Check17", "包括标志符", "1", "删除时包括标志符"}},
         {{"Command44", "搜索文档", search}, {"Command12", "去掉前部分", "去掉文件名指定字符前部分"}, {"Command11", "去掉后部分", "去掉文件名指定字符后部分"},
          {"Command24", "执行更名", "在书库中更改选定文档名称"}}},
        {"文档名替换", 2, {{K::Edit, "Text9", "限定类型：", "txt"}, {K::Edit, "Text7", "源串:", "index"}, {K::Edit, "Text6", "替换串:", "0000"},
                          {K::Check, "Check4", "包括子类", "1"}},
         {{"Command43", "搜索文档", search}, {"Command4", "表中替换", "预替换文件名称中字符"}, {"Command23", "执行替换", "在书库中更改选定文档名称"}}},
        {"移动子目录文档", 4, {{K::Edit, "Text10", "目标路径：", ""}, {K::Edit, "Text11", "限定类型：", "txt"}, {K::Check, "Check5", "包括子类", "1"},
                              {K::Check, "Check6", "删除空目录", "1"}, {K::Edit, "Text12", "超过(个文件的目录不移动)：", "3"}},
         {{"Command2", "..."}, {"Command5", "搜索文档", search}, {"Command25", "将原目录子目录下文件移动到目标路径"}}},
        {"类名替换", 12, {{K::Edit, "Text14", "源串:", "index"}, {K::Edit, "Text13", "替换串:", "0000"}, {K::Check, "Check7", "包括子类", "1"}},
         {{"Command42", "搜索书类"}, {"Command10", "表中替换", "预替换目录名称中字符"}, {"Command33", "执行替换", "在书库中替换选中书类名称"}}},
        {"删除同类型文档", 5, {{K::Edit, "Text15", "限定类型：", "htm"}, {K::Check, "Check8", "包括子类", "1"}},
         {{"Command8", "搜索文档", search}, {"Command26", "删除选定文档", "在书库中删除选定文档"}}},
        {"删除同名文档", 6, {{K::Edit, "Text16", "限定文件名：", "说明.htm"}},
         {{"Command16", "搜索文档", "搜索指定文档"}, {"Command27", "删除选定文件", "在书库中删除选定文档"}}},
        {"批量改名", 7, {{K::Edit, "Text17", "限定类型：", "txt"}, {K::Edit, "Text18", "前缀：", "a"}, {K::Edit, "Text19", "中间数字起始：", "1"},
                        {K::Edit, "Text28", "中间数字位数：", "4"}, {K::Edit, "Text36", "后缀：", ""}},
         {{"Command6", "搜索文档", "按现定类型搜索文档"}, {"Command20", "表中改名", "按设定参数预改文档名称"}, {"Command9", "执行改名", "在书库中更改选定文档名称"}}},
        {"移到相应子类", 8, {{K::Edit, "Text20", "限定类型：", "txt"}, {K::Note, "", "说明: 以文档名数字前部分建立子类并将该文档移到此子类"},
                            {K::Note, "LabelTarget", "目标书类："}},
         {{"Command48", "搜索文档", search}, {"Command13", "列表移动", "在表中列出移动方案"}, {"Command29", "执行移动", "将表中方案把选定文档移到相应子书类"}}},
        {"改中文数字", 9, {{K::Edit, "Text21", "限定类型：", "txt"}, {K::Edit, "Text22", "数字前限定符：", "第"}, {K::Edit, "Text23", "数字后限定符：", "章"},
                          {K::Edit, "Text25", "数字位数：", "3"}, {K::Check, "Check11", "包括子类", "1"}},
         {{"Command47", "搜索文档", search}, {"Command14", "表中预改", "将文件名称中中文数字改成阿拉伯数字"},
          {"Command30", "执行更改", "说明: 将文件名称中中文数字改成格式化阿拉伯数字"}}},
        {"HTM到TXT", 10, {{K::Edit, "Text27", "限定类型：", "htm"}, {K::Check, "Check13", "包括子类", "1"}},
         {{"Command15", "搜索文档", search}, {"Command31", "转换HTM到TXT", "在书库中转换选定文档"}}},
        {"文本内容替换", 11, {{K::Text, "Text26", "查找替换串:", ""}, {K::Note, "", R"(说明：查找串与替换串以\#/分开)"}, {K::Check, "Check12", "包括子类", "1"}},
         {{"Command19", "载入串定义"}, {"Command18", "保存串定义"}, {"Command17", "搜索文档", search},
          {"Command32", "执行替换", "在书库中按定义替换选定文档内容"}, {"Command50", "除去空行", "在书库中删除选定文档中的空行"}}},
        {"内容合并", -1, {{K::Edit, "Text29", "限定类型：", "txt"}, {K::Combo, "Combo1_0", "排序：", ""}, {K::Check, "Check15", "标题作标签", "1"},
                         {K::Check, "Check9", "删除原主题", ""}, {K::Edit, "Text30", "合并后文档名：", ""}},
         {{"Command34", "搜索文档"}, {"Command35", "内容合并", "在书库中将选定文档合并到指定新文档"}}},
        {"提取标题", 13, {{K::Edit, "Text31", "限定类型：", "txt"}, {K::Combo, "Combo1_1", "提取方式：", ""}, {K::Edit, "Text34", "限长:", "60"},
                         {K::Check, "Check10", "包括子类", ""}, {K::Edit, "Text32", "原串", "原串"}, {K::Edit, "Text33", "新串", "新串"}},
         {{"Command38", "搜索文档"}, {"Command40", "表中替换标题-〉", "按右边指定替换表中标题"}, {"Command41_0", "前加顺序"}, {"Command41_1", "后加顺序"},
          {"Command41_2", "移去顺序"}, {"Command39", "实施更改标题", "在书库中更改选定文档标题"}}},
        {"删除起始空行", 14, {{K::Edit, "Text37", "限定类型：", "txt"}, {K::Check, "Check14", "包括子类", "1"}},
         {{"Command37", "搜索文档", "按现定类型搜索文档"}, {"Command28", "执行删除"}}},
    };
}
}  // namespace

Form批量修改书库* Form批量修改书库::instance()
{
    return onlyWindow<Form批量修改书库>();
}

Form批量修改书库::Form批量修改书库(QWidget* parent) : BatchFrame(true, parent)
{
    setWindowTitle(QStringLiteral("批量修改保密库内容"));
    // Everything below looks up controls by name, so build() has to have made them first; wire()
    // depends on it in the same way.
    build(libraryTabs(), QStringLiteral("源类(公用)："));
    resize(1100, 740);
    combo(QStringLiteral("Combo1_0"))->addItems({QStringLiteral("数字顺序"), QStringLiteral("字符串顺序"), QStringLiteral("汉字顺序")});
    // This counts tab positions from 0, not table numbers: 6 is the seventh tab, "删除同类型文档", whose
    // table is 5.
    tabs()->setCurrentIndex(6);
    button(QStringLiteral("Command36_14"))->setToolTip(QStringLiteral("选中全部（用于更改类型）"));
    // The target of "移到相应子类" is the sub-category each row names: its label stays hidden.
    if (auto* target = findChild<QLabel*>(QStringLiteral("LabelTarget")))
        target->hide();
    wire();
}

// Makes a category the current source. One already in the box is found by its id and keeps its
// place; a new one goes in at the top, so the end of the list holds the entries added longest ago.
void Form批量修改书库::setBooklxid(qint32 id)
{
    if (!m_book || id <= 0)
        return;
    // The source must be a category, so for any other entry the category it lies in is taken.
    if (!m_book->ispath(id))
        id = m_book->pidByID(id);
    const QString title = m_book->BTByID(id);
    // No title means there is nothing to show for this id; the box stays as it was.
    if (title.isEmpty())
        return;
    int at = -1;
    for (int i = 0; i < source()->count(); ++i)
        if (source()->itemData(i).toInt() == id)
            at = i;
    if (at < 0) {
        // The last entry goes before the new one comes in, which holds the list at 20: with 20
        // entries, index 19 is dropped and the insertion makes 20 again.
        if (source()->count() >= 20)
            source()->removeItem(source()->count() - 1);
        source()->insertItem(0, title, id);
        at = 0;
    }
    source()->setCurrentIndex(at);
}

// Compares the box's text with its entries and does not use the current index. Text that matches
// no entry, or only entries whose stored id is 0, gives 0, which the callers treat as "no source".
qint32 Form批量修改书库::sourceCategory() const
{
    const QString t = source()->currentText();
    for (int i = 0; i < source()->count(); ++i)
        if (source()->itemText(i) == t && source()->itemData(i).toInt() != 0)
            return source()->itemData(i).toInt();
    return 0;
}

// The same lookup for callers that leave the message to it. Those with wording of their own call
// sourceCategory() directly, otherwise two texts would follow each other in the status line.
qint32 Form批量修改书库::getSourceCategory()
{
    const qint32 id = sourceCategory();
    if (id == 0)
        showBatchStatus(noSourceText());
    return id;
}

// An empty string means the library can be used; the callers test isEmpty() and put their own
// prefix before any other answer.
QString Form批量修改书库::libraryProblem() const
{
    if (!m_book || !m_book->openOK())
        return QStringLiteral("书库未打开");
    return {};
}

// The order of the texts is the order of the columns, so it has to agree with the layout of the
// same number: 1 is name, size, type; 2 puts the new value in front of these; 3 is new value,
// name, target. An index without an item gives an empty list.
QStringList Form批量修改书库::rowTexts(qint32 index, int mode, int) const
{
    const LibraryItem* it = m_libraryItems.at(index);
    if (!it)
        return {};
    const QString size = fileUtility().lenKstr(it->size, false);
    if (mode == 1)
        return {it->name, size, it->type};
    // A problem found while collecting is shown in the new value's own column, as "problem：new
    // value", so it can be seen before anything is executed.
    const QString newValue = it->problem.isEmpty() ? it->newValue : it->problem + QStringLiteral("：") + it->newValue;
    if (mode == 2)
        return {newValue, it->name, size, it->type};
    return {newValue, it->name, it->target};
}

QString Form批量修改书库::rowName(int, QTreeWidgetItem* row) const
{
    return itemName(rowItem(row));
}

// Only the title table reacts: the clicked row's new title goes into the "原串" box, ready to be
// shortened to the part that "Command40" should replace.
void Form批量修改书库::rowClicked(int table, QTreeWidgetItem* row)
{
    if (table == 13)
        edit(QStringLiteral("Text32"))->setText(row->text(0));
}

void Form批量修改书库::rowDoubleClicked(int table, QTreeWidgetItem* row)
{
    if (!m_book)
        return;
    // Rows of the two title tables carry the entry id, so they open without a look at the item
    // array.
    if (table == 7 || table == 13) {
        m_book->showShell(row->data(0, kIdRole).toInt(), true);
        return;
    }
    // An index means something only within the collection it was made for. After another search
    // the same number could name a different entry, so the generation is compared before the item
    // is fetched.
    const LibraryItem* it = row->data(0, Qt::UserRole + 1).toULongLong() == m_libraryItems.generation()
                                ? m_libraryItems.at(row->data(0, Qt::UserRole).toInt())
                                : nullptr;
    if (it && it->id >= 1)
        m_book->showShell(it->id, false);
}

// The flag and the text of the shared interface are not used for a library; an operation that
// needs a text must hand it to m_book beforehand, as "Command32" does with its definitions.
RunResult Form批量修改书库::runOperation(const QList<BatchRow>& rows, int code, bool, const QString&, const RunProgress& p)
{
    if (!m_book)
        return {};
    return runLibraryOperation(*m_book, m_libraryItems, rows, code, p);
}

// The start category comes as a function so that it is worked out only once both the library and
// the picker are there; getSourceCategory() may write to the status line, which should not happen
// when no picker can open. No value means that no picker was shown.
std::optional<qint32> Form批量修改书库::pickCategory(const std::function<qint32()>& start)
{
    if (!m_book)
        return std::nullopt;
    auto* picker = coffrel::provided<coffrel::workspace::LibraryListWindow>();
    if (!picker)
        return std::nullopt;
    return picker->pick(m_book, start());
}

void Form批量修改书库::pickSource()
{
    const std::optional<qint32> id = pickCategory([this] { return getSourceCategory(); });
    if (id && *id > 0)
        setBooklxid(*id);
}

// Picks the category that "移动子目录文档" moves into. The picker opens at the last target or, before
// there is one, at the source. The id in m_targetId is what the move uses; Text10 shows its path.
void Form批量修改书库::pickTarget()
{
    const std::optional<qint32> picked = pickCategory([this] { return m_targetId ? m_targetId : getSourceCategory(); });
    if (!picked)
        return;
    qint32 id = *picked;
    // A picked entry stands for its category, as in setBooklxid(). The parent lookup can itself
    // give 0, so the test for 0 has to come after it.
    if (id > 0 && !m_book->ispath(id))
        id = m_book->pidByID(id);
    if (id == 0) {
        // Clearing the id is enough to block the move even though Text10 keeps its old path,
        // because "Command5" asks for both.
        m_targetId = 0;
        showBatchStatus(QStringLiteral("资料类不存在。"));
        return;
    }
    m_targetId = id;
    edit(QStringLiteral("Text10"))->setText(m_book->getPPathName(id, true));
}

// One search or preview of a tab: what it needs before it starts, how it says that the library or the source
// category is missing, how it collects its items, and where and how it shows them and their count.
struct Form批量修改书库::Search {
    enum Guard {
        Quiet,            // no library: nothing happens; no source: the source box's own word
        Problem,          // a library that cannot be read: problemPrefix and why; else as Quiet
        ProblemOrSource,  // a library that cannot be read or no source: problemPrefix and why
        OwnWord,          // no library or no source: "源书类设置有问题。"
    };
    const char* command;
    // Has to be the number its tab has in libraryTabs(), otherwise the rows appear on another tab.
    int table;   // -1: the merge list
    int layout;  // the columns and rows of setupColumns and fillRows; 0: an editable title table
    // Fills m_libraryItems and returns the count to report. It is called only with a library
    // present and a category other than 0, which is why the functions in searches() may
    // dereference m_book without a test.
    std::function<qint32(qint32 category)> collect;
    const char* prefix;
    const char* suffix;
    Guard guard = Quiet;
    const char* problemPrefix = "";
    std::function<bool()> ready = {};  // false: the button does nothing
    std::function<bool()> stops = {};  // once the source is known: true when it has said why it goes no further
    int column = -1;                   // a column whose header this search names itself
    const char* header = "";
};

// Every refusal, from the ready test to stops, comes before the item array is cleared. A search
// that does not start therefore leaves the rows of the previous one in place and still usable.
void Form批量修改书库::runSearch(const Search& s)
{
    if (s.ready && !s.ready())
        return;
    const QString problemPrefix = QString::fromUtf8(s.problemPrefix);
    qint32 cat = 0;
    switch (s.guard) {
    case Search::OwnWord:
        // Without a library the category counts as 0, so one test covers both a missing library
        // and a missing source.
        cat = m_book ? sourceCategory() : 0;
        if (cat == 0) {
            showBatchStatus(QStringLiteral("源书类设置有问题。"));
            return;
        }
        break;
    case Search::ProblemOrSource: {
        QString why = libraryProblem();
        // sourceCategory() is used here and not getSourceCategory(), because the missing source
        // must be reported behind the prefix: "移动文档出错: " followed by the reason, in one text.
        cat = why.isEmpty() ? sourceCategory() : 0;
        if (why.isEmpty() && cat == 0)
            why = noSourceText();
        if (!why.isEmpty()) {
            showBatchStatus(problemPrefix + why);
            return;
        }
        break;
    }
    case Search::Problem:
        if (const QString why = libraryProblem(); !why.isEmpty()) {
            showBatchStatus(problemPrefix + why);
            return;
        }
        // A readable library leaves only the source to check, which is the work of the next case.
        [[fallthrough]];
    case Search::Quiet:
        if (!m_book)
            return;
        cat = getSourceCategory();
        if (cat == 0)
            return;
        break;
    }
    if (s.stops && s.stops())
        return;
    // From here on the old rows no longer belong to the array. The clearing must come before
    // collect, which adds to the array.
    m_libraryItems.clear();
    const qint32 n = s.collect(cat);
    // Layout 0 builds the title table here because its rows differ from item rows: both columns
    // start with the same title, the user or a preview changes column 0, and applyTitleTable()
    // later renames only where the two differ.
    if (s.table >= 0 && s.layout == 0) {
        QTreeWidget* t = table(s.table);
        t->clear();
        t->setColumnCount(2);
        t->setHeaderLabels({QStringLiteral("新标题"), QStringLiteral("原标题")});
        t->setColumnWidth(0, t->viewport()->width() / 3);
        for (const LibraryItem& it : m_libraryItems.all()) {
            auto* row = new QTreeWidgetItem(t, {it.name, it.name});
            // The id is stored in the row itself, so the rename needs neither the item index nor
            // the generation.
            row->setData(0, kIdRole, it.id);
            row->setFlags(row->flags() | Qt::ItemIsEditable);
        }
        report(QString::fromUtf8(s.prefix), n, QString::fromUtf8(s.suffix));
        return;
    }
    showCollected(s.table, s.layout, n, QString::fromUtf8(s.prefix), QString::fromUtf8(s.suffix), s.column, QString::fromUtf8(s.header));
}

// Builds the list once, for wire(). The functions in it read their boxes when they are called, so
// a search uses what the boxes hold at the click and not what they held when the window was made.
QList<Form批量修改书库::Search> Form批量修改书库::searches()
{
    // The entries of the source of a type box's types, with or without the sub-categories a check box ticks.
    auto entries = [this](const QString& typeBox, const QString& subsBox) {
        // The box names are captured by copy: the function is kept by its button long after the
        // temporary strings passed to this helper are gone.
        return [=, this](qint32 cat) {
            return collectEntries(*m_book, m_libraryItems, cat, normalizeTypeFilter(boxText(typeBox)), ticked(subsBox));
        };
    };
    // The entries of the source as a title rule renames them.
    auto titles = [this](const QString& typeBox, const QString& subsBox, std::function<TitleRule()> rule) {
        // rule() is called inside the search, so the rule is built from the boxes' contents at
        // that moment.
        return [=, this](qint32 cat) {
            return previewLibraryTitles(*m_book, m_libraryItems, cat, normalizeTypeFilter(boxText(typeBox)), ticked(subsBox), rule());
        };
    };
    // Used as a ready test: with an empty type box the button does nothing and the table keeps its
    // rows.
    auto filled = [this](const char* box) { return [this, box] { return !boxText(QString::fromUtf8(box)).isEmpty(); }; };
    const char* found = "共搜索到 ";
    const char* foundDocs = "共搜索到文档 ";
    const char* gathered = "共收集到 ";
    const char* docs = " 个文档。";
    const char* docsDot = " 个文档.";
    const char* count = " 个.";
    const char* moveError = "移动文档出错: ";
    return {
        {"Command45", 0, 1, entries(QStringLiteral("Text4"), QStringLiteral("Check2")), found, docs},
        {"Command46", 1, 1, entries(QStringLiteral("Text2"), QStringLiteral("Check3")), found, docs},
        {"Command43", 2, 1, entries(QStringLiteral("Text9"), QStringLiteral("Check4")), found, docs},
        {"Command44", 3, 1, entries(QStringLiteral("Text8"), QStringLiteral("Check1")), found, docs},
        {"Command48", 8, 1, entries(QStringLiteral("Text20"), QString()), found, docs},
        {"Command47", 9, 1, entries(QStringLiteral("Text21"), QStringLiteral("Check11")), found, docs},
        {"Command42", 12, 1, [this](qint32 cat) { return collectCategories(*m_book, m_libraryItems, cat, ticked(QStringLiteral("Check7"))); },
         found, docs},
        {"Command37", 14, 1, entries(QStringLiteral("Text37"), QStringLiteral("Check14")), found, docs},
        {"Command8", 5, 1, entries(QStringLiteral("Text15"), QStringLiteral("Check8")), foundDocs, count, Search::OwnWord},
        {"Command17", 11, 1,
         [this](qint32 cat) { return collectEntries(*m_book, m_libraryItems, cat, QStringLiteral("txt"), ticked(QStringLiteral("Check12"))); },
         found, docs},
        {"Command15", 10, 2,
         [this](qint32 cat) {
             qint32 n = 0;
             // The new name is the title with ".txt" added: an entry titled "a" is listed as
             // "a.txt". The conversion itself is left to "Command31".
             for (qint32 id : entryIds(*m_book, cat, normalizeTypeFilter(boxText(QStringLiteral("Text27"))), ticked(QStringLiteral("Check13")))) {
                 addLibraryItem(*m_book, m_libraryItems, id, m_book->BTByID(id) + QStringLiteral(".txt"));
                 ++n;
             }
             return n;
         },
         foundDocs, count, Search::Problem, moveError},
        {"Command16", 6, 1, [this](qint32 cat) { return collectSameNameLibrary(*m_book, m_libraryItems, cat, boxText(QStringLiteral("Text16"))); },
         foundDocs, count},
        {"Command1", 1, 2,
         [this](qint32 cat) {
             // The ready test of this entry has already refused a missing type, so the empty
             // fallback is not expected to be used. With "htm" the title "a" becomes "a.htm".
             const QString ext = newExtension().value_or(QString());
             qint32 n = 0;
             for (qint32 id : entryIds(*m_book, cat, normalizeTypeFilter(boxText(QStringLiteral("Text2"))), ticked(QStringLiteral("Check3")))) {
                 addLibraryItem(*m_book, m_libraryItems, id, m_book->BTByID(id) + QLatin1Char('.') + ext, QString(), ext);
                 ++n;
             }
             return n;
         },
         found, docsDot, Search::Quiet, "", [this] { return newExtension().has_value(); },
         {}, 3, "新格式"},
        {"Command3", 0, 2,
         titles(QStringLiteral("Text4"), QStringLiteral("Check2"),
                [this]() -> TitleRule {
                    // The width is read once per search and copied into the rule, so all titles of
                    // one preview get the same one.
                    const qint32 w = digitCount().value_or(4);
                    return [w](const QString& t) -> std::optional<QString> {
                        // A title without digits gives no value, which tells the preview that this
                        // rule has no new title for it.
                        if (splitLastDigitRun(t).run.isEmpty())
                            return std::nullopt;
                        return padLastDigitRun(t, w);
                    };
                }),
         gathered, docsDot, Search::Problem, "更改数字名称: ",
         [this] { return digitCount().has_value(); }},
        {"Command4", 2, 2,
         titles(QStringLiteral("Text9"), QStringLiteral("Check4"), [this] { return replaceRule(); }),
         gathered, docsDot},
        {"Command12", 3, 2, titles(QStringLiteral("Text8"), QStringLiteral("Check1"), [this] { return cutRule(1); }), gathered, docsDot},
        {"Command11", 3, 2, titles(QStringLiteral("Text8"), QStringLiteral("Check1"), [this] { return cutRule(2); }), gathered, docsDot},
        {"Command14", 9, 2,
         titles(QStringLiteral("Text21"), QStringLiteral("Check11"), [this] { return chineseNumberRule(); }),
         gathered, docsDot, Search::Quiet, "", filled("Text21")},
        {"Command10", 12, 2,
         [this](qint32 cat) {
             return previewCategoryRename(*m_book, m_libraryItems, cat, boxText(QStringLiteral("Text14")), boxText(QStringLiteral("Text13")),
                                          ticked(QStringLiteral("Check7")));
         },
         found, " 个资料类。"},
        {"Command13", 8, 3,
         [this](qint32 cat) {
             return previewPrefixMovesLibrary(*m_book, m_libraryItems, cat, normalizeTypeFilter(boxText(QStringLiteral("Text20"))));
         },
         found, docsDot, Search::Quiet, "", filled("Text20"), {}, 2, "新子资料类"},
        {"Command5", 4, 3,
         [this](qint32 cat) {
             // A 0 is taken as 3, the value the box starts with.
             qint32 max = boxNumber(QStringLiteral("Text12"));
             if (max == 0)
                 max = 3;
             return collectSmallFolderMovesLibrary(*m_book, m_libraryItems, cat, boxText(QStringLiteral("Text10")), m_targetId,
                                                   normalizeTypeFilter(boxText(QStringLiteral("Text11"))), max, ticked(QStringLiteral("Check5")));
         },
         foundDocs, count, Search::ProblemOrSource, moveError, {},
         [this] {
             // Both are needed: Text10 can be typed in by hand, but only pickTarget() sets the id,
             // so a typed path alone is not a target.
             if (!boxText(QStringLiteral("Text10")).isEmpty() && m_targetId != 0)
                 return false;
             showBatchStatus(QStringLiteral("请选择正确的目标资料类。"));
             return true;
         }},
        {"Command34", -1, 1, entries(QStringLiteral("Text29"), QString()), found, docs},
        {"Command6", 7, 0, entries(QStringLiteral("Text17"), QString()), found, " 个标题。"},
        {"Command38", 13, 0, entries(QStringLiteral("Text31"), QStringLiteral("Check10")), found, " 个标题。"},
    };
}

void Form批量修改书库::wire()
{
    connect(button(QStringLiteral("Command7")), &QPushButton::clicked, this, [this] { pickSource(); });
    connect(button(QStringLiteral("Command2")), &QPushButton::clicked, this, [this] { pickTarget(); });
    // Each handler keeps its own copy of the Search, since the list returned by searches() is gone
    // after the loop.
    for (const Search& s : searches())
        on(QString::fromUtf8(s.command), [this, s] { runSearch(s); });

    // Each row gives button, table, operation code and the words around the count. The four
    // buttons with code 2 differ only in their table. "Command32", "Command25" and "Command28" are
    // wired below because they do more than run one code.
    wireExecutes({{"Command26", 5, 1, "共删除 ", " 个文档。"},
                  {"Command27", 6, 1, "共删除 ", " 个文档。"},
                  {"Command21", 0, 2, "共更改 ", " 个文档."},
                  {"Command23", 2, 2, "共更改 ", " 个文档."},
                  {"Command24", 3, 2, "共更改 ", " 个文档."},
                  {"Command30", 9, 2, "共更改 ", " 个文档."},
                  {"Command31", 10, 3, "共更改 ", " 个文档."},
                  {"Command29", 8, 5, "共更改 ", " 个文档."},
                  {"Command33", 12, 9, "共更改 ", " 个资料类。"},
                  {"Command22", 1, 10, "共更改 ", " 个文档."},
                  {"Command50", 11, 7, "共替换 ", " 个文档."}});
    on(QStringLiteral("Command32"), [this] {
        // The definitions must reach the library before execute(), which is called without a text.
        // The box separates its lines with a single "\n", so they are turned into "\r\n" first.
        if (m_book)
            m_book->setSrcRep(text(QStringLiteral("Text26"))->toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n")));
        report(QStringLiteral("共替换 "), execute(11, 4), QStringLiteral(" 个文档."));
    });
    on(QStringLiteral("Command25"), [this] {
        const qint32 n = execute(4, 6);
        // Empty categories are removed after the move, since the move is what empties them. The
        // report comes last so that it replaces whatever getSourceCategory() may have written in
        // between.
        if (m_book && ticked(QStringLiteral("Check6"))) {
            const qint32 cat = getSourceCategory();
            if (cat != 0)
                m_book->delNullPath(cat);
        }
        report(QStringLiteral("移动完成！共移动 "), n, QStringLiteral(" 个文档."));
    });
    on(QStringLiteral("Command28"), [this] {
        if (!m_book)
            return;
        QTreeWidget* t = table(14);
        qint32 n = 0;
        for (int i = 0; i < t->topLevelItemCount(); ++i) {
            QTreeWidgetItem* row = t->topLevelItem(i);
            // Unselected rows and rows of an earlier collection are passed over; the index of a
            // stale row could point to another entry.
            if (!row->isSelected() || row->data(0, Qt::UserRole + 1).toULongLong() != m_libraryItems.generation())
                continue;
            const LibraryItem* it = m_libraryItems.at(row->data(0, Qt::UserRole).toInt());
            if (!it)
                continue;
            // This lets pending events run while `it` still points into the item array, so nothing
            // may refill the array during the loop.
            showBatchStatus(QStringLiteral("处理... ") + row->text(0));
            if (m_book->deletePreNullLine(it->id))
                ++n;
        }
        report(QStringLiteral("共更改 "), n, QStringLiteral(" 条记录。"));
    });
    wireDefinitionFiles([] { return QString(); }, QStringLiteral("文本文件(txt)|*.txt"));
    on(QStringLiteral("Command35"), [this] { merge(); });
    on(QStringLiteral("Command20"), [this] { renamePreview(); });
    on(QStringLiteral("Command9"), [this] { renameExecute(); });
    on(QStringLiteral("Command39"), [this] { titleExecute(); });
    wireTitleTableEdits();
    connect(combo(QStringLiteral("Combo1_0")), &QComboBox::activated, this, [this](int) {
        QListWidget* l = mergeList();
        QList<QListWidgetItem*> items;
        // takeItem() gives up the list's ownership, so the items must all be put back by the loop
        // at the end or they would leak.
        while (l->count() > 0)
            items << l->takeItem(0);
        std::stable_sort(items.begin(), items.end(), [](QListWidgetItem* a, QListWidgetItem* b) {
            // The sorter is handed the names from index 1 with a count of 2, so index 0 is only a
            // filler. Sorting just this pair tells which of the two belongs first.
            QStringList two{QString(), a->text(), b->text()};
            fileUtility().sortfnamesByStr(two, 2);
            // `a` comes first if it is still at index 1 afterwards. Equal texts must answer false
            // in both directions, as std::stable_sort requires of a comparison; such lines then
            // keep their order.
            return two[1] == a->text() && a->text() != b->text();
        });
        for (QListWidgetItem* it : items)
            l->addItem(it);  // each line keeps its own item
    });
}

// Numbers all rows of table 7 in their order, selected or not, and changes only column 0; nothing
// reaches the library until renameExecute(). With prefix "a", start 1, width 4 and an empty suffix
// the rows become "a0001", "a0002" and so on.
void Form批量修改书库::renamePreview()
{
    const qint32 w = boxNumber(QStringLiteral("Text28"));
    if (w < 0)
        return;
    qint32 k = boxNumber(QStringLiteral("Text19"));
    // Read straight from the edits because boxText() trims, and a space at the end of a prefix or
    // the start of a suffix may be wanted.
    const QString prefix = edit(QStringLiteral("Text18"))->text(), suffix = edit(QStringLiteral("Text36"))->text();
    QTreeWidget* t = table(7);
    for (int i = 0; i < t->topLevelItemCount(); ++i, ++k)
        t->topLevelItem(i)->setText(0, prefix + QStringLiteral("%1").arg(k, w, 10, QLatin1Char('0')) + suffix);
}

void Form批量修改书库::renameExecute()
{
    applyTitleTable(7);
}

// Gives the selected rows of a title table their new titles (column 0, where it differs from column 1).
void Form批量修改书库::applyTitleTable(int tableIndex)
{
    if (!m_book)
        return;
    QTreeWidget* t = table(tableIndex);
    qint32 n = 0;
    QString why;
    for (int i = 0; i < t->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = t->topLevelItem(i);
        // An unchanged title is no rename, so selecting the whole table costs nothing for rows
        // whose columns agree.
        if (!row->isSelected() || row->text(0) == row->text(1))
            continue;
        // A title becomes a file name when the entry is opened or exported: it must be one name.
        const QString problem = coffrel::fileops::newTitleProblem(row->text(0));
        // Set for a good title as well: the empty text removes the tip left by an earlier refusal.
        row->setToolTip(0, problem);
        if (!problem.isEmpty())
            why = QStringLiteral("无法改名 ") + row->text(1) + QStringLiteral("：") + problem;
        else if (m_book->changeBT(row->data(0, kIdRole).toInt(), row->text(0)))
            ++n;
    }
    // The second number is all rows less the renamed ones, so it includes unselected and unchanged
    // rows: 3 renamed out of 10 gives 3 and 7. Of several refused titles only the last one's
    // reason is shown.
    showBatchStatus(QStringLiteral("共改名 ") + QString::number(n) + QStringLiteral(" 个标题，") +
                    QString::number(t->topLevelItemCount() - n) + QStringLiteral(" 个未改名。") +
                    (why.isEmpty() ? QString() : QStringLiteral(" ") + why));
}

// Supplies the text for the extraction: each row's entry is read from the library by the id in the
// row. The results are only new titles in the table until titleExecute() applies them.
void Form批量修改书库::titleMode(const QString& mode)
{
    if (!m_book)
        return;
    extractTitles(mode, [this](QTreeWidgetItem* row) { return m_book->getTextNR(row->data(0, kIdRole).toInt()); });
}

void Form批量修改书库::titleExecute()
{
    applyTitleTable(13);
}

// Joins the selected lines of the merge list into one new entry in the source category. Library,
// source, name and selection are checked in this order, and combineNR() is not called until all
// four are there.
void Form批量修改书库::merge()
{
    if (!m_book)
        return;
    const qint32 cat = getSourceCategory();
    if (cat == 0)
        return;
    const QString title = boxText(QStringLiteral("Text30"));
    if (title.isEmpty()) {
        showBatchStatus(QStringLiteral("请先指定要保存文档名称。"));
        return;
    }
    // The ids are gathered from top to bottom, so the order set by sorting the list is the order
    // in which combineNR() receives them.
    QList<qint32> ids;
    QListWidget* l = mergeList();
    for (int i = 0; i < l->count(); ++i) {
        QListWidgetItem* it = l->item(i);
        // Lines left from an earlier collection are ignored even when selected, as their index no
        // longer belongs to the present items.
        if (!it->isSelected() || it->data(Qt::UserRole + 1).toULongLong() != m_libraryItems.generation())
            continue;
        if (const LibraryItem* item = m_libraryItems.at(it->data(Qt::UserRole).toInt()))
            ids << item->id;
    }
    if (ids.isEmpty()) {
        showBatchStatus(QStringLiteral("没有取到合适内容。"));
        return;
    }
    // The two ticks are passed in the order "标题作标签", "删除原主题"; swapping them would delete originals
    // the user meant to keep. A result above 0 counts as success.
    if (m_book->combineNR(ids, qint32(ids.size()), cat, title, ticked(QStringLiteral("Check15")), ticked(QStringLiteral("Check9"))) > 0)
        showBatchStatus(QStringLiteral("选定文档被合并到<") + title + QStringLiteral(">。"));
}
