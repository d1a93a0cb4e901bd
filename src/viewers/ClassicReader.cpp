/*
 * Decodes the text of library entries and builds the text windows' menu, with the small value
 * steps that go with it. entryText fetches an entry according to its format and hands raw bytes to
 * decodeTextBytes, which works out the encoding. buildTextReaderMenu numbers the folders from
 * readingModels and writes each number into an item key; modelNumberOfKey reads it back, so both
 * must keep the same prefix and three digits.
 */
#include "viewers/ClassicReader.h"

#include <QDir>
#include <QStringDecoder>

#include "app/AppValues.h"
#include "common/AppGlobals.h"
#include "common/ClsGSType.h"
#include "common/TextCodec.h"
#include "library/ctreebook.h"
#include "ui/MenuLook.h"
#include "ui/cPopupMenu6.h"

namespace coffrel::reader {

QString decodeTextBytes(const QByteArray& b)
{
    if (b.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(b.mid(3));
    if (b.startsWith("\xFF\xFE") || b.startsWith("\xFE\xFF")) {
        QStringDecoder d(b.startsWith("\xFF\xFE") ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
        return d.decode(b.mid(2));
    }
    // Stateless makes a sequence cut off at the end count as an error instead of being held for a
    // next call. Code page 936 is tried last because fromGB returns only text, with no sign of
    // failure to test.
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString u = utf8.decode(b);
    if (!utf8.hasError())
        return u;
    return coffrel::fromGB(b);
}

QString entryText(ctreebook& book, qint32 id)
{
    const QString gs = book.gsByid(id);
    if (gs == QLatin1String("txt"))
        return book.getTextNR(id);
    // Text-like formats other than txt are read as raw bytes; a missing kinds table, another
    // format or a locked folder gives an empty string.
    ClsGSType* kinds = coffrel::gsType();
    if (!kinds || !kinds->isTxtLiked(gs) || book.isFolderLocked(id))
        return QString();
    QByteArray b;
    if (book.getNR(id, b) <= 0)
        return QString();
    return decodeTextBytes(b);
}

QStringList readingModels()
{
    QDir d(appFolder + QStringLiteral("usermodels"));
    return d.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}

QString annotationCaption(int mode)
{
    return mode == 1 ? QStringLiteral("使用简单注解") : mode == 2 ? QStringLiteral("使用详细注解") : QStringLiteral("不使用注解");
}

int nextAnnotationMode(int mode)
{
    const int n = mode + 1;
    return n > 2 ? 0 : n;
}

int stepScrollPause(int pause, bool faster)
{
    // Faster from 0 gives -1 and wraps to 15; slower from 15 gives 16 and wraps to 0.
    int p = faster ? pause - 1 : pause + 1;
    if (p < 0)
        p = 15;
    if (p > 15)
        p = 0;
    return p;
}

int modelNumberOfKey(const QString& key)
{
    static const QString prefix = QStringLiteral("txtreadClassicalMode_");
    // Exactly three characters must follow the prefix: _016 gives 16, while _16, _000 and _201
    // give 0. Numbering starts at 1, which leaves 0 free to mean no model.
    if (!key.startsWith(prefix) || key.size() != prefix.size() + 3)
        return 0;
    bool ok = false;
    const int n = key.mid(prefix.size()).toInt(&ok);
    return ok && n >= 1 && n <= 200 ? n : 0;
}

bool buildTextReaderMenu(cPopupMenu6* menu, const QString& setName, bool useWallpaper, bool editingAllowed)
{
    if (!menu)
        return false;
    menu->clearMenu();
    bool ok = true;
    // After one failed addItem this adds nothing more and returns 0, so no item is hung under a
    // parent that was not made, and one test at the end covers the whole menu.
    auto add = [&](const QString& caption, const QString& key, int parent, bool checked = false, bool enabled = true,
                   qint32 data = 0) {
        if (!ok)
            return 0;
        const int i = menu->addItem(caption, QString(), data, parent, -1, checked, enabled, key);
        ok = i > 0;
        return i;
    };
    const int modes = add(QStringLiteral("阅读模式"), QString(), 0);
    add(QStringLiteral("普通模式"), QStringLiteral("textread普通模式"), modes);
    add(QStringLiteral("图像模式"), QStringLiteral("textread图像模式"), modes);
    add(QStringLiteral("书本模式"), QStringLiteral("textread书本模式"), modes);
    const QStringList models = readingModels();
    const int classic = add(QStringLiteral("经典模式"), QStringLiteral("textread经典模式"), modes, false, true,
                            qint32(models.size()));
    for (int i = 0; i < models.size(); ++i) {
        const int n = i + 1;
        // The 16th, 31st and each further 15th caption gets a leading bar: for n = 16, (16 - 1) %
        // 15 is 0. That item's key ends in 016 and its data is 616.
        const QString caption = (n > 1 && (n - 1) % 15 == 0 ? QStringLiteral("|") : QString()) + models[i];
        add(caption, QStringLiteral("txtreadClassicalMode_%1").arg(n, 3, 10, QLatin1Char('0')), classic, false, true,
            600 + n);
    }
    add(QStringLiteral("-环境设置"), QString(), 0);
    const int font = add(QStringLiteral("字体"), QStringLiteral("字体"), 0);
    add(QStringLiteral("背景颜色"), QStringLiteral("背景颜色"), 0);
    add(QStringLiteral("背景图片"), QStringLiteral("背景图片"), 0);
    const int tiles = add(QStringLiteral("背景图块\tCtrl+B"), QStringLiteral("背景图块"), 0);
    add(QStringLiteral("使用背景图块"), QStringLiteral("使用背景图块"), 0, useWallpaper);
    add(QStringLiteral("-注解方式选择"), QString(), 0);
    add(annotationCaption(annotationMode), QStringLiteral("注解方式"), 0, annotationMode != 0, true, annotationMode);
    const int edit = add(QStringLiteral("文本编辑"), QString(), 0);
    add(QStringLiteral("保存到库中"), QStringLiteral("更改后保存"), edit, false, editingAllowed);
    add(QStringLiteral("保存到文件\tCtrl+S"), QStringLiteral("存到文件"), edit);
    add(QStringLiteral("全选\tCtrl+A"), QStringLiteral("全选"), edit);
    add(QStringLiteral("删除选定\tCtrl+D"), QStringLiteral("删除选定"), edit, false, editingAllowed);
    add(QStringLiteral("删除所有"), QStringLiteral("删除所有"), edit, false, editingAllowed);
    add(QStringLiteral("复制选定\tCtrl+C"), QStringLiteral("复制"), edit);
    add(QStringLiteral("粘贴\tCtrl+V"), QStringLiteral("粘贴"), edit);
    add(QStringLiteral("查找\tCtrl+F"), QStringLiteral("查找"), edit);
    // font and tiles are real item numbers only if ok held, so the colours wait for this test.
    if (!ok)
        return false;
    menu->setItemTextColor(font, Modmenus::menuHighlightColor);
    menu->setItemTextColor(tiles, Modmenus::menuHighlightColor);
    return menu->storeMenuSet(setName);
}

}  // namespace coffrel::reader
