/*
 * Runs a sixteen-tab window for batch work on a source folder: renaming, moving, deleting,
 * unpacking, converting and merging files. The tab table names each control, the constructor
 * builds the controls from it, and wire() then looks them up by those names. A search or preview
 * clears m_diskItems, refills it and shows its rows; rows refer back to items by index, so list
 * and table must be filled together. An execute button acts on that shared list, so a search or
 * preview has to come first. Merging and title extraction take their paths from their own rows
 * instead, and unpacking loops over the items itself.
 */
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QUrl>

#include "archives/CTKUnrar.h"
#include "archives/cUnzip.h"
#include "batch/BatchNames.h"
#include "batch/TextFiles.h"
#include "batch/widgets/BatchWindows.h"
#include "common/Dialogs.h"
#include "common/FileOps.h"
#include "common/FolderPicker.h"
#include "common/TextCodec.h"
#include "common/cInifile.h"
#include "common/clsFilePath.h"
#include "common/widgets/ComboFill.h"
#include "ui/MsgBoxes.h"

using namespace coffrel::batch;
using K = InputSpec;
using coffrel::archives::CTKUnrar;
using coffrel::archives::cUnzip;

namespace {
// The constructor loads the source folder list from this settings section and closeEvent() saves
// it there, so changing the text would leave lists already saved unread.
const char* const sourceListSection = "批量处理文件目录表";
QList<TabSpec> diskTabs()
{
    // The number after each title is the table number that wire() passes to search(),
    // showCollected() and the executes. It does not follow the order of the tabs: "更改后缀" comes
    // first but is table 1, and "文件合并" has -1 because it uses a list instead of a table. Control
    // names such as "Text2" are lookup keys for the rest of the code, so renaming one here means
    // renaming it there too.
    return {
        {"更改后缀", 1, {{K::Edit, "Text2", "原后缀：", "txt"}, {K::Edit, "Text3", "新后缀：", "htm"}, {K::Check, "Check3", "包括子目录", "1"}},
         {{"Command46", "搜索文件", "搜索指定后缀文件"}, {"Command1", "表中更改", "批量更改文件名后缀"}, {"Command22", "执行更改文件名后缀"}}},
        {"更改数字", 0, {{K::Edit, "Text4", "限定后缀：", "txt"}, {K::Edit, "Text24", "数字位数：", "4"}, {K::Check, "Check2", "包括子目录", "1"},
                        {K::Option, "Option1", "前部分", ""}, {K::Option, "Option2", "后部分", "1"}},
         {{"Command45", "搜索文件", "搜索指定后缀文件"}, {"Command3", "表中改名", "更改文件名称的数字(格式化为相同位数)"}, {"Command21", "执行更改文件"}}},
        {"去掉前部分", 3, {{K::Edit, "Text8", "限定后缀：", "txt"}, {K::Edit, "Text5", "指定标志符：", "_"}, {K::Check, "Check1", "包括子目录", "1"},
                          {K::Check, "Check17", "包括标志符", "1", "删除时包括标志符"}},
         {{"Command44", "搜索文件", "搜索指定后缀文件"}, {"Command12", "去掉前部分", "表中去掉文件名指定字符前部分"},
          {"Command11", "搜索后部分", "表中去掉文件名指定字符后部分"}, {"Command24", "执行更名"}}},
        {"文件名替换", 2, {{K::Edit, "Text9", "限定后缀：", "txt"}, {K::Edit, "Text7", "源串:", "index"}, {K::Edit, "Text6", "替换串:", "0000"},
                          {K::Check, "Check4", "包括子目录", "1"}},
         {{"Command43", "搜索文件", "搜索指定后缀文件"}, {"Command4", "表中改名", "替换文件名称中字符"}, {"Command23", "执行改名", "(用于替换文件名称中字符)"}}},
        {"移动子目录文件", 4, {{K::Edit, "Text10", "目标路径：", ""}, {K::Edit, "Text11", "限定后缀：", "txt"}, {K::Check, "Check5", "包括子目录", "1"},
                              {K::Check, "Check6", "删除空目录", "1"}, {K::Edit, "Text12", "超过(个文件的目录不移动)：", "2"}},
         {{"Command2", "..."}, {"Command5", "搜索文件", "搜索指定后缀文件"}, {"Command25", "将原目录子目录下文件移动到目标路径"}}},
        {"目录名替换", 12, {{K::Edit, "Text14", "源串:", "index"}, {K::Edit, "Text13", "替换串:", "0000"}, {K::Check, "Check7", "包括子目录", "1"}},
         {{"Command42", "搜索目录", "搜索目录"}, {"Command10", "表中改名", "替换目录名称中字符"}, {"Command33", "执行更改"}}},
        {"删除同后缀文件", 5, {{K::Edit, "Text15", "限定后缀：", "htm"}, {K::Check, "Check8", "包括子目录", "1"}},
         {{"Command8", "搜索文件", "搜索指定后缀文件"}, {"Command26", "删除同后缀文件"}}},
        {"删除同名文件", 6, {{K::Edit, "Text16", "限定文件名：", "说明.htm"}}, {{"Command16", "搜索文件", "搜索指定文件"}, {"Command27", "删除同名文件"}}},
        {"解压文件", 7, {{K::Edit, "Text18", "限定后缀：", "rar"}, {K::Edit, "Text17", "密码：", ""}, {K::Check, "Check10", "解压到子目录", "1", "选中表示带目录解压"},
                        {K::Check, "Check9", "覆盖", ""}, {K::Edit, "Text19", "目标路径：", ""}},
         {{"Command6", "..."}, {"Command9", "搜索文件", "搜索指定后缀文件"}, {"Command28", "执行解压选定文件"}}},
        {"移到相应子目录", 8, {{K::Edit, "Text20", "限定后缀：", "txt"}, {K::Note, "", "说明: 以文件名数字前部分建立子目录并将该文件移到此子目录"},
                            {K::Note, "LabelTarget", "目标目录："}},
         {{"Command48", "搜索文件", "搜索指定后缀文件"}, {"Command13", "表中移动", "以文件名建立子目录并将该文件移到次子目录"}, {"Command29", "执行移动"}}},
        {"改中文数字", 9, {{K::Edit, "Text21", "限定后缀：", "txt"}, {K::Edit, "Text22", "数字前限定符：", "第"}, {K::Edit, "Text23", "数字后限定符：", "章"},
                          {K::Edit, "Text25", "数字位数：", "3"}, {K::Check, "Check11", "包括子目录", "1"}},
         {{"Command47", "搜索文件", "搜索指定后缀文件"}, {"Command14", "表中更名", "将文件名称中中文数字改成阿拉伯数字"},
          {"Command30", "执行更改", "说明: 将文件名称中中文数字改成格式化阿拉伯数字"}}},
        {"HTM到TXT", 10, {{K::Edit, "Text27", "限定后缀：", "htm"}, {K::Check, "Check13", "包括子目录", "1"}, {K::Edit, "Text28", "目标路径：", ""},
                         {K::Check, "Check14", "删除原文件", ""}},
         {{"Command20", "..."}, {"Command15", "搜索文件", "搜索指定后缀文件"}, {"Command31", "执行转换HTM到TXT"}}},
        {"文本内容替换", 11, {{K::Text, "Text26", "查找替换串:", ""}, {K::Note, "", R"(说明：查找串与替换串以\#/分开)"}, {K::Check, "Check12", "包括子目录", "1"}},
         {{"Command19", "载入串定义"}, {"Command18", "保存串定义"}, {"Command17", "搜索文件", "搜索指定后缀文件"}, {"Command32", "执行替换"},
          {"Command50", "执行除去空行"}}},
        {"文件合并", -1, {{K::Edit, "Text29", "限定后缀：", "txt"}, {K::Combo, "Combo1_0", "排序：", ""}, {K::Check, "Check15", "标题作标签", "1"},
                         {K::Edit, "Text30", "合并后文件名：", ""}},
         {{"Command37", "..."}, {"Command34", "搜索文件", "搜索指定后缀文件"}, {"Command35", "实施文件合并"}}},
        {"提取标题", 13, {{K::Edit, "Text31", "限定后缀：", "txt"}, {K::Combo, "Combo1_1", "提取方式：", ""}, {K::Edit, "Text34", "限长:", "60"},
                         {K::Edit, "Text32", "原串", "原串"}, {K::Edit, "Text33", "新串", "新串"}},
         {{"Command38", "搜索文件", "搜索指定后缀文件"}, {"Command40", "表中替换标题-〉"}, {"Command41_0", "前加顺序"}, {"Command41_1", "后加顺序"},
          {"Command41_2", "移去顺序"}, {"Command39", "执行提取标题"}}},
        {"chm转htm", 14, {{K::Edit, "Text36", "结果目录: ", ""}, {K::Check, "Check16", "包括子目录", "1"}},
         {{"Command53", "..."}, {"Command51", "搜索文件", "搜索指定后缀文件"}, {"Command52", "执行转换"}}},
    };
}
}  // namespace

Form批量处理文件* Form批量处理文件::instance()
{
    return onlyWindow<Form批量处理文件>();
}

Form批量处理文件::Form批量处理文件(QWidget* parent) : BatchFrame(false, parent)
{
    setWindowTitle(QStringLiteral("批量处理文件"));
    // Has to come before every combo(), edit() and wire() call below, since they look up controls
    // by the names given in diskTabs().
    build(diskTabs(), QStringLiteral("源目录(公用)："));
    resize(1080, 720);
    // The sort handler in wire() compares the chosen text with the two time orders, so a change of
    // wording here must be made there as well.
    combo(QStringLiteral("Combo1_0"))->addItems({QStringLiteral("数字顺序"), QStringLiteral("字符串顺序"), QStringLiteral("汉字顺序"),
                                                 QStringLiteral("创建时间顺序"), QStringLiteral("修改时间顺序")});
    // A tab position counted from 0, not a table number. Counted in diskTabs(), position 11 is
    // "HTM到TXT", whose table number is 10, while table 11 is "文本内容替换" one place further on.
    tabs()->setCurrentIndex(11);
    // An archive password is a secret: never shown as typed.
    edit(QStringLiteral("Text17"))->setEchoMode(QLineEdit::Password);
    wire();
    // The source folders used before.
    if (cInifile* ini = coffrel::settings()) {
        coffrel::ComboBoxItems c(source());
        coffrel::filePath()->comboLoadFromIni(c, *ini, QString::fromUtf8(sourceListSection));
    }
}

// Makes a folder the current source and the starting point of later folder pickers. A path that
// canonicalFolder() turns into nothing changes neither the box nor m_lastFolder.
void Form批量处理文件::setPath(const QString& folder)
{
    const QString f = canonicalFolder(folder);
    if (f.isEmpty())
        return;
    coffrel::ComboBoxItems c(source());
    coffrel::filePath()->comboAddItem(c, f, 20, 0);
    // Set after the entry was added: a combo box that is not editable can only select a text it
    // already holds. sourceFolder() reads this text, so it is what makes the folder current.
    source()->setCurrentText(f);
    m_lastFolder = f;
}

// Writes the source folder list back under the section the constructor reads. This happens before
// the base class handles the event, so the list is saved whatever the base class decides about
// closing.
void Form批量处理文件::closeEvent(QCloseEvent* e)
{
    if (cInifile* ini = coffrel::settings()) {
        coffrel::ComboBoxItems c(source());
        coffrel::filePath()->comboSaveToIni(c, *ini, QString::fromUtf8(sourceListSection));
    }
    BatchFrame::closeEvent(e);
}

// Worked out from the box at each call and kept nowhere, so a typed path counts as much as a
// picked one. A run on items already listed does not go by it: those items carry their own paths.
QString Form批量处理文件::sourceFolder() const
{
    return canonicalFolder(source()->currentText());
}

// Gives the column texts of one item: mode 1 its path, mode 2 the new name and the old path, any
// further mode also the target. The column order matters to rowName(), which reads the target back
// as column 2. An index without an item gives an empty list.
QStringList Form批量处理文件::rowTexts(qint32 index, int mode, int) const
{
    const DiskItem* it = m_diskItems.at(index);
    if (!it)
        return {};
    if (mode == 1)
        return {it->name};
    // A refused name shows its reason beside the name as it was made (a line break shown as "↵").
    const QString newName =
        it->problem.isEmpty()
            ? QFileInfo(it->newValue).fileName()
            : it->problem + QStringLiteral("：") +
                  it->newValue.mid(it->name.lastIndexOf(QLatin1Char('/')) + 1).replace(QLatin1Char('\n'), QChar(0x21B5));
    // For a refused name the text is cut at the length of the old folder, not at the last slash of
    // the new value. With "D:/a/b.txt" and a new value "D:/a/x/y.txt" it shows "x/y.txt", so a
    // slash inside the made name stays visible, where fileName() would show only "y.txt".
    if (mode == 2)
        return {newName, it->name};
    return {newName, it->name, it->target};
}

QString Form批量处理文件::rowName(int table, QTreeWidgetItem* row) const
{
    // Table 8 is filled in mode 3, so column 2 holds the item's target; the name shown is built
    // from that and not from the file's present path.
    if (table == 8)
        return QStringLiteral("...\\") + row->text(2);
    return QFileInfo(itemName(rowItem(row))).fileName();
}

void Form批量处理文件::rowDoubleClicked(int table, QTreeWidgetItem* row)
{
    // Rows of table 13 are made by titleSearch() and carry their path under UserRole + 2. Rows of
    // the other tables carry an item index under UserRole, which has to be looked up in the item
    // list.
    const QString path = table == 13 ? row->data(0, Qt::UserRole + 2).toString() : itemName(row->data(0, Qt::UserRole).toInt());
    // Folders are skipped too, so a double click in the folder rename table (12) opens nothing.
    if (!path.isEmpty() && QFileInfo(path).isFile())
        fileUtility().shellShowFile(path);
}

RunResult Form批量处理文件::runOperation(const QList<BatchRow>& rows, int code, bool flag, const QString& text,
                                     const RunProgress& p)
{
    // Every operation gets the list as the last search or preview left it, and m_definitions as
    // last set. That is why the replace button sets the definitions before it calls execute().
    return runDiskOperation(m_diskItems, rows, code, flag, text, m_definitions, p);
}

// Checks the source folder and shows the reason after the prefix when it cannot be used. An empty
// prefix turns the check off, and an empty folder also answers false, so search() and
// previewNames() test for an empty folder themselves.
bool Form批量处理文件::sourceFails(const QString& errorPrefix)
{
    const QString folder = sourceFolder();
    if (errorPrefix.isEmpty() || folder.isEmpty())
        return false;
    const QString why = folderProblem(folder);
    if (why.isEmpty())
        return false;
    showBatchStatus(errorPrefix + why);
    return true;
}

// Lists files, or folders when documents is false, in which case the filter plays no part. When it
// stops early it returns 0 and leaves the former items and rows as they were, so 0 does not tell
// "nothing found" from "not searched".
qint32 Form批量处理文件::search(int table, const QString& filter, bool withSubs, bool documents, const QString& errorPrefix)
{
    const QString folder = sourceFolder();
    if (folder.isEmpty() || sourceFails(errorPrefix))
        return 0;
    // The list is emptied and refilled before showCollected(), because rowTexts() takes the texts
    // of each row from it by index.
    m_diskItems.clear();
    const qint32 n = documents ? collectFiles(m_diskItems, folder, normalizeTypeFilter(filter), withSubs)
                               : collectFolders(m_diskItems, folder, withSubs);
    showCollected(table, 1, n, QStringLiteral("共搜索到 "), QStringLiteral(" 个文件。"));
    return n;
}

// Lists the files of the source folder together with the names the rule makes from their titles,
// shown in mode 2 as new name beside old path. The filter and sub-folder settings come in as
// control names and are read at the time of the call.
void Form批量处理文件::previewNames(int table, const TitleRule& rule, const QString& filterBox, const QString& subsBox,
                                  const QString& errorPrefix)
{
    const QString folder = sourceFolder();
    if (folder.isEmpty() || sourceFails(errorPrefix))
        return;
    m_diskItems.clear();
    const qint32 n = previewDiskNames(m_diskItems, filesOf(folder, normalizeTypeFilter(boxText(filterBox)), ticked(subsBox)), rule);
    showCollected(table, 2, n, QStringLiteral("共收集到 "), QStringLiteral(" 个文件."));
}

void Form批量处理文件::pickFolderInto(const QString& box, const QString& title)
{
    // The picker opens at the first of these that serves: the folder in the box if it exists, the
    // folder last picked, the source folder.
    QString start = boxText(box);
    if (start.isEmpty() || !QFileInfo(start).isDir())
        start = m_lastFolder.isEmpty() ? sourceFolder() : m_lastFolder;
    const QString f = coffrel::Dialogs::folder(title, start);
    // A cancelled picker gives an empty path, and both the box and m_lastFolder keep what they
    // had.
    if (f.isEmpty())
        return;
    edit(box)->setText(f);
    m_lastFolder = f;
    // Only a notice: the picked path stays in the box even when no such folder exists.
    if (!QFileInfo(f).isDir())
        showBatchStatus(QStringLiteral(" 目录不存在。"));
}

// Connects every button to its work and must run once, after build(). The first argument of
// search(), previewNames() and execute() is a table number from diskTabs(), and a search must fill
// the same table that the matching execute button names.
void Form批量处理文件::wire()
{
    connect(button(QStringLiteral("Command7")), &QPushButton::clicked, this, [this] {
        const QString f = coffrel::Dialogs::folder(QStringLiteral("请选择要处理文件所在目录"), sourceFolder());
        if (!f.isEmpty())
            setPath(f);
    });
    connect(button(QStringLiteral("Command2")), &QPushButton::clicked, this,
            [this] { pickFolderInto(QStringLiteral("Text10"), QStringLiteral("请选择结果文件保存目录")); });
    connect(button(QStringLiteral("Command6")), &QPushButton::clicked, this,
            [this] { pickFolderInto(QStringLiteral("Text19"), QStringLiteral("请选择结果文件文件所在目录")); });
    connect(button(QStringLiteral("Command20")), &QPushButton::clicked, this,
            [this] { pickFolderInto(QStringLiteral("Text28"), QStringLiteral("请选择结果文件保存目录")); });
    connect(button(QStringLiteral("Command53")), &QPushButton::clicked, this,
            [this] { pickFolderInto(QStringLiteral("Text36"), QStringLiteral("请选择结果文件保存目录")); });
    connect(button(QStringLiteral("Command37")), &QPushButton::clicked, this, [this] {
        edit(QStringLiteral("Text30"))->setText(coffrel::Dialogs::saveFileName(QStringLiteral("请指定一个保存数据文件名。"),
                                                                               boxText(QStringLiteral("Text30")),
                                                                               coffrel::dialogFilterToQt(QStringLiteral("txt|*.txt"))));
    });

    // Plain searches.
    on(QStringLiteral("Command45"), [this] { search(0, boxText(QStringLiteral("Text4")), ticked(QStringLiteral("Check2"))); });
    on(QStringLiteral("Command46"), [this] { search(1, boxText(QStringLiteral("Text2")), ticked(QStringLiteral("Check3"))); });
    on(QStringLiteral("Command43"), [this] { search(2, boxText(QStringLiteral("Text9")), ticked(QStringLiteral("Check4"))); });
    on(QStringLiteral("Command44"), [this] { search(3, boxText(QStringLiteral("Text8")), ticked(QStringLiteral("Check1"))); });
    on(QStringLiteral("Command48"), [this] { search(8, boxText(QStringLiteral("Text20")), false); });
    on(QStringLiteral("Command47"), [this] { search(9, boxText(QStringLiteral("Text21")), ticked(QStringLiteral("Check11"))); });
    on(QStringLiteral("Command42"), [this] { search(12, {}, ticked(QStringLiteral("Check7")), false); });
    // An emptied box falls back to "htm". Of the searches that go through search(), this one alone
    // passes a prefix, so a source folder that cannot be used is reported here, while the others
    // go straight on to collecting.
    on(QStringLiteral("Command15"), [this] {
        const QString ext = boxText(QStringLiteral("Text27"));
        search(10, ext.isEmpty() ? QStringLiteral("htm") : ext, ticked(QStringLiteral("Check13")), true, QStringLiteral("搜索出错: "));
    });
    on(QStringLiteral("Command51"), [this] { search(14, QStringLiteral("chm"), ticked(QStringLiteral("Check16"))); });
    on(QStringLiteral("Command8"), [this] { search(5, boxText(QStringLiteral("Text15")), ticked(QStringLiteral("Check8"))); });
    on(QStringLiteral("Command17"), [this] { search(11, QStringLiteral("txt"), ticked(QStringLiteral("Check12"))); });
    on(QStringLiteral("Command9"), [this] {
        const QString folder = sourceFolder();
        if (folder.isEmpty() || sourceFails(QStringLiteral("解压出错： ")))
            return;
        // A target typed but not there yet is made now, so the extraction finds it.
        const QString target = canonicalFolder(boxText(QStringLiteral("Text19")));
        if (!target.isEmpty() && !QFileInfo::exists(target))
            QDir().mkpath(target);
        m_diskItems.clear();
        // The last argument leaves sub-folders out: only archives lying directly in the source
        // folder are listed.
        const qint32 n = collectFiles(m_diskItems, folder, normalizeTypeFilter(boxText(QStringLiteral("Text18"))), false);
        showCollected(7, 1, n, QStringLiteral("共搜索到 "), QStringLiteral(" 文件。"));
    });

    // Previews.
    on(QStringLiteral("Command1"), [this] {
        // Without a usable answer the handler ends before the list is cleared, so the items and
        // rows shown before stay as they are.
        const std::optional<QString> ext = newExtension();
        if (!ext)
            return;
        m_diskItems.clear();
        const qint32 n = previewDiskExtension(
            m_diskItems, filesOf(sourceFolder(), normalizeTypeFilter(boxText(QStringLiteral("Text2"))), ticked(QStringLiteral("Check3"))), *ext);
        showCollected(1, 2, n, QStringLiteral("共搜索到 "), QStringLiteral(" 个文件."));
    });
    on(QStringLiteral("Command3"), [this] {
        const std::optional<qint32> count = digitCount();
        if (!count)
            return;
        const qint32 w = *count;
        // The option and the digit count are read once and captured by value, so all names of one
        // preview follow the same rule. If "前部分" is not chosen, the last run of digits is the one
        // padded.
        const bool first = ticked(QStringLiteral("Option1"));
        previewNames(0, [w, first](const QString& t) { return first ? padFirstDigitRun(t, w) : padLastDigitRun(t, w); },
                     QStringLiteral("Text4"), QStringLiteral("Check2"), QStringLiteral("更改数字名称: "));
    });
    on(QStringLiteral("Command4"), [this] { previewNames(2, replaceRule(), QStringLiteral("Text9"), QStringLiteral("Check4")); });
    // This button and the next fill the same table from the same boxes and differ only in the cut
    // rule, so the later preview replaces the earlier one and "执行更名" carries out whichever was
    // shown last.
    on(QStringLiteral("Command12"), [this] { previewNames(3, cutRule(1), QStringLiteral("Text8"), QStringLiteral("Check1")); });
    on(QStringLiteral("Command11"), [this] { previewNames(3, cutRule(2), QStringLiteral("Text8"), QStringLiteral("Check1")); });
    on(QStringLiteral("Command14"), [this] {
        if (!boxText(QStringLiteral("Text21")).isEmpty())
            previewNames(9, chineseNumberRule(), QStringLiteral("Text21"), QStringLiteral("Check11"));
    });
    on(QStringLiteral("Command10"), [this] {
        m_diskItems.clear();
        const qint32 n = previewFolderRename(m_diskItems, sourceFolder(), boxText(QStringLiteral("Text14")), boxText(QStringLiteral("Text13")),
                                             ticked(QStringLiteral("Check7")));
        showCollected(12, 2, n, QStringLiteral("共搜索到 "), QStringLiteral(" 个目录。"));
    });
    on(QStringLiteral("Command13"), [this] {
        if (boxText(QStringLiteral("Text20")).isEmpty())
            return;
        m_diskItems.clear();
        const qint32 n = previewPrefixMovesDisk(m_diskItems, sourceFolder(), normalizeTypeFilter(boxText(QStringLiteral("Text20"))));
        // Mode 3 adds the target as column 2, the one headed "新子目录" here and read again by
        // rowName().
        showCollected(8, 3, n, QStringLiteral("共搜索到 "), QStringLiteral(" 个文件."), 2, QStringLiteral("新子目录"));
    });
    on(QStringLiteral("Command16"), [this] {
        m_diskItems.clear();
        const qint32 n = collectSameNameDisk(m_diskItems, sourceFolder(), boxText(QStringLiteral("Text16")));
        showCollected(6, 1, n, QStringLiteral("共搜索到文件 "), QStringLiteral(" 个."));
    });
    on(QStringLiteral("Command5"), [this] {
        if (sourceFails(QStringLiteral("移动文件出错: ")))
            return;
        QString target = boxText(QStringLiteral("Text10"));
        // An empty target means the source folder itself. It is also written into the box, so the
        // user sees where the files will go before starting the move.
        if (target.isEmpty()) {
            target = sourceFolder();
            edit(QStringLiteral("Text10"))->setText(target);
        }
        if (!QFileInfo(target).isDir()) {
            showBatchStatus(QStringLiteral("请选择正确的目标目录。"));
            return;
        }
        // A 0 from the box counts as 3, although the box starts out with 2: to get the starting
        // value back one has to type 2, not 0.
        qint32 max = boxNumber(QStringLiteral("Text12"));
        if (max == 0)
            max = 3;
        m_diskItems.clear();
        const qint32 n = collectSmallFolderMovesDisk(m_diskItems, sourceFolder(), target,
                                                     normalizeTypeFilter(boxText(QStringLiteral("Text11"))), max);
        showCollected(4, 2, n, QStringLiteral("共搜索到文件 "), QStringLiteral(" 个."));
    });

    // Executions.
    wireExecutes({{"Command26", 5, 1, "共删除 ", " 个文件。"},
                  {"Command27", 6, 1, "共删除 ", " 个文件。"},
                  {"Command21", 0, 2, "共更改 ", " 个文件."},
                  {"Command22", 1, 2, "共更改 ", " 个文件."},
                  {"Command23", 2, 2, "共更改 ", " 个文件."},
                  {"Command24", 3, 2, "共更改 ", " 个文件."},
                  {"Command30", 9, 2, "共更改 ", " 个文件."},
                  {"Command29", 8, 5, "共更改 ", " 个文件."},
                  {"Command33", 12, 9, "共更改 ", " 个目录。"},
                  {"Command50", 11, 7, "共替换 ", " 个文件."}});
    // Wired by hand, unlike the group above, because it passes more than a table and a code: the
    // tick for deleting the source files as the flag, and the target folder as the text.
    on(QStringLiteral("Command31"), [this] {
        const qint32 n = execute(10, 3, ticked(QStringLiteral("Check14")), boxText(QStringLiteral("Text28")));
        report(QStringLiteral("共转换 "), n, QStringLiteral(" 个文件."));
    });
    on(QStringLiteral("Command52"), [this] {
        const qint32 n = execute(14, 8, false, boxText(QStringLiteral("Text36")));
        // A help file that failed, or one whose objects were skipped or kept, keeps its word after the count.
        report(QStringLiteral("共转换 "), n, QStringLiteral(" 个文件."));
    });
    on(QStringLiteral("Command32"), [this] {
        // The definitions are taken from the box at each click, so edits that were never saved
        // count too. toPlainText() ends lines with a bare LF, and these become CR LF before the
        // text is split into pairs.
        m_definitions.setSrcRep(text(QStringLiteral("Text26"))->toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n")));
        report(QStringLiteral("共替换 "), execute(11, 4), QStringLiteral(" 个文件."));
    });
    on(QStringLiteral("Command25"), [this] {
        // Copied before the run, because the folders the files came from are needed afterwards,
        // whatever the moves do to the items.
        const QList<DiskItem> before = m_diskItems.all();
        const qint32 n = execute(4, 6);
        if (ticked(QStringLiteral("Check6")))
            for (const DiskItem& it : before) {
                // Only the folder that held the file is tried, not the ones above it: after
                // "D:/s/a/x.txt" has moved, "D:/s/a" may go but "D:/s" stays. Several files from
                // one folder bring it up again, and isDir() then skips it once it is gone. Hidden
                // and system entries count as content, so a folder holding only those is kept.
                const QString folder = QFileInfo(it.name).absolutePath();
                if (QFileInfo(folder).isDir() && QDir(folder).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
                    QDir().rmdir(folder);
            }
        report(QStringLiteral("移动完成！共移动 "), n, QStringLiteral(" 个文件."));
    });
    // The folder is passed as a function, not a value, so a dialog opened later gets the
    // m_lastFolder of that moment and not the one at the time of wiring.
    wireDefinitionFiles([this] { return m_lastFolder; }, QStringLiteral("txt|*.txt"));
    on(QStringLiteral("Command34"), [this] {
        const QString folder = sourceFolder();
        if (folder.isEmpty())
            return;
        // For the source "D:/books" the proposed name is "D:/books.txt", beside the folder and not
        // in it, so a later search of the same folder does not list the merged file as a part.
        if (boxText(QStringLiteral("Text30")).isEmpty())
            edit(QStringLiteral("Text30"))->setText(folder + QStringLiteral(".txt"));
        m_diskItems.clear();
        const qint32 n = collectFiles(m_diskItems, folder, normalizeTypeFilter(boxText(QStringLiteral("Text29"))), false);
        showCollected(-1, 0, n, QStringLiteral("共搜索到 "), QStringLiteral(" 个文件。"));
    });
    on(QStringLiteral("Command35"), [this] { merge(); });
    on(QStringLiteral("Command38"), [this] { titleSearch(); });
    on(QStringLiteral("Command39"), [this] { titleExecute(); });
    on(QStringLiteral("Command28"), [this] { extractArchives(); });
    wireTitleTableEdits();
    // activated is sent when the user picks an entry, even the one already shown, and not when
    // code changes it. Picking the same order again therefore sorts a newly filled list.
    connect(combo(QStringLiteral("Combo1_0")), &QComboBox::activated, this, [this](int) {
        QListWidget* l = mergeList();
        QStringList lines;
        for (int i = 0; i < l->count(); ++i)
            lines << l->item(i)->text();
        // The sort functions get a list whose first slot is a filler, with a count that leaves it
        // out: three lines make a list of four and a count of 3. mid(1) below drops the filler
        // again.
        QStringList one{QString()};
        one << lines;
        const QString order = combo(QStringLiteral("Combo1_0"))->currentText();
        clsFilePath& fp = fileUtility();
        if (order == QStringLiteral("创建时间顺序"))
            fp.sortfnamesByCreateDate(one, qint32(lines.size()));
        else if (order == QStringLiteral("修改时间顺序"))
            fp.sortfnamesByWriteDate(one, qint32(lines.size()));
        else
            fp.sortfnamesByStr(one, qint32(lines.size()));
        // The rows are made anew from their texts, so a selection made before sorting does not
        // carry over; merge() takes selected rows only.
        l->clear();
        l->addItems(one.mid(1));
    });
}

// Fills table 13 directly instead of through showCollected(), since its rows are edited in place
// and carry their path themselves. titleMode(), titleExecute() and rowDoubleClicked() all rely on
// that stored path.
void Form批量处理文件::titleSearch()
{
    const QString folder = sourceFolder();
    if (folder.isEmpty())
        return;
    m_diskItems.clear();
    const qint32 n = collectFiles(m_diskItems, folder, normalizeTypeFilter(boxText(QStringLiteral("Text31"))), false);
    QTreeWidget* t = table(13);
    t->clear();
    t->setColumnCount(3);
    t->setHeaderLabels({QStringLiteral("新标题"), QStringLiteral("原标题"), QStringLiteral("文件名")});
    // The two title columns take a sixth of the width each, which leaves about two thirds for the
    // long path.
    const int w = t->viewport()->width();
    t->setColumnWidth(0, w / 6);
    t->setColumnWidth(1, w / 6);
    for (const DiskItem& it : m_diskItems.all()) {
        // New and old title start out equal, so a row nobody edits leads to its own path and is
        // not moved by titleExecute().
        const QString title = splitFileName(it.name).title;
        auto* row = new QTreeWidgetItem(t, {title, title, it.name});
        // The path is stored apart from the column texts because the editable flag holds for the
        // whole row: typing in the path column must not change which file is read or renamed.
        row->setData(0, Qt::UserRole + 2, it.name);
        row->setFlags(row->flags() | Qt::ItemIsEditable);
    }
    report(QStringLiteral("共搜索到 "), n, QStringLiteral(" 个文件。"));
}

void Form批量处理文件::titleMode(const QString& mode)
{
    // extractTitles() gets a function that supplies the text of a row's file. A file that cannot
    // be read gives an empty text, the same as an empty file.
    extractTitles(mode, [](QTreeWidgetItem* row) {
        const std::optional<TextFile> f = readTextFile(row->data(0, Qt::UserRole + 2).toString());
        return f ? f->text : QString();
    });
}

// Renames the files of the selected rows to the title in column 0, inside their own folder and
// with their own extension. A title that is refused or a move that fails does not end the run; of
// several reasons only the last is shown.
void Form批量处理文件::titleExecute()
{
    QTreeWidget* t = table(13);
    qint32 n = 0;
    QString why;
    startProgress(t->topLevelItemCount());
    for (int i = 0; i < t->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = t->topLevelItem(i);
        if (row->isSelected()) {
            const QString path = row->data(0, Qt::UserRole + 2).toString();
            const FileNameParts p = splitFileName(path);
            // The file keeps its own extension; the title is checked to be a file name of its own.
            const QString ext = p.ext;
            const std::optional<QString> title = safeFileTitle(row->text(0), ext);
            if (!title) {
                why = QStringLiteral("标题不能作文件名：") + row->text(0);
            } else {
                const QString to = joinFileName(p.folder, *title, ext);
                // An unchanged name is neither moved nor counted, and it gives no reason.
                if (to != path && moveFileSafely(path, to, false, &why))
                    ++n;
            }
        }
        // Called for unselected rows as well, so the progress runs over the whole table; a false
        // answer ends the run, and files renamed by then keep their new names.
        if (!step(i + 1, t->topLevelItemCount()))
            break;
    }
    endProgress();
    // The second number is all rows less the renamed ones, so it includes rows that were
    // unselected, unchanged or not reached: with 10 rows, 3 selected and 2 renamed, it reads 2 and
    // 8.
    showBatchStatus(QStringLiteral("共改名 ") + QString::number(n) + QStringLiteral(" 个文件，") +
                    QString::number(t->topLevelItemCount() - n) + QStringLiteral(" 个未改名。") + (why.isEmpty() ? QString() : QStringLiteral(" ") + why));
}

// Joins the selected files in the order of the list, so the sorting chosen beforehand decides the
// order of the text. The whole result is held in memory until it is saved.
void Form批量处理文件::merge()
{
    const QString out = boxText(QStringLiteral("Text30"));
    if (out.isEmpty()) {
        showBatchStatus(QStringLiteral("请先指定要保存文件名。"));
        return;
    }
    QListWidget* l = mergeList();
    QString all;
    clsFilePath& fp = fileUtility();
    for (int i = 0; i < l->count(); ++i) {
        QListWidgetItem* it = l->item(i);
        if (!it->isSelected())
            continue;
        // Every part is read before the merged file is written: a part of the merged file's name keeps its
        // text in the result.
        const QString path = it->text();
        const FileNameParts p = splitFileName(path);
        const QString ext = p.ext.toLower();
        // Pages are turned into plain text by the extension alone, compared in lower case;
        // whatever has another extension is loaded as text.
        const QString body = (ext == QLatin1String("html") || ext == QLatin1String("htm") || ext == QLatin1String("shtml"))
                                 ? fp.loadHtmToTxt(path)
                                 : fp.loadTxtFileWithConv(path);
        // The number in the heading is the row's place in the list, not a running count of parts:
        // with rows 2 and 5 selected the headings say 2 and 5.
        if (ticked(QStringLiteral("Check15")))
            all += QStringLiteral("~~~《  ") + QString::number(i + 1) + QStringLiteral("  》") + p.title + QStringLiteral("\r\n\r\n");
        all += body + QStringLiteral("\r\n\r\n");
    }
    // Each selected file adds at least its closing line breaks, even when its text is empty, so
    // this is reached only when no row was selected.
    if (all.isEmpty()) {
        showBatchStatus(QStringLiteral("没有取到合适内容。"));
        return;
    }
    if (QFileInfo::exists(out) && !coffrel::Dialogs::askYesNo(QStringLiteral("文件已经存在，要覆盖吗？"), QStringLiteral("提示")))
        return;
    if (fp.saveTxtFile(out, all))
        showBatchStatus(QStringLiteral("选定文件被合并到<") + out + QStringLiteral(">。"));
}

void Form批量处理文件::extractArchives()
{
    const QString password = boxText(QStringLiteral("Text17"));
    QString target = canonicalFolder(boxText(QStringLiteral("Text19")));
    // With no target given the archives unpack into the source folder, but only after the user
    // agrees; any answer other than 6 ends the run before a folder is made or a file touched.
    if (target.isEmpty()) {
        target = sourceFolder();
        if (askMsgBox(QStringLiteral("你确信要解压到 ") + target + QStringLiteral(" 目录吗？"), 4, QStringLiteral("提示"), -1, this) != 6)
            return;
    }
    // Repeated here although the search makes the folder too, because the target may have been
    // typed or changed after the search.
    QDir().mkpath(target);
    QTreeWidget* t = table(7);
    qint32 selected = 0, failed = 0;
    QStringList notes;
    startProgress(t->topLevelItemCount());
    for (int i = t->topLevelItemCount() - 1; i >= 0; --i) {
        QTreeWidgetItem* row = t->topLevelItem(i);
        // Unselected rows and rows without an item are passed over, yet they still count as a step
        // of the progress below.
        const DiskItem* it = row->isSelected() ? m_diskItems.at(rowItem(row)) : nullptr;
        if (it) {
            ++selected;
            const QString path = it->name;  // the reader's questions may let events run: the item is read once
            showBatchStatus(QStringLiteral("正在解压<") + path + QStringLiteral(">......"));
            if (!extractOneArchive(path, password, target, notes))
                ++failed;
        }
        // The rows run from last to first while the progress has to rise: of 5 rows, index 4
        // reports step 1 and index 0 reports step 5.
        if (!step(t->topLevelItemCount() - i, t->topLevelItemCount()))
            break;
    }
    endProgress();
    // The first number counts the archives tried, failed ones included: 3 tried with 1 failure
    // reads 3 and 1. The notes of all archives follow, since each status text shown during the run
    // gives way to the next.
    showBatchStatus(QStringLiteral("共解压 ") + QString::number(selected) + QStringLiteral(" 个文件。") + QString::number(failed) +
                    QStringLiteral(" 个文件解压失败。") + (notes.isEmpty() ? QString() : QLatin1Char(' ') + notes.join(QLatin1Char(' '))));
}

// Unpacks one archive with the reader its extension calls for: "zip" goes to cUnzip, all else to
// CTKUnrar. The answer is the reader's own success; what it has to say beyond that is added to
// notes for the closing summary. Both readers are local, so their callbacks need to hold this
// window only for the length of the call.
bool Form批量处理文件::extractOneArchive(const QString& path, const QString& password, const QString& target,
                                        QStringList& notes)
{
    // A long archive keeps the window alive: its repaint and "中止" between the readers' steps.
    auto breathe = [this] { letEventsRun(); };
    // ".zip" in any letter case (".ZIP" too) is the zip reader's.
    if (splitFileName(path).ext.toLower() == QLatin1String("zip")) {
        cUnzip z;
        z.ZipFile(path);
        z.UnzipPassword(password);
        z.PromptToOverwrite(true);
        z.OverwriteExisting(ticked(QStringLiteral("Check9")));
        z.UseFolderNames(ticked(QStringLiteral("Check10")));
        z.ConvertCRToCRLF(true);
        z.UnzipFolder(target);
        z.onCancel = [](const QString&, bool& cancel) { cancel = false; };
        z.onOverWritePrompt = [this](const QString& file, qint32& r) {
            r = askMsgBox(file + QStringLiteral(" 存在，要覆写吗？"), 4, QStringLiteral("提示"), -1, this) == 6 ? 103 : 100;
        };
        z.onPasswordRequest = [](QString& pass, bool& cancel) {
            const QString a = askPassword(QStringLiteral("请输入此压缩文件密码："));
            // An empty answer counts as cancelling and leaves the reader's password untouched.
            cancel = a.isEmpty();
            if (!cancel)
                pass = a;
        };
        z.onProgress = [breathe](qint32, const QString&) { breathe(); };
        const bool ok = z.unzipAll();
        // The error goes to the status line at once and the next message may replace it, whereas
        // the note is kept for the end of the run.
        if (!ok && !z.lastError().isEmpty())
            showBatchStatus(z.lastError());
        if (!z.extractNote().isEmpty())
            notes << z.extractNote();
        return ok;
    }
    CTKUnrar r;
    r.ZipFile(path);
    r.UnzipFolder(target);
    // Ends with a slash because a bare file name is appended to it when a further volume is looked
    // for; it is also where the dialog for a missing file opens.
    const QString folder = QFileInfo(path).absolutePath() + QLatin1Char('/');
    r.onShowmsgA = [this](qint64, const QString& msg, qint32) { showBatchStatus(msg); };
    r.onProcessError = [this](qint32, const QString& msg, const QString&) { showBatchStatus(msg); };
    r.onCommentFound = [this](const QString&, const QString& comment) { showBatchStatus(comment); };
    r.onProcessingFile = [this](const QString& file, double size, const QDateTime&, qint16, qint16, qint32, qint32) {
        showBatchStatus(QStringLiteral("正处理文件: ") + file + QLatin1Char(' ') + fileUtility().lenKstrDbl(size, false));
    };
    // A further volume is taken only from beside the archive.
    r.onNextVolumne = [folder](const QString& volume, bool& cont) {
        // Any folder in the volume's name is dropped first: for an archive in "E:/in", a volume
        // given as "D:/x/a.part2.rar" is looked for as "E:/in/a.part2.rar". Unpacking goes on only
        // if that is an existing file.
        cont = QFileInfo(folder + QFileInfo(volume).fileName()).isFile();
    };
    r.onMissingFile = [this, folder](const QString& file, QString& newFile) {
        const QString text = QStringLiteral("文件 ") + file + QStringLiteral(" 不存在！");
        showBatchStatus(text);
        // The path the user picks is handed back as the replacement, and a cancelled dialog hands
        // back an empty one.
        newFile = coffrel::Dialogs::openFileName(text, folder, coffrel::dialogFilterToQt(QStringLiteral("rar文件|*.rar")));
    };
    // There is no cancel flag here as there is with the zip reader, so an empty answer is passed
    // on as it is.
    r.onMissingPassword = [](QString& pass) { pass = askPassword(QStringLiteral("请输入压缩文件密码")); };
    r.onProgress = [breathe](double, double) { breathe(); };
    // This reader takes the password as an argument of the call, not as a setting made beforehand.
    const bool ok = r.unzip(QString(), password);
    if (!r.extractNote().isEmpty())
        notes << r.extractNote();
    return ok;
}
