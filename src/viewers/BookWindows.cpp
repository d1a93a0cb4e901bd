#include "viewers/BookWindows.h"

#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <cmath>

#include "app/SystemSettings.h"
#include "common/AppGlobals.h"
#include "common/Dialogs.h"
#include "common/LogFile.h"
#include "common/clsFilePath.h"
#include "ui/CanvasMenus.h"
#include "ui/MenuLook.h"
#include "ui/ModPubShare2.h"
#include "viewers/BookPdfExport.h"

namespace coffrel::books {

namespace {
using Modmenus::MenuRow;

// The canvas commands both book windows offer after their own submenu.
constexpr MenuRow kCanvasRows[] = {
    {1, "-", ""},
    {1, "放大\t+", "放大"},
    {1, "缩小\t-", "缩小"},
    {1, "拖动方式", ""},
    {2, "无拖动", "无拖动"},
    {2, "平行方式拖动", "平行方式拖动"},
    {2, "透视方式拖动", "透视方式拖动"},
    {1, "-", ""},
    {1, "本窗口总在最前面", "本窗口总在最前面"},
    {1, "改变窗口样式", "改变窗口样式"},
    {1, "-", ""},
    {1, "载入布局配置", "载入布局配置"},
    {1, "保存布局配置", "保存布局配置"},
    {1, "保存图片", ""},
    {2, "jpg文件", "jpg文件"},
    {2, "png文件", "png文件"},
    {2, "svg文件", "svg文件"},
    {1, "-", ""},
    {1, "退出\tEsc", "退出"},
};

constexpr MenuRow kTextBookRows[] = {
    {1, "文本参数", ""},
    {2, "选择书本样式图片", "选择书本图片"},
    {2, "选择书签图片", "选择书签图片"},
    {2, "-", ""},
    {2, "字体", "字体"},
    {2, "字符间距", "字符间距"},
    {2, "行间距", "行间距"},
    {2, "边界宽度", "边界宽度"},
    {2, "边界颜色", "边界颜色"},
    {2, "书签缩放比率", "书签缩放比率"},
    {2, "书签透明度", "书签透明度"},
    {2, "书页透明度", "书页透明度"},
};

constexpr MenuRow kPictureBookRows[] = {
    {1, "书本参数", ""},
    {2, "选择书本样式图片", "选择书本图片"},
    {2, "选择书签图片", "选择书签图片"},
    {2, "-", ""},
    {2, "每页图片数", "每页图片数"},
    {2, "边界宽度", "边界宽度"},
    {2, "边界颜色", "边界颜色"},
    {2, "书签缩放比率", "书签缩放比率"},
    {2, "书签透明度", "书签透明度"},
    {2, "书页透明度", "书页透明度"},
};

QString buildBookMenu(cPopupMenu6* menu, const QString& setName, Modmenus::MenuRows own)
{
    if (!menu)
        return QString();
    menu->clearMenu();
    if (!Modmenus::addMenuRows(menu, 0, own) || !Modmenus::addMenuRows(menu, 0, kCanvasRows))
        return QString();
    menu->storeMenuSet(setName);
    return setName;
}

qint32 toRgb(const QColor& c)
{
    return c.red() | (c.green() << 8) | (c.blue() << 16);
}
QColor fromRgb(qint32 v)
{
    return QColor(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF);
}

bool QImageReaderCanRead(const QString& f)
{
    return QImageReader(f).canRead();
}

const QString kDefaultLayoutName = QStringLiteral("文本书本模式配置4.cfg");
}  // namespace

QString buildTextBookMenu(cPopupMenu6* menu, const QString& setName)
{
    return buildBookMenu(menu, setName, kTextBookRows);
}

QString buildPictureBookMenu(cPopupMenu6* menu, const QString& setName)
{
    return buildBookMenu(menu, setName, kPictureBookRows);
}

QString layoutFileFor(const QString& stored, const QString& defaultName)
{
    const QString folder = QStringLiteral("布局配置目录/");
    QString p = stored.isEmpty() ? QString() : coffrel::filePath()->justToAppPath(stored, folder);
    if (p.isEmpty())
        p = appFolder + folder + defaultName;
    return p;
}

TextBookWindow::TextBookWindow(ucCanvasModel* canvas, QObject* parent) : QObject(parent), m_canvas(canvas)
{
    connect(&m_book, &cCairoBookStyleText::MSG, this, &TextBookWindow::showPopupMessage);
}

TextBookWindow::~TextBookWindow() = default;

void TextBookWindow::showPopupMessage(const QString& text)
{
    m_message = text;
    emit messageShown(text);
    if (!m_canvas || !m_canvas->visible())
        return;
    // One box at half the canvas width, 20 pixels above its bottom.
    ContextPtr c = m_canvas->popupContext();
    if (!c)
        return;
    modCairo::clearContext(c);
    c->selectFont(QStringLiteral("微软雅黑"), 12, 0);
    double w = 0, h = 0;
    c->textExtents(text, w, h);
    const double x = m_canvas->canvasWidth() / 2.0 - w / 2 - 10, y = m_canvas->canvasHeight() - 20 - h - 12;
    c->roundedRect(x, y, w + 20, h + 12, 6, 15);
    c->setSourceColor(0xE0FFFF, 0.85);
    c->fill();
    c->showText(x + 10, y + 6, text);
    m_canvas->redraw(false);
}

void TextBookWindow::load()
{
    m_menu = std::make_unique<cPopupMenu6>();
    m_menu->setOwnerWindow(this);
    if (Modmenus::setPopupMenuStyle(m_menu.get())) {
        const QString n = buildTextBookMenu(m_menu.get(), m_menuName);
        if (!n.isEmpty())
            m_menuName = n;
    }
    connect(m_menu.get(), &cPopupMenu6::Click, this, &TextBookWindow::menuClicked);
    m_book.imgSizer()->setOwner(this);
    m_book.imgSizer()->setCanvas(m_canvas);
    m_layoutFile = layoutFileFor(systemSettings().layoutFile(LayoutFile::textBookStyle), kDefaultLayoutName);
    if (!readLayout(m_layoutFile)) {
        if (m_canvas)
            m_canvas->resetToDefault();
        m_book.resetMPMToZero();
        // The composition's points at their places on this canvas.
        m_book.imgSizer()->resetMPMToZero();
    }
    m_layout.title = m_title;
    m_layout.position = m_openAt;
    if (m_canvas) {
        m_book.init(m_canvas, m_buffer, m_title);
        m_book.goNRPosition(m_openAt);
    }
}

void TextBookWindow::resized()
{
    if (!m_canvas)
        return;
    m_book.init(m_canvas, QString(), QString());
    m_book.goNRPosition(m_openAt);
}

void TextBookWindow::unload()
{
    m_layout.position = m_book.currTextPos();
    if (!QFileInfo(m_layoutFile).isFile()) {
        m_layoutFile = appFolder + QStringLiteral("布局配置目录/") + kDefaultLayoutName;
        systemSettings().layoutFile(LayoutFile::textBookStyle) = m_layoutFile;
    }
    QDir().mkpath(QFileInfo(m_layoutFile).absolutePath());
    writeLayout(m_layoutFile);
}

bool TextBookWindow::writeLayout(const QString& path)
{
    if (!m_canvas)
        return false;
    return writeLayoutFile(path, LayoutKind::TextBook, m_layout, [this](QIODevice& d) { return m_book.SaveFile(d); },
                           *m_canvas);
}

bool TextBookWindow::readLayout(const QString& path)
{
    if (!m_canvas)
        return false;
    const LayoutRead r = readLayoutFile(path, LayoutKind::TextBook, m_layout,
                                        [this](QIODevice& d) { return m_book.loadFile(d); }, *m_canvas);
    if (r == LayoutRead::WrongMagic)
        showPopupMessage(QStringLiteral("非正确配置文件。"));
    return r == LayoutRead::Done;
}

void TextBookWindow::mouseDownAt(int button, int shift, double x, double y)
{
    m_lastClickX = x;
    m_lastClickY = y;
    if (button == 1) {
        if (m_book.pointInLLeft(float(x), float(y)))
            m_book.goProviousPage();
        if (m_book.pointInRRight(float(x), float(y)))
            m_book.goNextPage();
    } else if (button == 2) {
        if (showMenuAt)
            showMenuAt(x, y);
    }
}

void TextBookWindow::keyPressed(int keyCode, int shift)
{
    switch (keyCode) {
        case 27:
        case 81:
            if (closeWindow)
                closeWindow();
            break;
        case 37:
        case 33:
            m_book.goProviousPage();
            break;
        case 39:
        case 34:
            m_book.goNextPage();
            break;
        case 36:
            m_book.gotoFirstPage();
            break;
        case 35:
            m_book.gotoEndPage();
            break;
        case 107:
            zoom(1);
            break;
        case 109:
            zoom(-1);
            break;
        default:
            break;
    }
}

void TextBookWindow::wheel(int delta)
{
    if (delta < 0)
        m_book.goNextPage();
    else
        m_book.goProviousPage();
}

void TextBookWindow::zoom(int step)
{
    cImageResizer* e = m_book.imgSizer();
    e->setZoomRatio(e->zoomRatio() * (step > 0 ? 1.1 : 0.9));
    e->refresh(false);
}

void TextBookWindow::menuClicked(int itemNumber)
{
    if (itemNumber == 0 || !m_menu || m_menu->currentMenu() != m_menuName)
        return;
    runCommand(m_menu->itemKey(itemNumber));
}

bool TextBookWindow::askNumber(const QString& prompt, double current, double& out, bool leading)
{
    const auto a = coffrel::Dialogs::inputBox(prompt, QStringLiteral("输入"), QString::number(current));
    if (!a || a->isEmpty())
        return false;
    if (leading) {
        out = coffrel::leadingNumber(*a);
        return true;
    }
    bool ok = false;
    out = a->trimmed().toDouble(&ok);
    return ok;
}

void TextBookWindow::runCommand(const QString& key)
{
    double v = 0;
    if (key == QStringLiteral("书页透明度")) {
        if (askNumber(QStringLiteral("请输入书页透明度（0.4--1）"), m_book.bookAlpha(), v, false) && v >= 0.4 && v <= 1) {
            m_book.setBookAlpha(v);
            m_book.updateCurrPage();
        }
    } else if (key == QStringLiteral("边界颜色")) {
        const QVariant c = coffrel::Dialogs::colour(QStringLiteral("请选择背景颜色"), fromRgb(m_book.borderColor()));
        if (c.isValid()) {
            m_book.setBorderColor(toRgb(c.value<QColor>()));
            m_book.updateCurrPage();
        }
    } else if (key == QStringLiteral("边界宽度")) {
        if (askNumber(QStringLiteral("请输入边界宽度（0--60）"), m_book.borderWidth(), v, false) && v >= 0 && v <= 60) {
            m_book.setBorderWidth(v);
            m_book.updateCurrPage();
        }
    } else if (key == QStringLiteral("字体")) {
        fontToRec(m_layout.font, m_book.font());
        const QVariant f = coffrel::Dialogs::font(QStringLiteral("字体"), m_book.font());
        if (f.isValid()) {
            m_book.setFont(f.value<QFont>());
            m_book.updateCurrPage();
        }
    } else if (key == QStringLiteral("字符间距")) {
        if (askNumber(QStringLiteral("输入字符间距"), m_book.rowSkip(), v, true)) {
            m_book.setRowSkip(std::max(0.0, v));
            m_book.updateCurrPage();
        }
    } else if (key == QStringLiteral("行间距")) {
        if (askNumber(QStringLiteral("输入行间距"), m_book.colSkip(), v, true)) {
            m_book.setColSkip(std::max(0.0, v));
            m_book.updateCurrPage();
        }
    } else if (key == QStringLiteral("选择书本图片")) {
        const QString f = coffrel::Dialogs::openFileName(QStringLiteral("请选择一个书本用图片"),
                                                         appFolder + QStringLiteral("bookmodels"),
                                                         QStringLiteral("*.jpg;*.png;*.bmp;*.gif"));
        if (f.isEmpty())
            return;
        if (!QImageReaderCanRead(f)) {
            showPopupMessage(f + QStringLiteral(" 不是合用的书体样式文件！"));
            return;
        }
        m_book.setBookStyleSrc(f);
        m_book.updateCurrPage();
    } else if (key == QStringLiteral("选择书签图片")) {
        const QString f = coffrel::Dialogs::openFileName(QStringLiteral("请选择一个书签用图片"),
                                                         appFolder + QStringLiteral("bookmarkPics"),
                                                         QStringLiteral("*.jpg;*.png;*.bmp;*.gif"));
        if (f.isEmpty() || !QImageReaderCanRead(f))
            return;
        m_book.setBookMark(f);
        m_book.updateCurrPage();
    } else if (key == QStringLiteral("书签缩放比率")) {
        if (askNumber(QStringLiteral("输入书签缩放比率(0-4)"), m_book.bookmarkScale(), v, true)) {
            m_book.setBookmarkScale(v);
            m_book.updateCurrPage();
        }
    } else if (key == QStringLiteral("书签透明度")) {
        if (askNumber(QStringLiteral("输入书签透明度(0-1)"), m_book.bookmarkAlpha(), v, true)) {
            m_book.setBookmarkAlpha(v);
            m_book.updateCurrPage();
        }
    } else if (key == QStringLiteral("生成PDF文件")) {
        exportPdf();
    } else if (key == QStringLiteral("返回") || key == QStringLiteral("退出")) {
        if (closeWindow)
            closeWindow();
    } else if (key == QStringLiteral("载入布局配置")) {
        const QString f = coffrel::Dialogs::openFileName(QStringLiteral("请选择书本模式窗面配置文件"), m_layoutFile,
                                                         QStringLiteral("*.cfg"));
        if (f.isEmpty() || !readLayout(f))
            return;
        m_layoutFile = f;
        systemSettings().layoutFile(LayoutFile::textBookStyle) = f;
        if (m_canvas)
            m_canvas->applyBackSettings(false);
        m_book.init(m_canvas, QString(), QString());
        m_book.updateCurrPage();
    } else if (key == QStringLiteral("保存布局配置")) {
        const QString f = coffrel::Dialogs::saveFileName(QStringLiteral("请选择书本模式窗面配置文件"), m_layoutFile,
                                                         QStringLiteral("*.cfg"));
        if (f.isEmpty())
            return;
        m_layout.position = m_book.currTextPos();
        if (writeLayout(f)) {
            m_layoutFile = f;
            systemSettings().layoutFile(LayoutFile::textBookStyle) = f;
        }
    } else if (key == QStringLiteral("无拖动") || key == QStringLiteral("平行方式拖动") ||
               key == QStringLiteral("透视方式拖动")) {
        m_book.imgSizer()->setPullMode(key == QStringLiteral("无拖动") ? 0 : key == QStringLiteral("平行方式拖动") ? 1 : 2);
    } else if (key == QStringLiteral("放大") || key == QStringLiteral("缩小")) {
        zoom(key == QStringLiteral("放大") ? 1 : -1);
    } else if (key == QStringLiteral("jpg文件") || key == QStringLiteral("png文件") || key == QStringLiteral("svg文件") ||
               key == QStringLiteral("pdf文件")) {
        const QString kind = key.left(3);
        const QString f = coffrel::Dialogs::saveFileName(QStringLiteral("请选择一个") + kind + QStringLiteral("文件"),
                                                         QString(), QStringLiteral("*.") + kind);
        if (!f.isEmpty() && m_canvas && !m_canvas->saveAs(kind, f))
            showPopupMessage(QStringLiteral("保存文件出错！"));
    }
}

void TextBookWindow::exportPdf()
{
    const QString path = coffrel::Dialogs::saveFileName(QStringLiteral("请选择一个PDF文件"), QString(),
                                                        QStringLiteral("*.pdf"));
    if (path.isEmpty())
        return;
    const PdfResult r = writePdf(m_book, path, 0, [this](const QString& msg) {
        showPopupMessage(msg);
        if (processEvents)
            processEvents();
    });
    if (r.outcome == PdfOutcome::Locked)
        coffrel::Dialogs::msgBox(QStringLiteral("文件被锁或者不能写入！"));
    if (r.ok()) {
        showPopupMessage(QStringLiteral("PDF文件生成完成！"));
    } else {
        if (!r.error.isEmpty())
            writeLog(QStringLiteral("writePdf error:") + r.error);
        showPopupMessage(QStringLiteral("生成文件出错！"));
    }
    // The screen book as it was, with its paper, at its own scale.
    m_book.updateCurrPage();
}

}  // namespace coffrel::books
