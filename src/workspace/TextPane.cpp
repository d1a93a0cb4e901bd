/*
 * Turns keys, mouse releases and menu picks over a text box into commands that edit, save, restyle
 * or reopen its text. keyDown sends several letters out as menu keys through MainWindowMenus,
 * menuCommand handles the items that need the menu itself, and runMenuKey does the rest. The
 * background commands share one view-settings record: they write the mode there first and then
 * call rt1RedrawBack, which paints from it. Saving into the library goes by the entry on show,
 * saving to a file by the selected entry.
 */
#include "workspace/TextPane.h"

#include <QFileInfo>
#include <cmath>

#include "app/AppValues.h"
#include "common/AppGlobals.h"
#include "common/ClsGSType.h"
#include "common/Dialogs.h"
#include "common/LogFile.h"
#include "common/TextCodec.h"
#include "drawing/PictureLoading.h"
#include "drawing/cCairoControl.h"
#include "library/TreeControls.h"
#include "library/ctreebook.h"
#include "ui/ModPublic.h"
#include "ui/SkinLibrary.h"
#include "ui/ViewSettings.h"
#include "ui/WindowMemory.h"
#include "ui/cPopupMenu6.h"
#include "viewers/ClassicReader.h"
#include "workspace/CommandTable.h"
#include "workspace/LibraryPane.h"
#include "workspace/LibraryPaneParts.h"
#include "workspace/MainMenus.h"

namespace coffrel::workspace {

namespace {
constexpr int kRecord = 1;  // view-settings record "文本浏览窗口"
constexpr int kShift = 1, kCtrl = 2, kAlt = 4;

ViewSettings& record()
{
    return viewSettings[kRecord];
}

// The comparison is case-sensitive, so callers lower the type first. "txt" counts as text even
// while the type table does not exist.
bool isTextKind(const QString& gs)
{
    const ClsGSType* kinds = coffrel::gsType();
    return gs == QLatin1String("txt") || (kinds && kinds->isTxtLiked(gs));
}

// Without the type table no file counts as a picture.
bool isPictureFile(const QString& path)
{
    const ClsGSType* kinds = coffrel::gsType();
    return !path.isEmpty() && QFileInfo(path).isFile() && kinds && kinds->isJpgLiked(QFileInfo(path).suffix().toLower());
}

// Gives the UTF-16 units of the name as raw bytes, two for each unit, with no terminator counted:
// "a.jpg" gives 10 bytes. The array holds its own copy, so it may outlive the name.
QByteArray fileNameBytes(const QString& name)
{
    return QByteArray(reinterpret_cast<const char*>(name.utf16()), name.size() * 2);
}
}  // namespace

TextPane::TextPane(LibraryPane& library, MainWindowMenus& menus, TextBox& box, TextPaneHost& host)
    : m_library(library), m_menus(menus), m_box(box), m_host(host)
{
}

void TextPane::msg(const QString& text)
{
    m_library.window().showMsg(text, 1);
}

bool TextPane::buildMenu(cPopupMenu6* menu)
{
    return reader::buildTextReaderMenu(menu, menuset::text, record().useWallpaper != 0, true);
}

// ---- Keys and mouse ---------------------------------------------------------------------------------------

TextPane::KeyResult TextPane::keyDown(int keyCode, int shift, bool typing)
{
    if (m_library.selectedId() <= 0)
        return KeyResult::NotConsumed;
    // Letters are commands in a read-only box; in an editable one only with Ctrl or Alt, so typing a letter
    // (capitals too) never runs one.
    const bool commandKeys = m_box.isReadOnly() || (shift & (kCtrl | kAlt)) != 0;
    // Shift counts as a modifier only in a read-only box. Shift+S saves there, but in an editable
    // box it has to type a capital S.
    const bool modifier = m_box.isReadOnly() ? (shift & (kShift | kCtrl | kAlt)) != 0 : commandKeys;
    const auto menuKey = [this](const char* key) {
        m_menus.dispatchMenuCommand(menuset::text, QString::fromUtf8(key), 0);
        return KeyResult::Consumed;
    };
    // Must stay ahead of the letter switch, which has its own case for 83 and would save to a file
    // instead. That case is reached only by a plain S in a read-only box, because in an editable
    // one commandKeys and modifier are the same test.
    if (keyCode == 83 && modifier) {
        saveToEntry();
        return KeyResult::Consumed;
    }
    // A plain Z in a read-only box passes this by, finds no case below and is consumed without
    // effect.
    if (keyCode == 90 && modifier) {
        m_library.preStoreNode(m_library.selectedId());
        return KeyResult::Consumed;
    }
    // These keys come before the letters and do not look at the modifiers, so they work alike in
    // read-only and editable boxes.
    switch (keyCode) {
        case 33:
            m_box.scrollPage(true);
            return KeyResult::Consumed;
        case 34:
            m_box.scrollPage(false);
            return KeyResult::Consumed;
        case 35:
            m_box.setSelection(int(m_box.text().size()), 0);
            return KeyResult::Consumed;
        case 36:
            m_box.setSelection(1, 0);
            return KeyResult::Consumed;
        case 38:
            m_box.scrollLine(true);
            return KeyResult::Consumed;
        case 40:
            m_box.scrollLine(false);
            return KeyResult::Consumed;
        default:
            break;
    }
    // A letter with no case here falls through to the last return. In an editable box Ctrl+K is
    // therefore consumed, while a plain k that brings a character is reported as Typing.
    if (commandKeys) {
        switch (keyCode) {
            case 65:
                return menuKey("全选");
            case 66:
                return menuKey("背景图块");
            case 67:
                return menuKey("复制");
            case 68:
                return menuKey("删除选定");
            case 70:
                m_box.find();
                return KeyResult::Consumed;
            case 83:
                return menuKey("存到文件");
            case 86:
                return menuKey("粘贴");
            default:
                break;
        }
    }
    // The box does no key-down work of its own; characters still come through.
    return typing && !m_box.isReadOnly() && (shift & (kCtrl | kAlt)) == 0 ? KeyResult::Typing : KeyResult::Consumed;
}

void TextPane::mouseUp(int button, int, int x, int y)
{
    // The left button asks for an explanation only while the global annotationMode, set by the
    // menu's 注解方式 item, is not 0.
    if (button == 1) {
        if (annotationMode != 0)
            m_box.explainAt(x, y);
    } else if (button == 2) {
        // The point arrives relative to the box, so the box's own offset is added before scaling.
        // A click at x 20 in a box placed at x 10 gives (10 + 20) * 15 = 450.
        const QRect g = m_box.geometry();
        m_menus.showMenuAt(menuset::text, (g.x() + x) * 15, (g.y() + y) * 15);
    }
}

// ---- The menu ---------------------------------------------------------------------------------------------

void TextPane::menuCommand(const QString& setName, const QString& key, int index)
{
    // Three kinds of item read or change the menu entry itself and are handled here. They need the
    // right set loaded and an index above 0, otherwise they do nothing.
    cPopupMenu6* menu = m_menus.spopMenu();
    // An index means something only within its own set, so the set is restored when the popup
    // holds a different one. When it is already loaded, the || skips the restore. Changes made to
    // an item are written back with storeMenuSet, so that a later restore brings them along.
    const auto useSet = [&] { return menu && (menu->menuSetName() == setName || menu->restoreMenuSet(setName)); };
    if (key == QStringLiteral("使用背景图块")) {
        if (!useSet() || index <= 0)
            return;
        // The new state comes from the item's tick, not from the record, and is then copied to the
        // record and the painter.
        const bool on = !menu->itemChecked(index);
        menu->setItemChecked(index, on);
        record().useWallpaper = on ? 1 : 0;
        if (cCairoControl* cc = m_host.backPainter())
            cc->setBackShow(on);
        menu->storeMenuSet(setName);
        rt1RedrawBack();
        return;
    }
    if (key == QStringLiteral("注解方式")) {
        if (!useSet() || index <= 0)
            return;
        // The current mode is read from the item's data, and the next one goes both to
        // annotationMode, which mouseUp tests, and back into the item. Setting annotationMode
        // elsewhere would leave the item's data behind.
        const int mode = reader::nextAnnotationMode(menu->itemData(index));
        annotationMode = qint16(mode);
        menu->setItemData(index, mode);
        menu->setItemCaption(index, reader::annotationCaption(mode));
        menu->setItemChecked(index, mode != 0);
        menu->storeMenuSet(setName);
        return;
    }
    if (reader::modelNumberOfKey(key) > 0) {
        if (!useSet() || index <= 0)
            return;
        // The key only tells that a model was picked. The caption names its folder under
        // usermodels/, so changing the caption changes which folder is read.
        record().backMode = 1;
        record().userBackFolder = appFolder + QStringLiteral("usermodels/") + menu->itemCaption(index);
        rt1RedrawBack();
        return;
    }
    runMenuKey(key);
}

void TextPane::runMenuKey(const QString& key)
{
    ViewSettings& v = record();
    // Pasting and both deletions test this because buildMenu does not ask the box whether it is
    // read-only. keyDown also sends their keys from a read-only box, where a plain V or D is a
    // command.
    const bool editable = !m_box.isReadOnly();
    if (key == QStringLiteral("更改后保存")) {
        saveToEntry();
    } else if (key == QStringLiteral("存到文件")) {
        saveToFile();
    } else if (key == QStringLiteral("复制")) {
        m_box.copy();
    } else if (key == QStringLiteral("粘贴")) {
        if (editable)
            m_box.paste();
    } else if (key == QStringLiteral("查找")) {
        m_box.find();
    } else if (key == QStringLiteral("全选")) {
        m_box.setSelection(0, int(m_box.text().size()));
    } else if (key == QStringLiteral("删除选定")) {
        if (editable)
            m_box.replaceSelection(QString());
    } else if (key == QStringLiteral("删除所有")) {
        if (editable)
            m_box.setText(QString());
    } else if (key == QStringLiteral("字体")) {
        m_box.chooseFont();
    } else if (key == QStringLiteral("背景颜色")) {
        // A cancelled colour dialog leaves the recorded mode as it was.
        if (!m_box.chooseBackColor())
            return;
        // rt1RedrawBack has no branch of its own for 4. Like 0, it takes the last one, which fills
        // with the text colour and adds the tiles if they are shown.
        v.backMode = 4;
        rt1RedrawBack();
    } else if (key == QStringLiteral("背景图片")) {
        const QString pictures = appFolder + QStringLiteral("背景图片");
        // The dialog opens at the last picture if that file still exists, else in the picture
        // folder, else in the program folder.
        const QString start = isPictureFile(v.backFile) ? v.backFile
                              : QFileInfo(pictures).isDir() ? pictures
                                                            : appFolder;
        const QString file = Dialogs::openFileName(QStringLiteral("请选择一个图片作为背景"), start,
                                                   QStringLiteral("*.jpg *.jpeg *.png *.bmp *.gif"));
        if (file.isEmpty())
            return;
        v.backFile = file;
        v.backMode = 6;
        if (cCairoControl* cc = m_host.backPainter())
            cc->setBackWallPaper(PictureSource(file));
        rt1RedrawBack();
    } else if (key == QStringLiteral("背景图块")) {
        const qint32 id = chooseWallPaper(v.wallpaperId);
        // An id of 0 means no tile was chosen, and the record stays untouched.
        if (id == 0)
            return;
        v.wallpaperId = id;
        v.backMode = 7;
        if (cCairoControl* cc = m_host.backPainter()) {
            const QByteArray bytes = getWallPaperData(id);
            if (!bytes.isEmpty())
                cc->setBackWallPaper(PictureSource(bytes));
        }
        rt1RedrawBack();
    } else if (key == QStringLiteral("textread普通模式")) {
        v.backMode = 0;
        rt1RedrawBack();
    } else if (key == QStringLiteral("textread图像模式")) {
        // An empty box passes an empty text, which makes readTextInImageMode load the selected
        // entry instead.
        readTextInImageMode(m_box.text());
    } else if (key == QStringLiteral("textread书本模式")) {
        showTextBookMode();
    }
}

// ---- Saving -----------------------------------------------------------------------------------------------

bool TextPane::saveToEntry()
{
    ctreebook* b = m_library.book();
    const qint32 id = m_library.entryOnShow();
    // Only the entry whose own text is on show takes the pane's text: an annotation, an outline or a document
    // shown as its text would overwrite it.
    if (!b || id <= 0 || !m_library.window().textPaneShown() || !isTextKind(b->gsByid(id).toLower())) {
        msg(QStringLiteral("文本框中不是条目的文本内容，不能保存到库中。"));
        return false;
    }
    const QString title = b->BTByID(id);
    // The entry is stored as GB bytes, and readTextInImageMode decodes it with fromGB. The two
    // conversions have to change together.
    const bool ok = b->putNR(id, toGB(m_box.text()));
    msg(title + (ok ? QStringLiteral(" 内容被保存。") : QStringLiteral(" 内容保存失败。")));
    return ok;
}

void TextPane::saveToFile()
{
    ctreebook* b = m_library.book();
    const qint32 id = m_library.selectedId();
    if (!b || id <= 0)
        return;
    const QString gs = b->gsByid(id);
    const QString title = b->BTByID(id);
    const QString folder = files().getFilePathName(m_library.window().workPath());
    // The slash is added only when the folder lacks one: "/d" with title "a" and type "txt" gives
    // "/d/a.txt", and so does "/d/".
    const QString start = folder + (folder.endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/")) + title +
                          QLatin1Char('.') + gs;
    const QString file = Dialogs::saveFileName(QStringLiteral("选取文件名"), folder, QStringLiteral("*.") + gs, start);
    if (file.isEmpty())
        return;
    // The work path now holds a full file name, which is why the folder is taken from it through
    // getFilePathName above. It is remembered before the write and does not depend on its success.
    m_library.window().setWorkPath(file);
    if (m_box.saveAsFile(file))
        msg(QStringLiteral("现行内容已保存到文件 ") + file);
}

// ---- Backgrounds ------------------------------------------------------------------------------------------

QRect TextPane::textBoxPlace() const
{
    const QSize s = m_host.containerSize();
    const double W = s.width(), H = s.height();
    // The margins are fractions of the container: 7.5% left, 20% top, 5.4% right and 10% bottom. A
    // container of 1000 by 800 gives x 75, y 160, width 1000 - 75 - 54 = 871 and height 800 - 160
    // - 80 = 560.
    if (record().backMode == 1)
        return QRect(int(std::lround(0.075 * W)), int(std::lround(0.2 * H)),
                     int(std::lround(W - 0.075 * W - 0.054 * W)), int(std::lround(H - 0.2 * H - 0.1 * H)));
    return QRect(0, 0, s.width(), s.height());
}

namespace {
// The skin tiles show only when they are switched on and the skin library has the picture.
bool tilesShown()
{
    return record().useWallpaper != 0 && !getWallPaperData(record().wallpaperId).isEmpty();
}
}  // namespace

void TextPane::applyTransparency()
{
    const qint32 mode = record().backMode;
    // An opaque box would cover what is painted behind it. Modes 1, 6 and 7 have a picture there,
    // and the other modes have one only while the tiles show.
    m_box.setTransparent(mode == 1 || mode == 6 || mode == 7 || tilesShown());
}

void TextPane::rt1RedrawBack()
{
    ViewSettings& v = record();
    // The painter is null until the window has made it, so each use is guarded. The box is still
    // placed and refreshed without it.
    cCairoControl* cc = m_host.backPainter();
    const QSize s = m_host.containerSize();
    double W = s.width(), H = s.height();
    // Pictures are painted over the pane's colour, so a picture that does not cover it never shows what
    // was painted before.
    const auto plainBack = [&] {
        if (!cc)
            return;
        cc->setBackColor(textBackColor);
        // The tiles are switched off before painting, so the picture modes start from the colour
        // alone.
        cc->setBackShow(false);
        cc->showOnlyBackCC();
    };
    if (v.backMode == 1) {
        const QString folder = v.userBackFolder;
        // Tested before anything is painted, so a missing model leaves the old background, box
        // place and transparency standing. Only the first of the four pictures is checked.
        if (!QFileInfo::exists(folder + QStringLiteral("/1.jpg"))) {
            msg(QStringLiteral("文本阅读用户模式文件不存在！"));
            return;
        }
        plainBack();
        if (cc)
            cc->drawModelBack({folder + QStringLiteral("/1.jpg"), folder + QStringLiteral("/2.jpg"),
                               folder + QStringLiteral("/3.jpg"), folder + QStringLiteral("/4.jpg")},
                              1.0);
        m_box.setGeometry(textBoxPlace());
    } else if (v.backMode == 6 || v.backMode == 7) {
        plainBack();
        if (cc && cc->ready()) {
            // The last argument of the draw call tells what the bytes are: true in mode 6, where
            // they spell a file name, and false in mode 7, where they are the picture itself. A
            // result of 0 is logged, and the plain colour painted before remains.
            const QByteArray picture = v.backMode == 6 ? fileNameBytes(v.backFile) : getWallPaperData(v.wallpaperId);
            if (modGDIPlusResize::drawImageBytesDC(cc->backCC(), picture, 0, 0, W, H, v.backMode == 6) == 0)
                writeLog(m_host.windowName() + QStringLiteral("--rt1RedrawBack error: ") +
                         (v.backMode == 6 ? v.backFile : QStringLiteral("墙纸 ") + QString::number(v.wallpaperId)) +
                         QStringLiteral(" 不能显示"));
            cc->refresh();
        }
    } else {
        if (cc) {
            cc->setBackColor(textBackColor);
            // Set on each redraw, because the picture modes leave it off.
            cc->setBackShow(tilesShown());
            cc->showOnlyBackCC();
        }
        m_box.setGeometry(textBoxPlace());
    }
    // Transparency is settled before the repaints, and the container is refreshed ahead of the box
    // because a transparent box shows what lies behind it.
    applyTransparency();
    m_host.refreshContainer();
    if (m_box.isVisible())
        m_box.repaint();
}

// ---- Reading in other windows -----------------------------------------------------------------------------

void TextPane::readTextInImageMode(const QString& textIn)
{
    QString text = textIn;
    qint32 position = 0;
    const qint32 id = m_library.selectedId();
    ctreebook* b = m_library.book();
    if (!text.isEmpty()) {
        // The cursor position is taken from the box, so a text passed in is expected to be the
        // box's own. A text loaded from the entry starts at 0.
        position = m_box.selStart();
    } else if (b && id > 0) {
        if (isTextKind(b->gsByid(id).toLower())) {
            QByteArray content;
            // If the entry gives no content, the text stays empty and the method ends below
            // without a message.
            if (b->getNR(id, content) > 0)
                text = fromGB(content);
        } else {
            msg(QStringLiteral("本模式只能浏览文本格式内容。"));
        }
    }
    if (text.isEmpty())
        return;
    const QString title = id > 0 ? m_library.tree().nodeText(keyOfId(id)) : QString();
    // The callback runs when the other window closes, possibly after this method has returned. It
    // therefore captures a copy of the box pointer, and the box must outlive that window.
    TextBox* box = &m_box;
    const bool opened = m_host.openTextPicture(text, title, position, [box](qint32 pos) {
        box->setSelection(pos, 4);
    });
    // A host that does not override openTextPicture ends up here, since the default returns false.
    if (!opened)
        msg(CommandTable::failCommand(QStringLiteral("图像模式")));
}

void TextPane::showTextBookMode()
{
    // A hidden box is taken to mean that something other than text is on show.
    if (!m_box.isVisible()) {
        msg(QStringLiteral("只有文本格式能够适用这种阅读模式！"));
        return;
    }
    const QString key = m_library.selectedKey();
    const QString title = key.isEmpty() ? QString() : m_library.tree().nodeText(key);
    TextBox* box = &m_box;
    // Closing the book puts the cursor at the reached position with nothing selected, whereas the
    // image window selects 4 characters there.
    m_host.openTextBook(m_box.text(), title, m_box.selStart(), [box](qint32 pos) { box->setSelection(pos, 0); });
}

}  // namespace coffrel::workspace
