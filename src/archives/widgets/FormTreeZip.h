#pragma once
// The archive reading window "压缩文件阅读": the folders and files of one zip or rar archive as a tree (CTreeZip,
// CtreeRAR) on the left; a file entry clicked is extracted alone into the temporary folder and shown in the
// viewer pane, a zip or rar entry opens in a further archive window. Its text pane saves only to a file the
// user picks ("存到文件"); the archive itself is never written.
#include <memory>

#include "archives/ArchiveTree.h"
#include "archives/widgets/ReadingWindow.h"

namespace coffrel::archives {

class FormTreeZip : public ReadingWindow {
    Q_OBJECT
public:
    explicit FormTreeZip(QWidget* parent = nullptr, ViewerFactory* factory = nullptr);
    ~FormTreeZip() override;

    // The archive (set before load; empty: the one shown last).
    void setZipFile(const QString& file) { m_zipFile = file; }
    QString zipFile() const { return m_zipFile; }
    // 0 none, 1 zip, 2 rar.
    int archiveType() const { return m_archiveType; }
    QString currentEntryPath() const { return m_currentEntryPath; }
    // Switches to another archive; the root's key, empty on failure.
    QString openArchive(const QString& path);
    ArchiveTreeBase* controller() const;

    bool gotoPath(const QString& path, bool show) override;

protected:
    void openSelected() override;
    void readSettings() override;
    void fillTree() override;
    void writeSettings() override;
    void chooseNew() override;
    void openHistory(int position) override;
    // The tree menu's commands on the archive's nodes: the totals and the file-name list of a folder.
    void treeMenuCommand(const QString& key) override;
    QString workPath() const override { return m_zipFile; }
    QString nodePath(const QString& key) const override;
    QString pictureFolderOf(const QString& key, QString& file) override;
    QString diskFileOf(const QString& key) override;
    int expandNode(const QString& key) override;

private:
    void chooseArchiveType();
    void createTreeControllers();
    QString keyOfEntry(const QString& path) const;

    std::unique_ptr<CTreeZip> m_zip;
    std::unique_ptr<CtreeRAR> m_rar;
    QString m_zipFile;
    int m_archiveType = 0;
    QString m_currentEntryPath;
    // The folder the last picture hand-off extracted to, and the archive folder it holds.
    QString m_extractedTo, m_extractedFrom;
};

}  // namespace coffrel::archives
