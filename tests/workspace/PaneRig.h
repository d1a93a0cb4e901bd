#pragma once
// The library pane without the main window: a window stand-in that records what the pane asks of it (every
// status line, the text and content shown, the panes switched), the pane's tree and lists on Qt widgets, and
// a library made by the test and opened through the pane.
//
//     PaneRig rig;
//     rig.lib.add(2, 1, "文档", true);
//     ASSERT_TRUE(rig.open());
//     rig.select("2id");
//     rig.pane.markSelected(true);
#include <gtest/gtest.h>

#include <QTreeWidget>
#include <algorithm>
#include <memory>
#include <ostream>

#include "LibraryFixture.h"
#include "TestSupport.h"
#include "library/TreeControls.h"
#include "library/ctreebook.h"
#include "workspace/CommandTable.h"
#include "workspace/LibraryPane.h"
#include "workspace/LibraryWindow.h"
#include "workspace/widgets/LibraryTreeBinding.h"

// Readable texts in the failure messages.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace coffrel::test {

class RecordingWindow : public workspace::LibraryWindow {
public:
    struct Line {
        int code;
        QString text;
    };
    ctreebook book_;
    QStringList history_;
    QList<Line> lines;  // every status line and message box, in order
    QString title, libraryPath, workPath_, folder, filePath;
    QStringList fileRows, clipFiles;
    QString clipText;
    QString shownText, shownFile, shownFormat, shownTitle;
    QByteArray shownBytes;
    QString pane;  // "files", "search", "bookmarks", "text", "" after hidePanes
    int textStart = -1, textLength = -1;
    qint32 readPos = 0;
    int busyDepth = 0;
    int historyChanges = 0;

    ctreebook* book() const override { return const_cast<ctreebook*>(&book_); }
    void showMsg(const QString& text, int code) override { lines.append({code, text}); }
    quint64 statusWrites() const override
    {
        return quint64(std::count_if(lines.begin(), lines.end(), [](const Line& l) { return l.code <= 1; }));
    }
    void setBusy(bool busy) override { busyDepth += busy ? 1 : -1; }
    QString titleText() const override { return title; }
    void setTitleText(const QString& text) override { title = text; }
    QString currentLibraryPath() const override { return libraryPath; }
    void setCurrentLibraryPath(const QString& path) override { libraryPath = path; }
    void saveSettings() override {}
    QStringList& history() override { return history_; }
    void historyChanged() override { ++historyChanges; }
    QString workPath() const override { return workPath_; }
    void setWorkPath(const QString& path) override { workPath_ = path; }
    bool compressSwitch() const override { return false; }
    void hidePanes() override { pane.clear(); }
    bool fileSystemPaneVisible() const override { return pane == QLatin1String("files"); }
    void showFileSystemPane() override { pane = QStringLiteral("files"); }
    void showSearchList() override { pane = QStringLiteral("search"); }
    void showBookmarkList() override { pane = QStringLiteral("bookmarks"); }
    void stopVoice() override {}
    void showData(const QByteArray& bytes, qint64, const QString& format, const QString& t) override
    {
        shownBytes = bytes;
        shownFormat = format;
        shownTitle = t;
        // The viewer host shows texts in the text pane.
        pane = format == QLatin1String("txt") ? QStringLiteral("text") : QStringLiteral("data");
    }
    void showFile(const QString& path, const QString& format) override
    {
        shownFile = path;
        shownFormat = format;
        pane = QStringLiteral("file");
    }
    void showText(const QString& text, int start, int length) override
    {
        shownText = text;
        pane = QStringLiteral("text");
        selectInTextPane(start, length);
    }
    bool showArchive(const QByteArray&, const QString&, const QString&) override { return false; }
    bool textPaneShown() const override { return pane == QLatin1String("text"); }
    void selectInTextPane(int start, int length) override
    {
        textStart = start;
        textLength = length;
    }
    qint32 readPosition() override { return readPos; }
    void setReadPosition(qint32 position) override { readPos = position; }
    QString selectedFolder() const override { return folder; }
    QStringList selectedFileRows() const override { return fileRows; }
    QString currentFilePath() const override { return filePath; }
    QStringList clipboardFiles() const override { return clipFiles; }
    void setClipboardText(const QString& text) override { clipText = text; }

    // The last line written to status panel 1 (codes 0 and 1); empty when it was cleared last.
    QString status() const
    {
        for (qsizetype i = lines.size() - 1; i >= 0; --i)
            if (lines[i].code == 0 || lines[i].code == 1)
                return lines[i].text;
        return {};
    }
    bool wrote(const QString& text) const
    {
        for (const Line& l : lines)
            if (l.text == text)
                return true;
        return false;
    }
};

struct PaneRig {
    // A library: root 1; category 2 "文档" with the text entry 3 "说明", category 4 "图片" below 2, and
    // category 5 "另类" beside 2. Add more rows through lib before open().
    explicit PaneRig(const QString& name = QStringLiteral("pane-rig")) : lib(name)
    {
        lib.add(2, 1, QStringLiteral("文档"), true);
        lib.add(3, 2, QStringLiteral("说明"), false, QByteArray("hello library"), QStringLiteral("txt"));
        lib.add(4, 2, QStringLiteral("图片"), true);
        lib.add(5, 1, QStringLiteral("另类"), true);
        pane.setLists(&searchRows, &bookmarkRows);
        pane.provideCommands(commands);
        commands.setReporter([this](const QString& t) { window.showMsg(t, 1); });
    }
    ~PaneRig() { window.book_.closeDB(); }
    // Closes the fixture's own handle and opens the library through the pane.
    bool open()
    {
        lib.book.closeDB();
        return pane.openLibrary(lib.path);
    }
    // Selects a node (filling the categories on its way) without showing it.
    void select(const QString& key) { ASSERT_TRUE(pane.gotoBookID(idFromKey(key), false)) << key.toStdString(); }
    ctreebook& book() { return window.book_; }
    ITreeView& tree() { return pane.tree(); }

    TestLibrary lib;
    RecordingWindow window;
    QTreeWidget treeWidget, searchWidget, bookmarkWidget;
    workspace::LibraryTreeView tree_{&treeWidget};
    workspace::QtListRows searchRows{&searchWidget}, bookmarkRows{&bookmarkWidget};
    workspace::LibraryPane pane{window, tree_};
    workspace::CommandTable commands;
};

}  // namespace coffrel::test
