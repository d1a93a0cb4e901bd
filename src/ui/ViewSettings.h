#pragma once
// The view-settings table: one record per window or screen part, telling it how to paint its background.
// Loaded from and saved to section "系统设置" of the settings file, each key being the record's name followed
// by the key word ("文本浏览窗口背景墙纸ID").
#include <QByteArray>
#include <QString>
#include <array>

class cInifile;

struct ViewSettings {
    QString name;
    qint16 useWallpaper = 0;
    qint32 wallpaperId = 0;
    qint32 backColor = 0;
    qint32 reserved1 = 0;
    qint32 filterThreshold = 0;
    qint32 reserved2 = 0;
    double backAlpha = 0;
    qint32 filterStartColor = 0;
    qint32 filterEndColor = 0;
    qint32 filterDirection = 0;
    QString backFile;
    qint32 backMode = 0;
    QString userBackFolder;
    QString bookModelFile;
    qint16 canvasBackFlag = 0;
    qint32 borderColor = 0;
    qint32 borderWidth = 0;
    qint32 borderTile = 0;
    QString reservedText;

    bool operator==(const ViewSettings&) const = default;
};

// Records 1..viewSettingsCount are in use; slot 0 and the slots above are never used.
inline constexpr int viewSettingsSlots = 36;
extern qint32 viewSettingsCount;
extern std::array<ViewSettings, viewSettingsSlots> viewSettings;
// Colour filter of the picture windows (only its name and the four filter fields are used).
extern ViewSettings pictureFilter;

// Clears the table (every field zero or empty) and names records 1-22.
void resetViewSettings();
// Stores the names of records 1-22.
void initScreenPartNames();

namespace coffrel {
inline constexpr const char* systemSection = "系统设置";

// Applies the stored values of section "系统设置" to records 1..viewSettingsCount and to pictureFilter.
// When `restoreUseWallpaper` is set, a stored "使用…背景墙纸" flag is read back too (after the defaults).
void loadViewSettings(cInifile& ini, bool restoreUseWallpaper = true);
// Writes records 1..viewSettingsCount and pictureFilter's filter keys into section "系统设置".
void saveViewSettings(cInifile& ini);

// A record written whole into a layout file: fields in order, little-endian, strings as a 16-bit length and
// GB18030 bytes.
QByteArray viewSettingsToBytes(const ViewSettings& v);
// Reads one record from `data` at `pos` (advanced past it); false when the data ends early.
bool viewSettingsFromBytes(const QByteArray& data, qsizetype& pos, ViewSettings& v);
}  // namespace coffrel
