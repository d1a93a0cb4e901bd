#pragma once
// CpubMenuProcess: the picture commands every picture window shares, one processor per window. A window offers
// each popup-menu key to the command families in a fixed order and stops at the first that answers true; only
// when every family answers false does it run its own command for the key:
//
//   browsers, picture pane, books, reading windows:   windowBackground, textBox, frame, decoration, picture
//   multi-picture and 3D windows (own decoration layer): windowBackground, frame, textBox, decorationLayer, picture
//
// A family answers true for every key of its own, also when the user cancelled the dialog the command opened
// (a cancelled prompt, colour dialog or picker changes nothing), and false for every other key; keys are
// compared exactly. After a true answer the window redraws what it shows: the background and picture families
// redraw themselves, the text-box, frame and decoration families mostly leave the composition's redraw to the
// window.
//
// What the families change is reached through the interfaces of pictures/PictureMenuTargets.h (the real objects
// through their adapters there). Prompts, colour and font dialogs and confirmations go through coffrel::Dialogs;
// picture picks through the thumbnail window (ThumbnailPicker) and the wallpaper picker (WallpaperPicker), which
// are modal: while one is open each picture it reports is applied at once by the pending pick mode (a live pick,
// so the candidate shows while the picker is open), and a report no mode wants goes on to the window through
// the pass-on events below. Without a thumbnail window the file dialog picks the file; without a wallpaper
// picker the wallpaper commands say so through showMsg.
//
// Numbers typed into prompts are read either as the leading number of the answer or strictly (the whole answer a
// number); whole numbers round half to even; angles are shown in degrees and stored in radians, converted with
// 3.14. Opacities and widths the commands take without a range of their own are clamped to the ranges below.
#include <QString>
#include <QVariant>
#include <functional>

#include "pictures/PictureMenuTargets.h"

namespace coffrel::pictures {

// Pick modes: what a picture the open picker reports does (selectMode; -1 and 0 apply nothing).
enum PickMode : qint32 {
    pickNone = -1,
    pickBackPicture = 3,      // canvas background picture
    pickBackTile = 13,        // canvas background tile
    pickBorderTile = 125,     // canvas border tile (ids of 0 or less swallowed)
    pickBorderPicture = 3133, // canvas border picture
    pickFramePicture = 4,     // frame picture (wandUpdate 2)
    pickFrameTile = 12,       // frame tile, or a curve frame's tile fill (wandUpdate 1)
    pickFrameBackTile = 33,   // frame background tile (wandUpdate 2)
    pickFrameBackPicture = 43,
    pickOverlayPicture = 5,   // overlay picture (wandUpdate 2)
    pickOverlayTile = 14,     // overlay tile (wandUpdate 1)
    pickDecorationPicture = 6,  // one more decoration per report (wandUpdate 2)
    pickDecorationTile = 11,    // (wandUpdate 1)
    pickOverlayXor = 61,        // nothing live: every report passed on
};

// The ranges clamped to where a command took any number.
inline constexpr double minBackAlpha = 0.1, maxBackAlpha = 1;
inline constexpr double maxBackBorderWidth = 1000;
inline constexpr qint32 maxFrameWidth = 1000;
inline constexpr double maxLayerAlpha = 1;  // frame, frame background, picture background
inline constexpr double minPictureAlpha = 0.4, maxPictureAlpha = 1;
inline constexpr double minDecorationAlpha = 0.1, maxDecorationAlpha = 1;

// The leading number of a prompt's answer (blanks ignored; 0 when it starts with no number).
double leadingNumber(const QString& text);
// The whole answer as a number; false when it is none.
bool strictNumber(const QString& text, double& out);
// Degrees shown for radians and radians stored for degrees, with 3.14 for pi.
double degreesOf(double radians);
double radiansOf(double degrees);

class CpubMenuProcess {
public:
    CpubMenuProcess();
    ~CpubMenuProcess();
    CpubMenuProcess(const CpubMenuProcess&) = delete;
    CpubMenuProcess& operator=(const CpubMenuProcess&) = delete;

    // The window's canvas and its picture object (neither owned; either may be null). Windows whose current
    // picture changes set it again with setPicture.
    void init(MenuCanvas* canvas, MenuPicture* picture);
    void setCanvas(MenuCanvas* canvas) { m_canvas = canvas; }
    void setPicture(MenuPicture* picture) { m_picture = picture; }
    MenuCanvas* canvas() const { return m_canvas; }
    MenuPicture* picture() const { return m_picture; }
    // The pending pick mode (PickMode).
    qint32 selectMode() const { return m_selectMode; }

    // ---- the command families; selectMode is the caller's pick-mode variable, record its view-settings
    // record (the start of "文字艺术化" and "添加图块装饰"), (x, y) the canvas point the menu opened at.
    // The 26 canvas background and border keys ("黑色背景", "背景图片", "背景边框宽度", ...).
    bool windowBackground(qint32& selectMode, const QString& key, qint32 record);
    // The 16 text-box keys ("修改现行文字", "文字字体", ...) on `box` (null: the keys still answer true).
    bool textBox(MenuTextBox* box, const QString& key, qint32 record);
    // The 46 frame and frame-background keys ("无相框", "相框图块", "曲线相框_圆", "相框背景彩色", ...).
    bool frame(MenuPicture* picture, qint32& selectMode, const QString& key, qint32 record);
    // The 10 picture keys ("图片透明度", "叠加图片", "图片控制点大小", ...); the empty key too (nothing done).
    bool picture(MenuPicture* picture, qint32& selectMode, const QString& key);
    // The 18 decoration keys through the picture's decoration layer, redrawing it.
    bool decoration(MenuPicture* picture, qint32& selectMode, const QString& key, qint32 record, double x,
                    double y);
    // The same 17 keys (no "是否显示装饰图") on a decoration layer given directly, redrawing nothing.
    bool decorationLayer(MenuDecorations* layer, qint32& selectMode, const QString& key, qint32 record, double x,
                         double y);
    // The 9 batch keys ("resetPNGfile", "jpg转换到jpng", "剪除图片下端水印条", ...) through the converter.
    bool batch(const QString& key, const QString& folder);

    // ---- live picks: a picture an open picker reported (a number: a wallpaper or entry id; a text: a file),
    // applied by the pending mode. False when the mode has no row for it (or nothing to apply it to).
    bool applyToPicture(const QVariant& src);
    bool applyToCanvas(const QVariant& src);

    // ---- events, set by the window (an unset one is not raised)
    std::function<void(const QString& text)> showMsg;
    // 1 show the current item again, 2 redraw the composition (the processor raises these two only).
    std::function<void(int what)> wandUpdate;
    // Reports of the pickers no mode applied: a picture file of the thumbnail window (true: the window took it;
    // the answer goes back to the picker) and a wallpaper id.
    std::function<bool(const QString& file)> showFileID;
    std::function<void(qint32 id)> IDseleced;

private:
    // The thumbnail window on `start` (a file names its folder): reports go through the live pick; the file
    // chosen at the end, empty when none.
    QString pickPictureFile(const QString& title, const QString& start);
    // The wallpaper picker on `startId`: the id chosen, 0 when none.
    qint32 pickWallpaperId(qint32 startId);
    bool fileReported(const QString& file);
    void idReported(qint32 id);
    // The three gradient colours asked (a random middle); false unless both dialogs were confirmed.
    bool askGradientColors(QVector<qint32>& colours);
    void raiseUpdate(int what);
    void setMode(qint32& callers, qint32 mode);

    bool frameLayerKey(MenuPicture* pic, MenuFrameLayer* layer, qint32& selectMode, const QString& key);
    bool decorationKey(MenuPicture* pic, MenuDecorations* layer, qint32& selectMode, const QString& key,
                       qint32 record, double x, double y);

    MenuCanvas* m_canvas = nullptr;
    MenuPicture* m_picture = nullptr;
    qint32 m_selectMode = 0;
};

}  // namespace coffrel::pictures
