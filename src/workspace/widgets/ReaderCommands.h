#pragma once
// The picture menu's "书本阅读模式": the page-turning picture book on the pictures of the selected category
// (or of the category of the selected entry, opened at it). A command of the window's command table.
#include <QtGlobal>

class FormTamsel私密保险库;

namespace coffrel::workspace {

class CommandTable;
class LibraryPane;

namespace command {
inline constexpr const char* showPictureBookMode = "书本阅读模式";
}  // namespace command

void provideReaderCommands(CommandTable& commands, FormTamsel私密保险库& window, LibraryPane& pane);

// Opens the picture book; when it closes, the tree goes to the entry it reports.
void showPictureBookMode(FormTamsel私密保险库& window, LibraryPane& pane);

}  // namespace coffrel::workspace
