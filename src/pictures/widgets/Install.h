#pragma once
// What the picture browsing folder brings: the picture pane's Ken Burns slide show (workspace::SlideShows).
namespace coffrel::pictures {

void install();

}  // namespace coffrel::pictures
