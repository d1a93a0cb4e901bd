#pragma once
// The two batch windows: `Form批量修改书库` over the entries of one library (through the library object of the
// window that opened it, never opened or closed here) and `Form批量处理文件` over the files below a disk folder.
// Each tab collects its items, previews the change in its row table and applies it to the selected rows only.
// Qt 6.4's moc cannot take their names, so they have no Q_OBJECT and connect by member-function pointers.
#include <QPointer>

#include "batch/widgets/BatchFrame.h"
#include "common/clsStrOP.h"
#include "library/ctreebook.h"

class Form批量修改书库 : public coffrel::batch::BatchFrame {
public:
    explicit Form批量修改书库(QWidget* parent = nullptr);
    void setCbook(ctreebook* book) { m_book = book; }
    ctreebook* cbook() const { return m_book; }
    // A category or entry id: an entry counts as its parent; the category becomes the source.
    void setBooklxid(qint32 id);
    // The source category id, 0 (with a message) when the source box names none.
    qint32 getSourceCategory();
    // The same without a message.
    qint32 sourceCategory() const;
    static QString noSourceText() { return QStringLiteral("获取源资料类不正确，请选择正确的要处理资料类！"); }

    // The one window of the program, made on first use.
    static Form批量修改书库* instance();

protected:
    coffrel::batch::RunResult runOperation(const QList<coffrel::batch::BatchRow>& rows, int code, bool flag,
                                           const QString& text, const coffrel::batch::RunProgress& p) override;
    QStringList rowTexts(qint32 index, int mode, int table) const override;
    void rowClicked(int table, QTreeWidgetItem* row) override;
    QString rowName(int table, QTreeWidgetItem* row) const override;
    void rowDoubleClicked(int table, QTreeWidgetItem* row) override;
    void titleMode(const QString& mode) override;

private:
    void wire();
    // Why the library cannot be read (it is gone or closed under the window), empty when it can.
    QString libraryProblem() const;
    // The searches and previews of the tabs, each a row of one table run by runSearch.
    struct Search;
    QList<Search> searches();
    void runSearch(const Search& s);
    // The category picked in the library list window opened at start(); none without a library or that window.
    std::optional<qint32> pickCategory(const std::function<qint32()>& start);
    void pickSource();
    void pickTarget();
    void titleExecute();
    void renamePreview();
    void renameExecute();
    void applyTitleTable(int tableIndex);
    void merge();
    // The library it works on, borrowed from the window that opened it: empty once that object is gone.
    QPointer<ctreebook> m_book;
    qint32 m_targetId = 0;
};

class Form批量处理文件 : public coffrel::batch::BatchFrame {
public:
    explicit Form批量处理文件(QWidget* parent = nullptr);
    // The start folder: the source box's text, added to its list.
    void setPath(const QString& folder);
    QString sourceFolder() const;

    static Form批量处理文件* instance();

protected:
    // The source folders go back into their settings section.
    void closeEvent(QCloseEvent* e) override;
    coffrel::batch::RunResult runOperation(const QList<coffrel::batch::BatchRow>& rows, int code, bool flag,
                                           const QString& text, const coffrel::batch::RunProgress& p) override;
    QStringList rowTexts(qint32 index, int mode, int table) const override;
    QString rowName(int table, QTreeWidgetItem* row) const override;
    void rowDoubleClicked(int table, QTreeWidgetItem* row) override;
    void titleMode(const QString& mode) override;

private:
    void wire();
    // errorPrefix: a source folder that cannot be listed is reported after it (else the search says 0 files).
    qint32 search(int table, const QString& filter, bool withSubs, bool documents = true,
                  const QString& errorPrefix = QString());
    void previewNames(int table, const coffrel::batch::TitleRule& rule, const QString& filterBox, const QString& subsBox,
                      const QString& errorPrefix = QString());
    // The prefix and why the non-empty source folder cannot be listed (shown), or false when it can.
    bool sourceFails(const QString& errorPrefix);
    void pickFolderInto(const QString& box, const QString& title);
    void titleSearch();
    void titleExecute();
    void merge();
    void extractArchives();
    // One archive into the target folder: zip (any letter case) through the zip reader, everything else through
    // the rar reader, their questions asked through the dialog service and their messages in the status line.
    // notes gets what the extraction tells besides success (names written with "?" stand-ins).
    bool extractOneArchive(const QString& path, const QString& password, const QString& target, QStringList& notes);
    clsStrOP m_definitions;
    QString m_lastFolder;
};
