#pragma once
// What the composition object needs of the layers it carries above its picture: the decoration pictures (their
// own canvas layer, their block in the picture state) and the ten text boxes (drawn in number order on the text
// layer, their blocks after the decoration block). The layer classes implement these; until a layer is set the
// composition object draws, writes and reads nothing for it.
#include <QIODevice>
#include <QString>
#include <QStringList>
#include <QVector>

#include "composer/RecordIO.h"
#include "drawing/cCairo.h"

class cControlPoints;

namespace coffrel {
// What one window can show of each kind of part it lays on its canvas (picture items, text boxes, decorations):
// 256 of them side by side leave each a cell of 240 x 135 pixels on a 3840 x 2160 screen, about the least in
// which a picture and the control points a user drags it by can still be told apart. A layout or picture state
// asking for more is refused at once with its reason, and a window adds no more.
inline constexpr qint32 maxShownParts = 256;
}  // namespace coffrel

// Decoration items as the layout data and the decoration layer hand them over: six parallel lists, one entry per
// decoration.
struct DecorationItems {
    QStringList src;  // picture file name or skin-library id as text
    QStringList gs;   // picture format ("jpg", "jpng", ...)
    QVector<double> x, y;
    QVector<float> ratio;
    QVector<double> angle;

    qsizetype count() const { return src.size(); }
    void resize(qsizetype n)
    {
        src.resize(n);
        gs.resize(n);
        x.resize(n);
        y.resize(n);
        ratio.resize(n);
        angle.resize(n);
    }
    bool operator==(const DecorationItems&) const = default;
};

// The decoration layer of a composed picture.
class PictureDecorations {
public:
    virtual ~PictureDecorations() = default;
    // Binds the layer to a canvas: its point collection, size, the key prefix of its points and a context.
    virtual void init(cControlPoints* points, int width, int height, const QString& keyPrefix,
                      const ContextPtr& cc) = 0;
    // Draws every decoration onto the context; they turn with `angle` when the layer turns its pictures.
    virtual void Draw2(const ContextPtr& cc, double angle, double a) = 0;
    // The decoration block at the device's current position.
    virtual bool SaveFile(QIODevice& file) = 0;
    // The block read and checked, the device moved past it, the layer not yet changed (see StagedRead); empty,
    // with the device where it was, when the block is refused.
    virtual coffrel::StagedRead stageLoad(QIODevice& file) = 0;
    // A refused block leaves the layer as it was.
    bool loadFile(QIODevice& file) { return coffrel::applyStaged(stageLoad(file)); }
    virtual void resetMPMToZero() = 0;
    virtual void setCPAlpha(double a) = 0;
    virtual void setCPColor(qint32 color) = 0;
    // Copies the decorations out; their count.
    virtual qint32 getAllData(DecorationItems& items) = 0;
    // Replaces every decoration by the first n items.
    virtual void addByAllData(qint32 n, const DecorationItems& items) = 0;

    // What the composition object's own decoration members use; a layer without them answers nothing.
    // Adds one decoration centred at (x, y) (0 takes half the picture's size); true when its picture loaded.
    virtual bool add(const QString& pic, const QString& gs, double x, double y, float ratio, double angle)
    {
        return false;
    }
    virtual void remove(const QString& key) {}
    virtual void removeAllData() {}
    virtual qint32 count() const { return 0; }
};

// One text box over a composed picture.
class PictureTextBox {
public:
    virtual ~PictureTextBox() = default;
    // The canvas's point collection; the box keeps its control point there.
    virtual void setControlPoints(cControlPoints* points) = 0;
    // True when the box has a text to show.
    virtual bool ok() const = 0;
    virtual void draw(const ContextPtr& cc, double angle) = 0;
    // The box's block at the device's current position.
    virtual bool SaveFile(QIODevice& file) = 0;
    // As the decoration layer's.
    virtual coffrel::StagedRead stageLoad(QIODevice& file) = 0;
    bool loadFile(QIODevice& file) { return coffrel::applyStaged(stageLoad(file)); }

    // What the composition object's box management uses; a box without them keeps nothing.
    // The box number (its place among the ten), carried in its control point's tag.
    virtual qint32 idNo() const { return 0; }
    virtual void setIdNo(qint32 id) {}
    // Empties the text: the control point and the text surface go.
    virtual void clearText() {}
    // The box alone in its parameter file number n (in the program folder); false when it failed.
    virtual bool save(qint32 n) { return false; }
    virtual bool load(qint32 n) { return false; }
};
