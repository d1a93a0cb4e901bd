#pragma once
// cDecoratorPic: the decoration layer of a composed picture. Small pictures (from files or the skin library)
// lie over the picture, each centred at a canvas point, scaled, turned and drawn in list order (index 0 at the
// bottom) with the layer's opacity; each owns a control point at its centre (tag "decorator;<src>;<gs>") by
// which it is dragged and selected.
//
// Its block (no magic): the header (CPColor, CPAlpha, CPRedius, CurrPicFile, CurrPicWid, 11 reserved texts,
// 404 reserved bytes: 452 bytes plus CurrPicFile's when the texts are empty), the count, then the records
// (237 bytes each plus their four texts).
#include <QIODevice>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVector>
#include <array>
#include <vector>

#include "composer/PictureLayers.h"
#include "drawing/cCairo.h"

class cControlPoint;
class cControlPoints;

class cDecoratorPic : public QObject, public PictureDecorations {
    Q_OBJECT
public:
    struct Decoration {
        double x = 0, y = 0;  // centre on the canvas (the control point's place)
        QString src;          // picture file, or a skin-library id as decimal text
        QString gs;           // picture format ("jpg", "png", "jpng", ...)
        float ratio = 1;      // display scale; 0 draws the picture at its own size
        QString Key;
        QString tag;
        double angle = 0;  // own turn, radians
        QByteArray reserved = QByteArray(201, '\0');
    };
    // Bytes of the header with empty texts, and of a record without its four texts.
    static constexpr int headerBaseSize = 452;
    static constexpr int recordBaseSize = 237;

    explicit cDecoratorPic(QObject* parent = nullptr);
    ~cDecoratorPic() override;

    QString CurrPicFile() const { return m_currPicFile; }
    QString CurrPicWid() const { return QString::number(m_currPicWid); }
    void setCc(const ContextPtr& cc) { m_cc = cc; }

    bool SaveFile(QIODevice& file) override;
    // Reads a block; applied, it empties the layer and adds the block's decorations anew (their stored keys
    // where free). Empty, with the layer as it was, for a block that cannot be read whole (a count the bytes
    // left cannot hold included) or that holds more decorations than a window shows (coffrel::maxShownParts,
    // said through showMsg).
    coffrel::StagedRead stageLoad(QIODevice& file) override;
    void refresh();
    void Draw2(const ContextPtr& cc, double angle, double a) override;
    void draw(const ContextPtr& cc, double angle, bool fRotate, double a);
    double getCurrAngle() const;
    void setCurrAngle(double a);
    void toFront();
    void toBack();
    void toTop();
    void toBottom();
    QString currSelectedKey() const { return m_selected; }
    void setCurrSelectedKey(const QString& k) { m_selected = k; }
    bool mRotatePic() const { return m_rotatePic; }
    void setMRotatePic(bool v) { m_rotatePic = v; }
    float currRatio() const;
    void setCurrRatio(float r);
    double mHeight() const { return m_height; }
    void setMHeight(double h) { m_height = h; }
    double mWidth() const { return m_width; }
    void setMWidth(double w) { m_width = w; }
    double malpha() const { return m_alpha; }
    void setMalpha(double a) { m_alpha = a; }
    qint32 CPColor() const { return m_cpColor; }
    void setCPColor(qint32 c) override { m_cpColor = c; }
    double CPAlpha() const { return m_cpAlpha; }
    void setCPAlpha(double a) override { m_cpAlpha = a; }
    double CPRedius() const { return m_cpRadius; }
    void setCPRedius(double r) { m_cpRadius = r; }
    QString keyPrefix() const { return m_prefix; }
    void init(cControlPoints* points, int pw, int ph, const QString& preKey, const ContextPtr& cc) override;
    qint32 getAllData(DecorationItems& items) override;
    void addByAllData(qint32 n, const DecorationItems& items) override;
    void addByAllDataF(qint32 n, const DecorationItems& items) { addByAllData(n, items); }
    void addAllOn();
    void resetPosition();
    QVector<double> picsX() const;
    QVector<double> picsY() const;
    QStringList picsSrc() const;
    QStringList picsGS() const;
    void moveTo(const QString& key, double x, double y);
    // The picture at place kidx of the loaded pictures (order of loading); null outside.
    SurfacePtr srf(int kidx) const;
    qint32 count() const override { return qint32(m_items.size()); }
    const std::vector<Decoration>& decorations() const { return m_items; }
    void remove(const QString& key) override;
    void removeAllData() override;
    // Points and pictures go; the records stay (addAllOn remakes them).
    void removeAll();
    bool srfExist(const QString& key) const;
    void removeCPbyMousePos(double x, double y);
    // The point of the topmost decoration whose hit square (2 x CPRedius each side, edges excluded) holds (x, y).
    cControlPoint* cpByMousePos(double x, double y) const;
    QString myKey();
    void resetCPparam();
    // False, and nothing added, when the picture cannot be loaded, its control point cannot be made or the layer
    // holds as many decorations as a window shows (said through showMsg).
    bool add(const QString& pic, const QString& gs, double x, double y, float ratio, double angle) override;
    void resetMPMToZero() override;

signals:
    void showMsg(const QString& msg);
    void cpPositionChanging(cControlPoint* cp, double x, double y);
    void needRefresh();

private:
    int indexOf(const QString& key) const;
    // add under `wanted` when that key is free, else under a new key.
    bool addAs(const QString& wanted, const QString& pic, const QString& gs, double x, double y, float ratio,
               double angle);
    bool loadDecorationPicture(const QString& key, const QString& src, QString& gs);
    void dropPicture(const QString& key);
    SurfacePtr picture(const QString& key) const;
    void onPointChanging(cControlPoint* p, double& x, double& y);
    QByteArray blockBytes() const;
    // The header and decorations of a block read, made the layer's.
    struct Block;
    void takeBlock(const Block& b);

    qint32 m_cpColor = 65280;
    double m_cpAlpha = 0.3;
    double m_cpRadius = 20;
    QString m_currPicFile;
    qint32 m_currPicWid = 0;
    std::array<QByteArray, 11> m_reservedTexts;
    QByteArray m_reserved = QByteArray(404, '\0');
    ContextPtr m_cc;
    QString m_prefix = QStringLiteral("cdokey");
    std::vector<Decoration> m_items;
    double m_alpha = 0.9;
    double m_width = 0, m_height = 0;
    bool m_rotatePic = false;
    QString m_selected;
    int m_pw = 0, m_ph = 0;
    double m_lastAngle = 0;
    std::vector<std::pair<QString, SurfacePtr>> m_pictures;
    qint32 m_serial = 0;
    QPointer<cControlPoints> m_points;
};
