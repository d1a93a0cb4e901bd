#pragma once
// What the picture browsing folder brings: the picture pane's Ken Burns slide show (workspace::SlideShows) and
// the picture windows' menu-command processor (PictureMenuProcessors).
namespace coffrel::pictures {

void install();

}  // namespace coffrel::pictures
