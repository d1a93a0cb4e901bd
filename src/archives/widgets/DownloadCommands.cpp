/*
 * Links the main window's commands to download projects kept in the settings. A project is read
 * afresh at each use, changed by questions to the user and written back only when they are
 * answered, so nothing is cached between commands. Opening a project asks for its addresses if it
 * has none, makes its folder and runs the download window modally.
 */
#include "archives/widgets/DownloadCommands.h"

#include <QApplication>
#include <QDir>
#include <QRegularExpression>

#include "archives/widgets/FormDownload.h"
#include "common/AppGlobals.h"
#include "common/Dialogs.h"
#include "common/Provided.h"
#include "ui/ModPubShare2.h"
#include "workspace/CommandTable.h"
#include "workspace/WorkspaceHooks.h"

namespace coffrel::archives {

namespace {
const QString kSection = QStringLiteral("图片下载项目");
const QString kTitle = QStringLiteral("图片下载项目设置");

class Commands : public workspace::WorkspaceCommands {
public:
    void provide(workspace::CommandTable& commands, const workspace::WorkspaceParts&) override
    {
        // Each lambda captures its own n by value, so "下载网上图片3" still opens project 3 after the
        // loop has ended.
        for (int n = 1; n <= downloadProjects; ++n)
            commands.provide(QStringLiteral("下载网上图片") + QString::number(n), [n] { openDownloadProject(n); });
        commands.provide(kTitle, [] { editDownloadProject(); });
    }
};
}  // namespace

DownloadProject downloadProject(int n)
{
    DownloadProject p;
    QString urls;
    getIniSectionVar(kSection, QStringLiteral("网址") + QString::number(n), urls);
    getIniSectionVar(kSection, QStringLiteral("目录") + QString::number(n), p.folder);
    // Any run of blanks or line breaks separates addresses, so "a  b\nc" gives three entries and
    // an unset key gives an empty list.
    p.urls = urls.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    // A folder of blanks counts as unset. The default is joined without a separator, so appFolder
    // must end in one.
    if (p.folder.trimmed().isEmpty())
        p.folder = appFolder + QStringLiteral("下载图片") + QString::number(n);
    return p;
}

void saveDownloadProject(int n, const DownloadProject& p)
{
    // One blank between addresses is enough for downloadProject() to split them again, which is
    // why an address can't contain a blank.
    putIniSectionValue(kSection, QStringLiteral("网址") + QString::number(n), p.urls.join(QLatin1Char(' ')));
    putIniSectionValue(kSection, QStringLiteral("目录") + QString::number(n), p.folder);
}

namespace {
// Both answers are collected before anything is saved, so cancelling either leaves the stored
// project unchanged. An emptied address box is an answer and clears the list.
bool editProject(int n)
{
    DownloadProject p = downloadProject(n);
    const auto urls = Dialogs::inputBox(QStringLiteral("图片下载项目") + QString::number(n) +
                                            QStringLiteral("要下载的网址(以空格或换行分隔):"),
                                        kTitle, p.urls.join(QLatin1Char('\n')));
    if (!urls)
        return false;
    const QString folder = Dialogs::folder(QStringLiteral("请选择下载目录"), p.folder);
    if (folder.isEmpty())
        return false;
    p.urls = urls->split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    p.folder = folder;
    saveDownloadProject(n, p);
    return true;
}
}  // namespace

bool editDownloadProject()
{
    const auto which = Dialogs::inputBox(QStringLiteral("请输入图片下载项目的编号(1-4):"), kTitle, QStringLiteral("1"));
    if (!which)
        return false;
    bool ok = false;
    // Blanks around the number are accepted: " 2 " is project 2, while "5" or "x" gets the
    // message.
    const int n = which->trimmed().toInt(&ok);
    if (!ok || n < 1 || n > downloadProjects) {
        Dialogs::msgBox(QStringLiteral("项目编号应为 1 到 4。"), vbOKOnly, kTitle);
        return false;
    }
    return editProject(n);
}

void openDownloadProject(int n)
{
    DownloadProject p = downloadProject(n);
    if (p.urls.isEmpty()) {
        if (!editProject(n))
            return;
        // The answers went to the settings and not into p, so p is read again.
        p = downloadProject(n);
    }
    QDir().mkpath(p.folder);
    FormDownload w(QApplication::activeWindow());
    // The setters must come before exec(), because the window builds its rows from these values
    // when first shown.
    w.setUrls(p.urls);
    w.setUrln(qint32(p.urls.size()));
    w.setDespath(p.folder);
    w.exec();
}

void provideDownloadCommands()
{
    // Keeps a second call from registering the same commands twice.
    static bool provided = false;
    if (provided)
        return;
    provided = true;
    coffrel::provide<workspace::WorkspaceCommands>(std::make_unique<Commands>());
}

}  // namespace coffrel::archives
