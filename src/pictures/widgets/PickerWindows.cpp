// The thumbnail and wallpaper pickers the layers below ask for, and the main window's thumbnail command.
#include "pictures/widgets/PickerWindows.h"

#include <QApplication>
#include <QFileInfo>
#include <memory>

#include "common/Provided.h"
#include "library/ctreebook.h"
#include "pictures/widgets/ThumbnailWindow.h"
#include "pictures/widgets/WallpaperWindow.h"
#include "ui/SkinLibrary.h"
#include "ui/SkinLibraryBook.h"
#include "ui/UiWindows.h"
#include "viewers/ViewerWindows.h"
#include "workspace/CommandTable.h"
#include "workspace/LibraryPane.h"
#include "workspace/PicturePane.h"
#include "workspace/WorkspaceHooks.h"

namespace coffrel::pictures {

namespace {
// Each call builds its own window, runs it modally and reads the choice only after exec returns,
// so nothing is kept between calls.
class ThumbnailWindowPicker : public ThumbnailPicker {
public:
    QString pickFile(const QString& title, const QString& folder,
                     const std::function<bool(const QString& file)>& onPick) override
    {
        // A file path is accepted too and opens the folder holding it: /pics/a.jpg lists /pics. A
        // path that is not an existing file goes on unchanged.
        const QFileInfo fi(folder);
        FormThunmb w(QApplication::activeWindow());
        w.setTitle(title);
        w.setInitID(fi.isFile() ? fi.absolutePath() : folder);
        // Holding onPick by reference is enough, because the window ends before this call returns.
        // The callback's bool result is dropped, so it cannot close the window.
        if (onPick)
            w.onFilePicked = [&onPick](const QString& f) { onPick(f); };
        w.exec();
        return w.selectFile();
    }
    qint32 pickEntry(ctreebook* book, qint32 categoryId, qint32 markedId,
                     const std::function<bool(qint32 id)>& onPick) override
    {
        // 0 is the answer both without a book and when nothing was selected.
        if (!book)
            return 0;
        FormThunmb w(QApplication::activeWindow());
        w.setPicLib(book);
        w.setInitID(QVariant(categoryId));
        w.setNRID(markedId);
        if (onPick)
            w.onBookPicked = [&onPick](qint32 id) { onPick(id); };
        w.exec();
        return w.selectID();
    }
};

class WallpaperWindowPicker : public WallpaperPicker {
public:
    std::optional<qint32> pick(qint32 startId, const std::function<void(qint32 id)>& onPick) override
    {
        // Wallpapers can be browsed only when the skin library is the kind kept in a book; another
        // kind of store, or one without its book, yields no choice.
        auto* store = dynamic_cast<LibrarySkinStore*>(skinLibrary());
        if (!store || !store->book())
            return std::nullopt;
        FormWPShowFile w(store->book(), QApplication::activeWindow());
        w.setWpid(startId);
        if (onPick)
            w.onPick = [&onPick](qint32 id) { onPick(id); };
        w.exec();
        // Id 0 counts as no choice, so the caller never gets it as a wallpaper.
        if (w.wpid() == 0)
            return std::nullopt;
        return w.wpid();
    }
};

class ThumbnailCommand : public workspace::WorkspaceCommands {
public:
    void provide(workspace::CommandTable& commands, const workspace::WorkspaceParts& parts) override
    {
        // The command keeps the panes' addresses and not parts itself, so both panes must outlive
        // the command.
        workspace::LibraryPane* library = &parts.library;
        workspace::PicturePane* pictures = &parts.pictures;
        commands.provide(QStringLiteral("浏览缩略图"), [library, pictures] { showThumbnails(*library, *pictures); });
    }
};
}  // namespace

void showThumbnails(workspace::LibraryPane& library, workspace::PicturePane& pictures)
{
    ThumbnailPicker* picker = provided<ThumbnailPicker>();
    ctreebook* book = library.book();
    if (!picker || !book || !book->openOK())
        return;
    pictures.setSelectMode(1);
    const qint32 id = library.selectedId();
    // Ids up to 1 and path nodes count as categories. Id 0 opens category 1 with no mark; an entry
    // 57 whose parent is 12 opens category 12 with 57 marked.
    const bool category = id <= 1 || book->ispath(id);
    const qint32 categoryId = category ? std::max(1, id) : book->pidByID(id);
    const qint32 marked = category ? 0 : id;
    const qint32 chosen =
        picker->pickEntry(book, categoryId, marked, [&pictures](qint32 picked) { return pictures.showBookID(picked); });
    if (chosen != 0)
        library.gotoBookID(chosen, true, true);
}

void installPickerWindows()
{
    provide<ThumbnailPicker>(std::make_unique<ThumbnailWindowPicker>());
    provide<WallpaperPicker>(std::make_unique<WallpaperWindowPicker>());
    provide<workspace::WorkspaceCommands>(std::make_unique<ThumbnailCommand>());
}

}  // namespace coffrel::pictures
