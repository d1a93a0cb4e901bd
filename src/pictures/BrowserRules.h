#pragma once
// The rules of the two picture browsers (the library's and the folder's), kept apart from their windows so that
// each can be checked on its own: the caption, the next picture for the wheel, the keys and the shows, the key
// map and the Ken Burns keys, the browser menu's own keys, the motion modes, the control-point layers, the window
// shape and the slide-show pause. Positions are 32-bit throughout: a list may hold any number of pictures.
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

namespace coffrel::pictures {

// "图库浏览    3/40": the caption while neither full screen nor full window is on.
QString browseCaption(qint32 index, qint32 max);

// The position after `value` on a list of min..max: direction 1 the next (after the last the first), -1 the
// previous (before the first the last), anything else a random one from r in [0, 1): max * r + 0.3 rounded
// half to even, kept within 1..max (an empty list answers 0).
qint32 nextPictureIndex(int direction, qint32 value, qint32 min, qint32 max, double r);

// The folder slide show's next position after `pos` on `count` files: mode 1 the next (after the last the
// first), mode 2 a random one from r in [0, 1): count * r + 0.5 rounded half to even, 0 read as 1.
qint32 nextFolderShowPos(int mode, qint32 pos, qint32 count, double r);

// The motion mode a main-keyboard digit sets (1 -> 2, 2 -> 7, ... 8 -> 10, 9 -> 11, 0 -> 1); 0 for no digit.
int motionModeOfDigit(int digit);
// The motion mode of a browser menu key ("双向移动演示" 1 ... "透明演示" 11); 0 for any other key.
int motionModeOfMenuKey(const QString& key);
// The Ken Burns show mode 0..6 of "动画演示main1" .. "动画演示main7"; -1 for any other key.
int kenBurnsModeOfMenuKey(const QString& key);

// What a key does in a browser (keyCode a Windows virtual-key code, shift the bit set 1 Shift, 2 Ctrl, 4 Alt).
enum class BrowserKey {
    None,
    ExitWindow,        // Q with a modifier: the "退出" action
    StopShows,         // Z with a modifier: the "停演" action
    StopAndLeave,      // Esc, Q: stop the shows, leave full screen and full window
    ZoomIn,            // numeric-pad plus
    ZoomOut,           // numeric-pad minus
    ToggleRandom,      // R
    SpeedUp,           // M, full stop: the speed slider + 1
    SpeedDown,         // N, comma: the speed slider - 1
    ToggleFullScreen,  // F
    SlideSequential,   // S
    SlideRandom,       // D
    NextShown,         // Space: the next picture, random while the order is random
    First,             // Home
    Last,              // End
    Step,              // arrows, paging: `value` positions on (no wrap: a step off the list does nothing)
    ToggleFit,         // Z
    ToggleTopMost,     // O
    GrowWindow,        // W: +10 %
    ShrinkWindow,      // E: -10 %
    ToggleFullWindow,  // A
    ApplyShape,        // U: the shape as its menu mark says now
    ApplyAutoSize,     // X: automatic sizing as its menu mark says now
    ToggleThumbs,      // P
    OpenFile,          // V
    MotionMode,        // a digit: `value` is the motion mode
};
struct BrowserKeyCommand {
    BrowserKey key = BrowserKey::None;
    int value = 0;
    bool operator==(const BrowserKeyCommand&) const = default;
};
BrowserKeyCommand browserKeyCommand(int keyCode, int shift);

// The keys that steer a running Ken Burns show; every other key is swallowed while it runs.
enum class KenBurnsKey { None, Slower, Faster, NextMode, ToggleRandom, Stop };
KenBurnsKey kenBurnsKey(int keyCode);

// The check items of the browser menu, the window's mode flags.
QStringList browserModeKeys();
// True for the user reading-model keys "txtreadClassicalMode_001" .. "txtreadClassicalMode_200".
bool isClassicalModeKey(const QString& key);
// "txtreadClassicalMode_" and the number in three digits.
QString classicalModeKey(int n);

// The owning layer of a control point's tag ("imagetext", "decorator", "popup"), lower case, and its second
// field (the text box's number).
struct PointLayer {
    QString layer;
    QString field;
};
PointLayer pointLayerOf(const QString& tag);

// The elliptic window shape, in client coordinates (the window's mask is placed from the client origin, so
// the shape sits on the client area whatever the frame): 3 pixels inside the client size.
QRect ellipseShapeRect(const QSize& client);

// The slide-show pause: `sliderValue` seconds (the speed slider reads 0..30), measured by a timer.
int slidePauseMs(int sliderValue);
// The Ken Burns motion time the speed slider sets during a show: value / 3 + 0.5 seconds.
double kenBurnsSecondsOfSlider(int sliderValue);

}  // namespace coffrel::pictures
