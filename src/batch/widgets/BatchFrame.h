#pragma once
// The shared frame of the two batch windows: the source box, sixteen tabs built from a table of their inputs
// and buttons, the row tables, the status line with a progress bar and "中止". A run disables the window's
// buttons until it ends (so no second collection can replace the items under it), lets events run between rows
// and stops after the row in hand when "中止" is pressed.
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "batch/BatchRun.h"

class Cstatusbar;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace coffrel::batch {

// The one window of a kind, made on first use (and again once it was closed and deleted).
template <class Window>
Window* onlyWindow()
{
    static QPointer<Window> w;
    if (!w)
        w = new Window;
    return w;
}

// The extraction modes of the title tab's "提取方式：" box (Combo1_1), in their order.
QStringList titleModes();

struct InputSpec {
    enum Kind { Edit, Check, Combo, Option, Text, Note };
    Kind kind;
    const char* name;
    const char* label;
    const char* initial = "";  // a check box's "1" ticks it
    const char* tip = "";
};
struct ButtonSpec {
    const char* name;
    const char* caption;
    const char* tip = "";
};
// An execute button: the operation code it runs over the selected rows of its table, and the words around the
// count it reports.
struct ExecuteSpec {
    const char* command;
    int table;
    int code;
    const char* prefix;
    const char* suffix;
};
struct TabSpec {
    const char* caption;
    int table;  // -1: the merge list
    QList<InputSpec> inputs;
    QList<ButtonSpec> buttons;
};

class BatchFrame : public QWidget {
public:
    BatchFrame(bool library, QWidget* parent = nullptr);
    ~BatchFrame() override;

    QLineEdit* edit(const QString& name) const;
    QCheckBox* check(const QString& name) const;
    QComboBox* combo(const QString& name) const;
    QRadioButton* option(const QString& name) const;
    QPlainTextEdit* text(const QString& name) const;
    QPushButton* button(const QString& name) const;
    QTreeWidget* table(int index) const { return m_tables.value(index); }
    // The name box at the foot of a table's tab (Text35(n), named "Text35_n"): it shows the name of the row last
    // clicked. Null for a table without one.
    QLineEdit* nameBox(int table) const;
    // Which name box a table has: -1 for none.
    int nameBoxOf(int table) const;
    QListWidget* mergeList() const { return m_mergeList; }
    QComboBox* source() const { return m_source; }
    QTabWidget* tabs() const { return m_tabs; }
    QString statusText() const;

    // Writes the status line and lets pending events run.
    void showBatchStatus(const QString& text);
    // The trimmed text of a box, and its number (the value at its start).
    QString boxText(const QString& name) const;
    qint32 boxNumber(const QString& name) const;
    bool ticked(const QString& name) const;

    // Runs fn once at a time: false (and a status text) when a run is already going.
    bool guarded(const std::function<void()>& fn);
    bool isRunning() const { return m_running; }
    void abort() { m_abort = true; }

    // Layouts 1-3 of a row table (the two windows' widths), then the rows from the item array.
    void setupColumns(int table, int layout);
    void fillRows(int table, int mode);
    // The rows of a table as the executor reads them.
    QList<BatchRow> rowsOf(int table) const;
    // Runs an operation code over the selected rows of a table; the applied count.
    qint32 execute(int table, int code, bool flag = false, const QString& text = QString());
    // Why a row of the last execute was not applied (empty when none failed), handed out once: the run's report
    // ends with it.
    QString takeRunError() { return std::exchange(m_runError, QString()); }
    // The merge list refilled from the item array.
    void fillMergeList();
    // The item array of this window's kind.
    LibraryItems& libraryItems() { return m_libraryItems; }
    DiskItems& diskItems() { return m_diskItems; }

protected:
    void build(const QList<TabSpec>& tabs, const QString& sourceLabel);
    void on(const QString& button, const std::function<void()>& fn);
    // The title tab's edits of its table's new names (table 13): "Command40" replaces a text in every name,
    // "Command41_0".."Command41_2" put the sequence marks in, from the state `m_titleSequence` its mode keeps, and
    // a mode chosen in "提取方式：" (Combo1_1, filled with the modes here) takes the names from the texts (titleMode).
    void wireTitleTableEdits();
    // The new names of the title table taken from its rows' texts by an extraction mode (extractTitles).
    virtual void titleMode(const QString& mode) = 0;
    // The execute buttons that run one operation code over their table and report the count.
    void wireExecutes(const QList<ExecuteSpec>& executes);
    // "载入串定义" and "保存串定义" of the text tab: the definitions of its box (Text26) from and into a file chosen
    // in a dialog that opens at startFolder() and shows the files of filter (the dialog service's form).
    void wireDefinitionFiles(const std::function<QString()>& startFolder, const QString& filter);
    // The name rules of the tabs both windows have, read from their boxes when asked: "…名替换" replaces Text7 by
    // Text6, "去掉前部分" cuts at Text5's mark (mode 1: what comes before it, 2: what follows), "改中文数字" turns
    // the Chinese number between Text22 and Text23 into one of Text25 digits (3 when out of 1-10).
    TitleRule replaceRule() const;
    TitleRule cutRule(int mode) const;
    TitleRule chineseNumberRule() const;
    // The new type of "更改类型"/"更改后缀" (Text3 without a leading "."); none while it or the old one (Text2) is empty.
    std::optional<QString> newExtension() const;
    // The digit count of "更改数字" (Text24; 4 when 0 or above 6); none while its type box (Text4) is empty or the
    // count is below 0.
    std::optional<qint32> digitCount() const;
    // The items just collected shown in a table in a layout (see setupColumns; its column `column` headed `header`
    // when given) or, for table -1, in the merge list; then their count reported.
    void showCollected(int table, int layout, qint32 n, const QString& prefix, const QString& suffix, int column = -1,
                       const QString& header = QString());
    // A count in the status line; after an execute, followed by why a row failed.
    void report(const QString& prefix, qint32 n, const QString& suffix);
    // The title tab's extraction (Combo1_1's mode) over the rows of its table (13): each row's new title is
    // taken from the text textOf gives for it, the marker of the "某字符串…" modes asked for first.
    void extractTitles(const QString& mode, const std::function<QString(QTreeWidgetItem*)>& textOf);
    // The window's own operations.
    virtual RunResult runOperation(const QList<BatchRow>& rows, int code, bool flag, const QString& text,
                                   const RunProgress& progress) = 0;
    // The name of an item of this window's kind; empty for none.
    QString itemName(qint32 index) const;
    // The row texts of an item in fill mode 1-3.
    virtual QStringList rowTexts(qint32 index, int mode, int table) const = 0;
    virtual void rowClicked(int table, QTreeWidgetItem* row) {}
    // The name a clicked row shows in its tab's name box.
    virtual QString rowName(int table, QTreeWidgetItem* row) const = 0;
    // The item index a row of the item array's tables holds; 0 for a row of an earlier collection.
    qint32 rowItem(QTreeWidgetItem* row) const;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    virtual void rowDoubleClicked(int table, QTreeWidgetItem* row) {}
    QString noun() const { return m_library ? QStringLiteral("文档") : QStringLiteral("文件"); }
    // A progress step: events run at most every 50 ms; false once "中止" was pressed.
    bool step(qint32 done, qint32 total);
    // Lets pending events run (at most every 50 ms) inside one long step, the progress bar left as it is.
    void letEventsRun();
    void startProgress(qint32 total);
    void endProgress();

    bool m_library;
    bool m_abort = false;
    bool m_running = false;
    LibraryItems m_libraryItems;
    DiskItems m_diskItems;
    QString m_titleSequence;

private:
    QComboBox* m_source = nullptr;
    QTabWidget* m_tabs = nullptr;
    // The status line: one panel of the program's status bar look (the settings' picture or colour and font).
    QWidget* m_statusStrip = nullptr;
    std::unique_ptr<Cstatusbar> m_statusBar;
    QLabel* m_status = nullptr;
    QProgressBar* m_progress = nullptr;
    QPushButton* m_abortButton = nullptr;
    QListWidget* m_mergeList = nullptr;
    QHash<int, QTreeWidget*> m_tables;
    QHash<QString, QWidget*> m_controls;
    qint64 m_lastEvents = 0;
    QString m_runError;
};

}  // namespace coffrel::batch
