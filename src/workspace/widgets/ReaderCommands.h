#pragma once
// The main window's ways into the reading views: the classic reader for a text entry (full-window viewing),
// the page-turning text book on the text pane's text and the page-turning picture book on the selected
// category's pictures. Each is a command of the window's command table; the menus that offer them run it.
#include <QtGlobal>

class FormTamsel私密保险库;

namespace coffrel::workspace {

class CommandTable;
class LibraryPane;

namespace command {
// The text pane menu's "textread书本模式" and the picture menu's "书本阅读模式" run these.
inline constexpr const char* showTextBookMode = "showTextBookMode";
inline constexpr const char* showPictureBookMode = "书本阅读模式";
}  // namespace command

void provideReaderCommands(CommandTable& commands, FormTamsel私密保险库& window, LibraryPane& pane);

// The openers themselves, for tests and the panes.
void openClassicReader(FormTamsel私密保险库& window, LibraryPane& pane, qint32 id);
void showTextBookMode(FormTamsel私密保险库& window, LibraryPane& pane);
void showPictureBookMode(FormTamsel私密保险库& window, LibraryPane& pane);

}  // namespace coffrel::workspace
