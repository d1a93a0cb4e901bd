#pragma once
// The folder reading window "常规文件阅读": a disk folder as a tree (CTreePath) on the left, the file clicked
// shown in the viewer pane; zip and rar files open in the archive reading window. Its tree menu deletes (to the
// desktop's trash, folders and files alike), renames (a name only, never a path), changes the extensions of a
// folder's files, lists and totals folders, and imports into the library when opened as its manager.
#include "archives/CTreePath.h"
#include "archives/widgets/ReadingWindow.h"

namespace coffrel::archives {

class FormTreePath : public ReadingWindow {
    Q_OBJECT
public:
    explicit FormTreePath(QWidget* parent = nullptr, ViewerFactory* factory = nullptr);
    ~FormTreePath() override;

    // The root folder (set before load; empty: the one shown last).
    void setCurrWorkDir(const QString& dir) { m_currWorkDir = dir; }
    QString currWorkDir() const { return m_currWorkDir; }
    QString currDocFile() const { return m_currDocFile; }
    CTreePath& ctp() { return m_ctp; }

    bool gotoPath(const QString& path, bool show) override;
    // Lists a folder node anew.
    void refreshFolderNode(const QString& key);

    // The commands on the selected node.
    void deleteSelected();
    // Runs picture conversion `code` of the batch picture converter on a folder the user picks.
    void convertPictures(const QString& sel, qint32 code);
    void renameSelected();
    void changeExtensions();

protected:
    void openSelected() override;
    void readSettings() override;
    void fillTree() override;
    void writeSettings() override;
    void chooseNew() override;
    void openHistory(int position) override;
    void treeMenuCommand(const QString& key) override;
    QString workPath() const override { return m_currWorkDir; }
    QString nodePath(const QString& key) const override;
    QString pictureFolderOf(const QString& key, QString& file) override;
    int expandNode(const QString& key) override;

private:
    void setRoot(const QString& folder);
    void listFolderNames();
    void showTotals();

    CTreePath m_ctp;
    QString m_currWorkDir;
    QString m_currDocFile;
};

}  // namespace coffrel::archives
