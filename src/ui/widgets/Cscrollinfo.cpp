/*
 * Shows short hints in a bound text control, one per timer tick. Two pools feed it: m_tips, built
 * in or replaced by setAllAppTips, and m_lines, filled by loadLines from the info file or from
 * Buffer. Start sets the timer's interval, each ThatTime signal runs ctime_ThatTime, and that
 * takes its text from getRndText and colours it. Without a bound control the ticks change nothing,
 * but getRndText can still be called directly.
 */
#include "ui/widgets/Cscrollinfo.h"

#include <QFile>
#include <QRegularExpression>
#include <QTextCursor>
#include <QTextEdit>

#include "common/AppGlobals.h"
#include "common/Random.h"
#include "common/TextCodec.h"

namespace {
// The word lives in a function-local static, so it is built on first use and shared by all
// tickers.
QString& kindWord()
{
    static QString k = QStringLiteral("机密库");
    return k;
}

QStringList builtInTips()
{
    const QString K = kindWord();
    return {
        QStringLiteral("在图片窗口双击鼠标左键进入全屏幕图片浏览方式，再双击进入全屏幕浏览。"),
        QStringLiteral("壁纸保存在安装目录下的wallpaper.dat文件中，就是一个") + K + QStringLiteral("，可以打开编辑。"),
        QStringLiteral("zip、rar压缩文件可以在文件窗口通过菜单直接导入到库中。"),
        QStringLiteral("库中的zip、rar压缩文件可以点击直接打开浏览。"),
        QStringLiteral("可以通过资源浏览器的菜单直接将若干文件与目录导入库中。"),
        QStringLiteral("可以在资源浏览器对文件及目录进行拷贝，然后在库中选定目录进行复制。"),
        QStringLiteral("可以点击工具栏中文件文件图标直接浏览目录下文件内容。"),
        QStringLiteral("浏览PDF格式书本使用本程序自带的PDF阅读窗口，无需另装阅读器。"),
        QStringLiteral("本版本没有Flash播放器，Flash格式书本不能在窗口内显示。"),
        QStringLiteral("浏览微软多媒体格式书本使用本程序自带的多媒体窗口（GStreamer解码）。"),
        QStringLiteral("浏览rm多媒体格式书本使用本程序自带的多媒体窗口，需装有能解rm格式的GStreamer插件。"),
        QStringLiteral("浏览微软Office格式书本需要安装LibreOffice，文档转为PDF在窗口内显示；未安装时用桌面的默认程序打开。"),
        QStringLiteral("浏览网页格式书本使用本程序自带的网页窗口（不运行脚本，不联网）。"),
        QStringLiteral("在图片窗口通过鼠标滑轮滚动来切换图片。"),
        QStringLiteral("屏幕中每个部分的背景图块都是可以设置的（点标题栏中的滤色按钮）。"),
        QStringLiteral("屏幕中每个部分的背景颜色都是可以设置的（点标题栏中的滤色按钮）。"),
        QStringLiteral("屏幕中每个部分的字体及颜色都是可以设置的（点工具栏上的系统设置按钮）。"),
        QStringLiteral("可在系统设置的'压缩与格式'栏设置文件类型与阅读方式的匹配。"),
        QStringLiteral("可在系统设置的'压缩与格式'栏设置哪类文件需要压缩导入库中。"),
        QStringLiteral("文本格式与office格式文档可以打开后直接修改然后保存入库。"),
        QStringLiteral("选择背景图块（壁纸）时可以使用缩略图浏览，这样更快更方便。"),
        QStringLiteral("请将界面上各部分的背景图、颜色、字体设置成自己喜欢的，让软件具有自己的风格。"),
        QStringLiteral("本系统使用文件后缀名确定文件类型，所以不能随意更改，否则无法导入合适的浏览窗口。"),
        QStringLiteral("壁纸库文件wallpaper.dat可以直接用本软件或管理器打开进行浏览编辑。"),
        QStringLiteral("在书本阅读模式下书本4角的原点可以用鼠标拖动来定位书本。"),
        QStringLiteral("自己可以做出喜欢的书本模式图片放在安装目录下的bookmodels目录下即可使用。"),
        QStringLiteral("自己可以做出喜欢的书签、装饰图片放在安装目录下的bookmarkPics目录下即可使用。"),
        QStringLiteral("自己可以做出喜欢的经典阅读模式图片放在安装目录下的usermodels目录下即可使用。"),
        QStringLiteral("可以将自己的相框图片放在安装目录下的 相框图片 目录下即可使用。"),
        QStringLiteral("可以将自己的背景图片放在安装目录下的 背景图片 目录下即可使用。"),
        QStringLiteral("点击装饰图片控制点即将其选为现行操作目标，然后即可使用右键菜单对其进行处理。"),
        QStringLiteral("点击文本框控制点即将其选为现行操作目标，然后即可使用右键菜单对其进行处理。"),
        QStringLiteral("用鼠标拖动控制点即可移动相应的图片。"),
        QStringLiteral("图片浏览时可使用右菜单对其进行许多相应操作。"),
        QStringLiteral("可以通过右菜单保存或装载现行图片窗口的背景、相框、装饰、文本框等所有场景设置。"),
        QStringLiteral("双击装饰物或文本框控制点删除该装饰图片或文本框。"),
        QStringLiteral("提示框可通过拖动其控制点调整其位置（也可通过菜单关闭）"),
        QStringLiteral("多图组合模式下可通过双击图片控制点删除（这样就减少了一个），也可通过管理菜单添加一个图片框。"),
    };
}

// Maps r from 0 to 1 onto an index below n: r = 0.5 with n = 5 gives int(2.5) = 2. The clamp keeps
// r = 1.0 at n - 1. n must be at least 1, since std::clamp needs its bounds in order; getRndText
// checks for empty lists first.
int pick(double r, int n)
{
    return std::clamp(int(r * n), 0, n - 1);
}
}  // namespace

void Cscrollinfo::setKindWord(const QString& k)
{
    // The constructor copies the word into the tips, so a change reaches only tickers created
    // afterwards.
    kindWord() = k;
}

Cscrollinfo::Cscrollinfo(coffrel::IntervalTimer* timer, QObject* parent)
    : QObject(parent), m_timer(timer ? timer : new coffrel::QtIntervalTimer), m_tips(builtInTips())
{
    // The unique_ptr owns the timer; a QObject parent left on it would delete it a second time.
    m_timer->setParent(nullptr);
    connect(m_timer.get(), &coffrel::IntervalTimer::ThatTime, this, &Cscrollinfo::ctime_ThatTime);
}

Cscrollinfo::~Cscrollinfo()
{
    // Same value as in stopit, set while the lists the tick handler reads still exist.
    if (m_timer)
        m_timer->setInterval(-1);
    m_tips.clear();
}

QString Cscrollinfo::Info(qint32 iIndex) const
{
    return iIndex >= 0 && iIndex < m_lines.size() ? m_lines.at(iIndex) : QString();
}

QString Cscrollinfo::AllAppTips() const
{
    const QString crlf = QStringLiteral("\r\n");
    QString s = QString(8, QLatin1Char(' ')) + appTitle + QStringLiteral(" -- 贴士内容") + crlf + crlf;
    for (int i = 0; i < m_tips.size(); ++i)
        s += QStringLiteral("（") + QString::number(i + 1) + QStringLiteral("）. ") + m_tips.at(i) + crlf;
    return s;
}

void Cscrollinfo::setAllAppTips(const QString& tips)
{
    QStringList out;
    // Only CR LF separates tips. Pieces are kept as written apart from outer blanks, so a heading
    // or number in the text becomes part of a tip.
    for (const QString& piece : tips.split(QStringLiteral("\r\n"))) {
        const QString t = piece.trimmed();
        if (!t.isEmpty())
            out.append(t);
    }
    m_tips = out;
}

QString Cscrollinfo::appTips(qint32 iIndex) const
{
    return iIndex >= 0 && iIndex < m_tips.size() ? m_tips.at(iIndex) : QString();
}

void Cscrollinfo::loadLines(const QString& text)
{
    // Lines end with CR LF; files written on this system may end lines with LF alone.
    m_lines = text.split(QRegularExpression(QStringLiteral("\r?\n")));
    // Text ending in a line break splits into one empty piece too many: "a\r\nb\r\n" gives "a",
    // "b" and "". Only that last one goes; blank lines inside stay, so Info's index still matches
    // the text's line order.
    if (!m_lines.isEmpty() && m_lines.last().isEmpty())
        m_lines.removeLast();
}

void Cscrollinfo::textBox(QTextEdit* cb)
{
    m_box = cb;
    if (cb) {
        QTextCursor c = cb->textCursor();
        // Moving without KeepAnchor also drops any selection.
        c.setPosition(0);
        cb->setTextCursor(c);
    }
    QFile f(appFolder + QStringLiteral("vorn-info.txt"));
    // If the file cannot be opened, m_extra becomes empty and m_lines keeps its earlier content.
    m_extra = f.open(QIODevice::ReadOnly) ? coffrel::fromGB(f.readAll()) : QString();
    if (!m_extra.isEmpty())
        loadLines(m_extra);
}

void Cscrollinfo::Buffer(const QString& b)
{
    // Replaced even by an empty text, so AllInfo can be empty while Info still answers from the
    // earlier lines.
    m_extra = b;
    if (m_box) {
        QTextCursor c = m_box->textCursor();
        c.setPosition(0);
        m_box->setTextCursor(c);
    }
    if (!b.isEmpty())
        loadLines(b);
}

void Cscrollinfo::Start(qint32 intval)
{
    m_timer->setInterval(intval);
}

void Cscrollinfo::stopit()
{
    m_timer->setInterval(-1);
}

QString Cscrollinfo::getRndText() const
{
    // The first draw picks the pool, a second one the entry. An empty pool gives an empty hint
    // rather than falling back on the other pool.
    const double r = coffrel::appRandom().next();
    if (r >= 0.45) {
        if (m_lines.isEmpty())
            return {};
        return m_lines.at(pick(coffrel::appRandom().next(), int(m_lines.size())));
    }
    if (m_tips.isEmpty())
        return {};
    return QStringLiteral("小贴士：") + m_tips.at(pick(coffrel::appRandom().next(), int(m_tips.size())));
}

void Cscrollinfo::ctime_ThatTime()
{
    const QString hint = getRndText();
    // An empty hint leaves the previous one on show.
    if (hint.isEmpty() || !m_box)
        return;
    m_box->setPlainText(hint);
    QTextCursor c(m_box->document());
    c.setPosition(0);
    c.setPosition(int(hint.size()), QTextCursor::KeepAnchor);
    QTextCharFormat fmt;
    // Red comes from the low byte: 0x0080FF gives red 255, green 128, blue 0.
    fmt.setForeground(QColor(m_color & 0xFF, (m_color >> 8) & 0xFF, (m_color >> 16) & 0xFF));
    c.mergeCharFormat(fmt);
    // Collapses the selection made for colouring; otherwise the control would show the whole hint
    // highlighted.
    c.setPosition(0);
    m_box->setTextCursor(c);
}
