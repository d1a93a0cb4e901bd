// Routing by kind: every file kind against the viewers present.
#include <gtest/gtest.h>

#include "common/ClsGSType.h"
#include "common/FileKindLists.h"
#include "viewers/ViewerRouting.h"

using namespace coffrel;

TEST(ViewerRouting, FilesGoToTheFirstViewerOfTheirKindThatIsPresent)
{
    resetFileKindLists();
    const ClsGSType kinds;
    const ViewersPresent all{true, true, true, true, true};
    const ViewersPresent none{};
    const struct {
        const char* gs;
        FileRoute withAll, withNone;
    } cases[] = {
        {"htm", FileRoute::Web, FileRoute::Desktop},     {"MHT", FileRoute::Web, FileRoute::Desktop},
        {"txt", FileRoute::Text, FileRoute::Text},       {"bat", FileRoute::Text, FileRoute::Text},
        {"cpp", FileRoute::Text, FileRoute::Text},       {"wav", FileRoute::Media, FileRoute::Desktop},
        {"mp4", FileRoute::Media, FileRoute::Desktop},   {"rm", FileRoute::Real, FileRoute::Desktop},
        {"flv", FileRoute::Real, FileRoute::Desktop},    {"pdf", FileRoute::Pdf, FileRoute::Desktop},
        {"docx", FileRoute::Office, FileRoute::Desktop}, {"xls", FileRoute::Office, FileRoute::Desktop},
        {"rtf", FileRoute::Office, FileRoute::RtfText},  {"jpg", FileRoute::Picture, FileRoute::Picture},
        {"GIF", FileRoute::Picture, FileRoute::Picture}, {"jpng", FileRoute::Picture, FileRoute::Picture},
        {"swf", FileRoute::Flash, FileRoute::Flash},     {"zip", FileRoute::Desktop, FileRoute::Desktop},
        {"exe", FileRoute::Desktop, FileRoute::Desktop}, {"", FileRoute::Desktop, FileRoute::Desktop},
        {"lnk", FileRoute::Desktop, FileRoute::Desktop},
        // Pages under every name a page goes by reach the guarded web viewer, a format's blanks read away.
        {"mhtml", FileRoute::Web, FileRoute::Desktop},   {"shtml", FileRoute::Web, FileRoute::Desktop},
        {"XHTML", FileRoute::Web, FileRoute::Desktop},   {"xht", FileRoute::Web, FileRoute::Desktop},
        {"svg", FileRoute::Web, FileRoute::Desktop},     {"xml", FileRoute::Web, FileRoute::Desktop},
        {"html\n", FileRoute::Web, FileRoute::Desktop},  {" txt ", FileRoute::Text, FileRoute::Text},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(routeName(routeFile(kinds, QString::fromLatin1(c.gs), all)), routeName(c.withAll)) << c.gs;
        EXPECT_EQ(routeName(routeFile(kinds, QString::fromLatin1(c.gs), none)), routeName(c.withNone)) << c.gs;
    }
    // An extension belongs to the first kind that lists it: "mp3" (media player and streaming lists) is a
    // media-player kind, so without that player it goes to the desktop even with the streaming player there.
    ViewersPresent onlyReal;
    onlyReal.real = true;
    EXPECT_EQ(routeFile(kinds, QStringLiteral("mp3"), onlyReal), FileRoute::Desktop);
    EXPECT_EQ(routeFile(kinds, QStringLiteral("m3u"), onlyReal), FileRoute::Real);
}

TEST(ViewerRouting, ContentInMemoryIsDecodedDrawnFollowedOrCopied)
{
    resetFileKindLists();
    const ClsGSType kinds;
    const struct {
        const char* gs;
        DataRoute route;
    } cases[] = {{"txt", DataRoute::Text}, {"INI", DataRoute::Text}, {"png", DataRoute::Picture},
                 {"url", DataRoute::Link}, {"lnk", DataRoute::Link}, {"link", DataRoute::Link},
                 {"pdf", DataRoute::File}, {"exe", DataRoute::File}, {"", DataRoute::File},
                 {"txt\r\n", DataRoute::Text}};
    for (const auto& c : cases)
        EXPECT_EQ(int(routeData(kinds, QString::fromLatin1(c.gs))), int(c.route)) << c.gs;
}
