#pragma once
// What the quick add and export window does, apart from its widgets: the command line's items with their
// file counts and sizes, the proposed target, and the runs: adding every item under the root of a library
// (an existing one, or one made new) and exporting a whole library into a folder.
//
// Sizes are 64-bit: folders of several gigabytes count right. The "总计" row only shows the totals; a run
// takes the command line's items, never the rows. A new library replaces an existing file only at the run,
// after the user's yes. A run does not start while one is running (its messages let events run).
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

class ctreebook;

namespace coffrel::librarytools {

struct QuickAddRow {
    QString text;
    qint64 files = 0;
    qint64 bytes = 0;
    bool total = false;  // the "总计" row
};

class QuickAdd : public QObject {
public:
    // option: "a" add to a library, "n" to a new library, "x" export; items: the command line's.
    QuickAdd(const QString& option, const QStringList& items, const QString& libname, const QString& extname);
    ~QuickAdd() override;

    QString libname() const { return m_libname; }
    QString extname() const { return m_extname; }
    bool newLibraryMode() const { return m_option == QLatin1String("n"); }
    bool exportMode() const { return m_option == QLatin1String("x"); }
    const QStringList& items() const { return m_items; }
    ctreebook& book() { return *m_book; }

    // The status line (it lets pending events run).
    std::function<void(const QString& text)> status;
    // The hourglass on and off.
    std::function<void(bool on)> busy;

    // The list: a row per item (a file: 1 and its size; otherwise its files below and their size), then the
    // "总计" row when any file was counted.
    QList<QuickAddRow> itemRows() const;
    static QString sizeText(qint64 bytes);
    // The target proposed at the start: the first item's folder + its title + the extension (add modes), or
    // the folder holding the first item (export).
    QString defaultLibFileName() const;
    QString defaultExportPath() const;
    // A new library's file picked in the dialog: true when it may be used (asked when it exists; the file is
    // left as it is until the run).
    bool acceptNewLibraryFile(const QString& file);

    // "执行": the run for the mode, with the target field's text; false when refused or failed.
    bool run(const QString& target);
    bool running() const { return m_running; }

    bool checkTargetLib(const QString& target);
    QString openTargetLib(const QString& file);
    qint32 runAdd(const QString& target);
    qint32 runExport(const QString& libraryFile, const QString& destination);
    qint32 addFolder(qint32 categoryId, const QString& path);
    qint32 addFiles(qint32 categoryId, const QStringList& names);

private:
    void say(const QString& text);
    void setBusy(bool on);

    QString m_option;
    QStringList m_items;
    QString m_libname, m_extname;
    ctreebook* m_book;
    qint32 m_handle;
    QString m_confirmed;  // a new library file whose replacing the user has already agreed to
    bool m_running = false;
};

}  // namespace coffrel::librarytools
