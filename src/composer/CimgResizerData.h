#pragma once
// CimgResizerData: the full parameter set of a picture window in properties (fit and drag mode, frame and frame
// background, colour operation, combined picture, opacities, thumbnails, decorations and their items, scenes,
// the five control points), with two persisted forms: a binary block (magic 0xEF01ABCD) that also carries one
// record of the view-settings table, and a section of the settings file. It moves decoration items to and from
// a decoration layer.
#include <QIODevice>
#include <QString>
#include <QStringList>
#include <QVector>
#include <array>

#include "composer/PictureLayers.h"

class CimgResizerData {
public:
    static constexpr quint32 blockMagic = 0xEF01ABCD;
    // Fixed widths of an item's file and kind fields in the block.
    static constexpr int fileFieldBytes = 260;
    static constexpr int kindFieldBytes = 10;
    static constexpr int itemBytes = fileFieldBytes + kindFieldBytes + 8 + 8 + 4 + 8;
    // The frame spline a settings section without one gets.
    static const QString defaultSpline;

    // The first record of the block, fields in their written order.
    struct Record {
        qint16 bookmarkVisable = 0;
        qint32 bookMarkCount = 0;
        double bookmarkAlpha = 0, BOOKMARKWIDTH = 0, BOOKMARKHEIGHT = 0;
        qint16 bookMarkRotate = 0, bookMarkPicActiveStyle = 0, bookMarkActiveStyle = 0, bookMarkActiveArea = 0;
        QString bookMarkActivePicPath, borderBakSrc;
        float picBorderHideOut = 0;
        quint8 picBorderMColor = 0;
        qint16 picColorCommand = 0;
        qint32 picColorMask = 0;
        qint16 picPullMode = 0, picStretch = 1, borderStyle = 0;
        QString BorderFile;
        qint32 borderColor = 0;
        qint16 BorderCurveMode = 0;
        QString BorderSPlineStr;
        double borderWidth = 0;
        QString combinedPic;
        qint16 combinedPicOP = 0, mthumbPicShow = 0;
        double mthumbWidth = 0, picAlpha = 0, picBakAlpha = 0;
        float frame2Left = 0;
        bool operator==(const Record&) const = default;
    };

    CimgResizerData() = default;

    // ---- the block
    // At the device's current position / a file of its own from its start. bid indexes the view-settings table;
    // an index outside it is refused before anything is written. True on success; failures give false only.
    bool SaveFile(QIODevice& file, int bid) const;
    bool SaveFile(const QString& fileName, int bid) const;
    // A block that cannot be read whole (wrong magic, a count beyond the bytes left, an early end) is refused and
    // nothing of the object or the table changes; a device is then left where it was.
    bool loadFile(QIODevice& file, int bid);
    bool loadFile(const QString& fileName, int bid);

    // ---- decoration items
    void getAllBMData(PictureDecorations* cdeco);
    void bmDataTo(PictureDecorations* cdeco) const;
    void setAllBmData(qint32 n, const QStringList& src, const QStringList& gs, const QVector<double>& x,
                      const QVector<double>& y, const QVector<float>& ratio, const QVector<double>& angle);
    void setBookmarkPic(const QStringList& v) { m_items.src = v; }
    void setBookmarkPicGS(const QStringList& v) { m_items.gs = v; }
    void setBookMarkPicX(const QVector<double>& v) { m_items.x = v; }
    void setBookMarkPicY(const QVector<double>& v) { m_items.y = v; }
    void setBookMarkPicRatio(const QVector<float>& v) { m_items.ratio = v; }
    void setBookMarkPicAngle(const QVector<double>& v) { m_items.angle = v; }
    const DecorationItems& decorationItems() const { return m_items; }

    // ---- the settings-file section
    // Both make the section (secName, else iniSecName) the shared current section and leave it so. On an error
    // one line goes to the log and the result is false.
    bool load(const QString& secName);
    bool save(const QString& secName);
    QString iniSecName() const { return m_iniSecName; }
    void setIniSecName(const QString& s) { m_iniSecName = s; }

    // ---- control points 0-4 (stored as 32-bit floats); false / 0 for an index outside 0-4
    bool setMcpPosX(int idx, double v);
    bool setMcpPosY(int idx, double v);
    double mcpPosX(int idx, bool* ok = nullptr) const;
    double mcpPosY(int idx, bool* ok = nullptr) const;

    // ---- fields. The four 16-bit codes take 32-bit values; outside the 16-bit range the call answers false and
    // the field keeps its value.
    const Record& record() const { return m_r; }
    bool setPicPullMode(qint32 v);
    bool setPicColorCommand(qint32 v);
    bool setBorderCurveMode(qint32 v);
    bool setBorderStyle(qint32 v);
    qint16 picPullMode() const { return m_r.picPullMode; }
    qint16 picColorCommand() const { return m_r.picColorCommand; }
    qint16 BorderCurveMode() const { return m_r.BorderCurveMode; }
    qint16 borderStyle() const { return m_r.borderStyle; }
#define COFFREL_FIELD(Type, name, Setter)          \
    Type name() const { return m_r.name; }         \
    void Setter(const Type& v) { m_r.name = v; }
    COFFREL_FIELD(qint16, picStretch, setPicStretch)
    COFFREL_FIELD(float, picBorderHideOut, setPicBorderHideOut)
    COFFREL_FIELD(qint32, picColorMask, setPicColorMask)
    COFFREL_FIELD(quint8, picBorderMColor, setPicBorderMColor)
    COFFREL_FIELD(QString, bookMarkActivePicPath, setBookMarkActivePicPath)
    COFFREL_FIELD(qint16, bookMarkActiveArea, setBookMarkActiveArea)
    COFFREL_FIELD(qint16, bookMarkPicActiveStyle, setBookMarkPicActiveStyle)
    COFFREL_FIELD(qint16, bookMarkActiveStyle, setBookMarkActiveStyle)
    COFFREL_FIELD(qint16, bookMarkRotate, setBookMarkRotate)
    COFFREL_FIELD(double, BOOKMARKHEIGHT, setBOOKMARKHEIGHT)
    COFFREL_FIELD(double, BOOKMARKWIDTH, setBOOKMARKWIDTH)
    COFFREL_FIELD(qint16, bookmarkVisable, setBookmarkVisable)
    COFFREL_FIELD(double, bookmarkAlpha, setBookmarkAlpha)
    COFFREL_FIELD(qint32, bookMarkCount, setBookMarkCount)
    COFFREL_FIELD(qint16, combinedPicOP, setCombinedPicOP)
    COFFREL_FIELD(QString, combinedPic, setCombinedPic)
    COFFREL_FIELD(double, borderWidth, setBorderWidth)
    COFFREL_FIELD(QString, BorderSPlineStr, setBorderSPlineStr)
    COFFREL_FIELD(qint32, borderColor, setBorderColor)
    COFFREL_FIELD(QString, BorderFile, setBorderFile)
    COFFREL_FIELD(float, frame2Left, setFrame2Left)
    COFFREL_FIELD(double, picAlpha, setPicAlpha)
    COFFREL_FIELD(double, picBakAlpha, setPicBakAlpha)
    COFFREL_FIELD(double, mthumbWidth, setMthumbWidth)
    COFFREL_FIELD(qint16, mthumbPicShow, setMthumbPicShow)
    COFFREL_FIELD(QString, borderBakSrc, setBorderBakSrc)
#undef COFFREL_FIELD

private:
    QByteArray blockBytes(int bid) const;

    Record m_r;
    std::array<std::array<float, 2>, 5> m_points{};
    DecorationItems m_items;
    QString m_iniSecName;
};
