#pragma once
// The download window "下载文件": a list of URLs fetched one after another into one destination folder, each
// row with its speed, size and completion, run from the list's popup menu (start all or the selected rows,
// pause, resume, remove rows, empty the destination folder). A 200 ms tick starts the next marked row when
// the downloader is idle.
//
// A failed row shows "失败" and holds what failed and why as its tooltip; the status bar shows it too.
//
// The row being downloaded is held by its item, not by its position: rows removed meanwhile never receive
// another row's progress or result, and removing the running row aborts its transfer.
#include <QDialog>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <memory>

#include "archives/cAsyncDownload.h"

class Cstatusbar;
class cPopupMenu6;
class QTreeWidget;
class QTreeWidgetItem;

namespace coffrel::archives {

class FormDownload : public QDialog {
    Q_OBJECT
public:
    explicit FormDownload(QWidget* parent = nullptr);
    ~FormDownload() override;

    // Set before the window is shown: the URLs (the first urln of them) and the destination folder.
    void setUrls(const QStringList& urls) { m_urls = urls; }
    void setUrln(qint32 n) { m_urln = n; }
    void setDespath(const QString& folder);
    QString despath() const { return m_despath; }

    // Builds the list, the status bar and the menu from the properties (done when first shown).
    void load();
    // Runs a command of the list's menu by its key ("全部开始", "选中开始", "下载暂停", "下载继续",
    // "删除选中", "清空目录"); unknown keys do nothing.
    void runMenuKey(const QString& key);
    // One tick of the row timer: starts the next marked row when nothing is being downloaded.
    void tick();

    static QString ErrorDescription(qint32 ErrNum);

    QTreeWidget* list() const { return m_list; }
    cAsyncDownload* downloader() const { return m_download.get(); }
    bool timerOn() const { return m_timer.isActive(); }
    QString statusText() const;
    // The row being downloaded, nullptr when none (or when it was removed).
    QTreeWidgetItem* currentRow() const { return m_current; }

protected:
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void done(int r) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void buildMenu();
    void markRows(bool all);
    QTreeWidgetItem* takeNextRow();
    void downloadRow(QTreeWidgetItem* row);
    void removeSelected();
    void clearFolder();
    void onProgress(float percent, float speed, qint32 status, const QString& statusString);
    void onResponse(qint32 response, const QString& headers);
    void onAuthenticate(QString& user, QString& password);
    void onComplete(qint32 code);
    void onFinished(const QVariant& result);
    // "失败" in the row, what failed and why in its tooltip.
    void showFailure(QTreeWidgetItem* row, const QString& why);
    void showStatus(const QString& text);
    void layoutControls();
    void shutDown();

    QStringList m_urls;
    qint32 m_urln = 0;
    QString m_despath;
    bool m_loaded = false, m_closed = false;
    QTreeWidget* m_list = nullptr;
    QWidget* m_picStatus = nullptr;
    std::unique_ptr<Cstatusbar> m_status;
    std::unique_ptr<cAsyncDownload> m_download;
    std::unique_ptr<cPopupMenu6> m_menu;
    QTimer m_timer;
    QTreeWidgetItem* m_current = nullptr;
};

}  // namespace coffrel::archives
