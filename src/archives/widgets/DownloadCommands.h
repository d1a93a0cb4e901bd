#pragma once
// The main window's download commands: "下载网上图片1" … "下载网上图片4" open the download window on the
// URLs and folder of that download project, "图片下载项目设置" sets a project's URLs and folder. Projects
// are kept in the settings section "图片下载项目" (keys "网址1" … "网址4", blank-separated URLs, and
// "目录1" … "目录4"); a project without a folder downloads into the program folder's "下载图片<n>".
#include <QString>
#include <QStringList>

namespace coffrel::archives {

struct DownloadProject {
    QStringList urls;
    QString folder;
};
inline constexpr int downloadProjects = 4;
DownloadProject downloadProject(int n);
void saveDownloadProject(int n, const DownloadProject& p);
// Asks which project, its URLs and its folder; false when any answer was cancelled (nothing saved).
bool editDownloadProject();
// Opens the download window on project n (its folder made when missing); with no URLs set, asks for them
// first.
void openDownloadProject(int n);

// Registers the commands with the main window's command table (once per process).
void provideDownloadCommands();

}  // namespace coffrel::archives
