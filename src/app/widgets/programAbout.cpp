/*
 * Builds and paints a fixed-size about box. The constructor lays out the labels and buttons; the
 * first showEvent runs Form_Load, which fills in the texts, centres the box and has drawBack
 * compose the background into m_back. paintEvent then only copies that image, so the random skin
 * and frame stay the same through repaints and change only when the background is composed again.
 */
#include "app/widgets/programAbout.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSysInfo>

#include "common/AppGlobals.h"
#include "common/Dialogs.h"
#include "common/PictureReader.h"
#include "drawing/PictureLoading.h"
#include "drawing/cCairo.h"
#include "ui/SkinLibrary.h"
#include "ui/widgets/ModPubShareQt.h"

#ifndef COFFREL_VERSION
// Used only when the build defines no version of its own.
#define COFFREL_VERSION "0.0.0"
#endif

namespace {
int px(int twips)
{
    // At 96 dpi a pixel is 15 twips (1440 to the inch): the box's width of 7845 becomes 523
    // pixels, its height of 5295 becomes 353.
    return int(std::nearbyint(twips / 15.0));
}
QRect designRect(int l, int t, int w, int h)
{
    return QRect(px(l), px(t), px(w), px(h));
}
QLabel* label(QWidget* parent, const QString& family, double size, bool bold, qint32 back, const QRect& r)
{
    auto* l = new QLabel(parent);
    QFont f(family);
    f.setPointSizeF(size);
    f.setBold(bold);
    l->setFont(f);
    l->setAlignment(Qt::AlignCenter);
    // Without this the label would not paint its Window colour and the box's picture would show
    // through.
    l->setAutoFillBackground(true);
    QPalette pal = l->palette();
    // `back` holds red in its lowest byte: 0xFFC0C0 is red C0, green C0, blue FF, a light blue.
    pal.setColor(QPalette::Window, QColor(back & 0xFF, (back >> 8) & 0xFF, (back >> 16) & 0xFF));
    l->setPalette(pal);
    l->setGeometry(r);
    return l;
}
}  // namespace

namespace coffrel {
QString programVersion()
{
    return QStringLiteral(COFFREL_VERSION);
}
}  // namespace coffrel

programAbout::programAbout(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("programAbout"));
    setWindowTitle(QStringLiteral("关于本程序"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(false);
    setFixedSize(px(7845), px(5295));
    QFont f(QStringLiteral("微软雅黑"));
    f.setPointSizeF(10.5);
    setFont(f);
    lblTitle = label(this, QStringLiteral("微软雅黑"), 18, true, 0xC0FFC0, designRect(1950, 630, 3375, 480));
    lblVersion = label(this, QStringLiteral("新宋体"), 14.25, false, 0xFFC0C0, designRect(2520, 1410, 2355, 345));
    lblDescription = label(this, QStringLiteral("微软雅黑"), 10.5, false, 0xFFC0FF, designRect(4320, 2700, 1575, 330));
    // Replaces the centring that label() gives.
    lblDescription->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    cmdOK = new QPushButton(QStringLiteral("确定"), this);
    QFont okFont(QStringLiteral("微软雅黑"));
    okFont.setPointSizeF(12);
    cmdOK->setFont(okFont);
    cmdOK->setGeometry(designRect(5700, 3810, 1350, 435));
    cmdOK->setDefault(true);
    cmdSysInfo = new QPushButton(QStringLiteral("&S系统信息..."), this);
    cmdSysInfo->setGeometry(designRect(5730, 4380, 1335, 435));
    connect(cmdOK, &QPushButton::clicked, this, &programAbout::cmdOK_Click);
    connect(cmdSysInfo, &QPushButton::clicked, this, &programAbout::cmdSysInfo_Click);
}

programAbout::~programAbout() = default;

void programAbout::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // A show event comes each time the box is shown, but the load runs once. Form_Load sets the
    // flag itself, so calling it before the first show also counts.
    if (!m_loaded)
        Form_Load();
}

void programAbout::Form_Load()
{
    m_loaded = true;
    if (QWidget* w = parentWidget())
        setWindowIcon(w->window()->windowIcon());
    setWindowTitle(QStringLiteral("关于 ") + appTitle + QStringLiteral(" ..."));
    // move() wants the top left corner, so half the box is taken off the screen's centre: for 523
    // x 353 that is (261, 176).
    if (QScreen* s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
    drawBack();
    lblTitle->setText(appTitle);
    lblDescription->setText(QStringLiteral("2011年4月"));
    lblVersion->setText(QStringLiteral("版本：") + coffrel::programVersion());
}

void programAbout::drawBack()
{
    const int w = width(), h = height();
    SurfacePtr srf = cCairoSurface::create(w, h);
    // Without a surface m_back is left as it was; while it is null, paintEvent fills the box with
    // the plain colour.
    if (!srf)
        return;
    ContextPtr cc = srf->createContext();
    // A random skin picture, else the plain colour of the box.
    QImage skin;
    const qint32 id = randomWallPaperId();
    if (id > 0)
        skin = coffrel::readPicture(getWallPaperData(id));
    QImage base(w, h, QImage::Format_ARGB32_Premultiplied);
    base.fill(QColor(0xFF, 0xC0, 0xFF));
    // The skin is stretched over the whole box without keeping its proportions; a missing or
    // unreadable one leaves the fill colour.
    if (!skin.isNull()) {
        QPainter p(&base);
        p.drawImage(base.rect(), skin);
    }
    if (SurfacePtr b = cCairoSurface::fromImage(base))
        modGDIPlusResize::drawSurfaceFitted(cc, b, w, h, false);
    double sw = 100, sh = 100;
    // With w = 523 the left edge is 399, which leaves 24 pixels to the right of a picture 100
    // wide.
    modGDIPlusResize::drawImageBytesDC(cc, coffrel::builtinPicture(220), w - 124, 14, sw, sh, false);
    sw = sh = 90;
    modGDIPlusResize::drawImageBytesDC(cc, coffrel::builtinPicture(221), 16, 16, sw, sh, false);
    // Drawn after the skin and both pictures, so that the frame lies on top of them.
    modGDIPlusResize::drawRandomFrame(cc, 2, 2, w - 2, h - 2, 8, 12, 255);
    // Cairo may hold drawing back until the flush, so it must come before the pixels are read. The
    // copy gives m_back pixels of its own, independent of `srf`, which ends with this function.
    srf->flush();
    m_back = srf->image().copy();
    // The separator line under the labels.
    QPainter p(&m_back);
    p.setPen(QPen(Qt::black, 2));
    // At y = 224, between the description label, which ends at 202, and the OK button, which
    // starts at 254.
    p.drawLine(px(270), px(3360), px(7140), px(3360));
    update();
}

void programAbout::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (!m_back.isNull())
        p.drawImage(0, 0, m_back);
    else
        p.fillRect(rect(), QColor(0xFF, 0xC0, 0xFF));
}

void programAbout::cmdOK_Click()
{
    close();
}

void programAbout::cmdSysInfo_Click()
{
    StartSysInfo();
}

// Static, so the text can be had without opening the box. Each fact takes one line, and the
// screen's line is left out when there is no primary screen. The host name and Qt's platform
// plugin, such as xcb or wayland, are listed too.
QString programAbout::systemDetails()
{
    QStringList lines;
    lines << QStringLiteral("操作系统：") + QSysInfo::prettyProductName();
    lines << QStringLiteral("内核：") + QSysInfo::kernelType() + QLatin1Char(' ') + QSysInfo::kernelVersion();
    lines << QStringLiteral("处理器：") + QSysInfo::currentCpuArchitecture();
    lines << QStringLiteral("计算机名：") + QSysInfo::machineHostName();
    lines << QStringLiteral("Qt：") + QString::fromLatin1(qVersion());
    if (QScreen* s = QGuiApplication::primaryScreen())
        lines << QStringLiteral("屏幕：%1 x %2，%3 dpi")
                     .arg(s->size().width())
                     .arg(s->size().height())
                     .arg(qRound(s->logicalDotsPerInch()));
    lines << QStringLiteral("平台：") + QGuiApplication::platformName();
    return lines.join(QLatin1Char('\n'));
}

void programAbout::StartSysInfo()
{
    const QString details = systemDetails();
    if (details.isEmpty())
        coffrel::Dialogs::msgBox(QStringLiteral("System Information Is Unavailable At This Time"), coffrel::vbOKOnly);
    else
        coffrel::Dialogs::msgBox(details, coffrel::vbOKOnly | coffrel::vbInformation, QStringLiteral("系统信息"));
}
