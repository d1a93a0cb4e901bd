// Find and replace in entries, folder lists for combo boxes, text extraction and merging, and the text
// encoding conversions of an entry's content.
#include <QFile>

#include "common/ClsGSType.h"
#include "common/Dialogs.h"
#include "common/TextCodec.h"
#include "common/clsFilePath.h"
#include "library/LibraryFields.h"
#include "library/Modcrc32.h"
#include "library/ctreebook_steps.h"

namespace F = coffrel::fields;
using namespace coffrel::library;

namespace {
// The formats whose content a find and replace reads as text.
bool isReplaceableText(const QString& gs)
{
    return !gs.isEmpty() &&
           (gs == QLatin1String("txt") || coffrel::fileKinds().isTxtLiked(gs) || coffrel::fileKinds().isHtmLiked(gs));
}
}  // namespace

// ---- Find and replace ----------------------------------------------------------------------------------

void ctreebook::setSrcRep(const QString& rstr)
{
    // The rule stays in the shared replacer until the next call, which is why the routines below
    // can pass an empty rstr to use it again.
    cStrReplace()->setSrcRep(rstr);
}

// Replaces in one entry by the rule in rstr, or by the rule set last when rstr is empty. True
// means that changed text was stored; false covers a locked entry, another format, a read failure
// and also a text in which nothing matched.
bool ctreebook::s_replaceStrNR(qint32 id, const QString& rstr)
{
    if (!m_tables.isOpen() || closed(id, QStringLiteral("s_replaceStrNR")))
        return false;
    if (!rstr.isEmpty())
        cStrReplace()->setSrcRep(rstr);
    // Only text formats are text.
    if (!isReplaceableText(m_tables.format(id)))
        return false;
    QByteArray content;
    if (!m_codec.readPlain(id, content))
        return false;
    const QString before = coffrel::fromGB(content);
    const QString after = cStrReplace()->replaceStrings(before);
    if (after == before)
        return false;  // nothing replaced, nothing stored
    return Steps(*this).storeContent(id, coffrel::toGB(after));
}

// Handles the entries directly in one folder by the rule already set. any tells whether a txt
// entry was found at all, the result whether one was changed. With three txt entries of which one
// changes, the tally gains 3 texts and 1 changed, and the result is true. tally may be null.
bool ctreebook::Steps::replaceFolderStep(qint32 pid, bool& any, ReplaceTally* tally)
{
    bool result = false;
    any = false;
    IdArray ids;
    const qint32 n = cb.getNRSubID(pid, ids);
    const IdArray own = ids;
    for (qint32 i = 1; i <= n; ++i) {
        const qint32 id = own[i];
        // Narrower than the single-entry replace: in a folder only the exact format "txt" is
        // handled, not the text-like and HTML-like formats.
        if (m_tables.format(id) != QLatin1String("txt"))
            continue;
        const QString title = m_tables.title(id);
        cb.raiseShowMsg(QStringLiteral("正在处理: ") + title + QStringLiteral(" ......"));
        const bool ok = cb.s_replaceStrNR(id, QString());
        cb.raiseShowMsg(QStringLiteral("处理 ") + title + (ok ? QStringLiteral(" 成功!") : QStringLiteral(" 失败!")));
        // The folder's result covers all its entries: true when any of them was changed.
        result = result || ok;
        any = true;
        if (tally) {
            ++tally->texts;
            tally->changed += ok ? 1 : 0;
        }
    }
    return result;
}

bool ctreebook::replaceStrLX(qint32 pid, const QString& rstr, ReplaceTally* tally)
{
    if (!m_tables.isOpen())
        return false;
    // The rule is set once here, and the steps below get an empty string, which tells
    // s_replaceStrNR to keep it.
    cStrReplace()->setSrcRep(rstr);
    // pid may also be an entry. That path needs no lock test here because s_replaceStrNR makes its
    // own.
    if (!m_tables.isFolder(pid)) {
        const bool ok = s_replaceStrNR(pid, QString());
        if (tally && isReplaceableText(m_tables.format(pid))) {
            ++tally->texts;
            tally->changed += ok ? 1 : 0;
        }
        raiseShowMsg(QStringLiteral("处理 ") + m_tables.title(pid) +
                     (ok ? QStringLiteral(" 成功!") : QStringLiteral(" 失败!")));
        return ok;
    }
    if (closed(pid, QStringLiteral("replaceStrLX")))
        return false;
    bool any = false;
    return Steps(*this).replaceFolderStep(pid, any, tally);
}

// Runs the folder step over pid and all folders below it, without recursion. The result is true
// when any entry in any of them was changed.
bool ctreebook::replaceStrLXsub(qint32 pid, const QString& rstr, ReplaceTally* tally)
{
    if (!m_tables.isOpen() || closed(pid, QStringLiteral("replaceStrLXsub")))
        return false;
    if (!m_tables.isFolder(pid))
        return replaceStrLX(pid, rstr, tally);
    cStrReplace()->setSrcRep(rstr);
    bool result = false;
    QList<qint32> stack{pid};
    QSet<qint32> seen;
    while (!stack.isEmpty()) {
        const qint32 f = stack.takeFirst();
        // A locked folder is dropped before its children are read, so the whole branch under it is
        // left out. seen stops a folder from being handled twice when parent ids form a loop.
        if (seen.contains(f) || m_passwords.isLocked(f))
            continue;
        seen.insert(f);
        bool any = false;
        if (Steps(*this).replaceFolderStep(f, any, tally))
            result = true;
        QList<qint32> folders;
        m_tables.children(f, &folders, nullptr);
        // Sub-folders go in front of the waiting ones, which gives a depth-first walk. If 1 holds
        // 2 and 3, and 2 holds 4, the order is 1, 2, 4, 3.
        stack = folders + stack;
    }
    return result;
}

// Lists the unlocked folders with their ids as item data, then a last item for all contents with
// the data 0. The returned count includes that item: three folders give 4.
qint32 ctreebook::lxToCombo2(coffrel::ComboItems& Combo1)
{
    if (!m_tables.isOpen())
        return 0;
    auto q = m_tables.db()->openQuery(QStringLiteral("SELECT id, bt FROM %1 WHERE path <> 0 AND pid >= 1")
                                          .arg(coffrel::dao::quotedName(m_tables.treeTab())));
    if (!q)
        return 0;
    QList<QPair<qint32, QString>> rows;
    while (q->next())
        rows.append({q->value(0).toInt(), q->value(1).toString().trimmed()});
    q.reset();
    qint32 n = 0;
    bool cleared = false;
    for (const auto& r : rows) {
        if (m_passwords.isLocked(r.first))
            continue;
        // Cleared only when the first usable folder turns up, so a failed query or a library with
        // nothing to list leaves the box as it was.
        if (!cleared) {
            Combo1.clear();
            cleared = true;
        }
        Combo1.setItemData(Combo1.addItem(r.second), r.first);
        ++n;
    }
    if (!n)
        return 0;
    Combo1.setItemData(Combo1.addItem(QStringLiteral("全部内容")), 0);
    Combo1.setText(Combo1.itemText(0));
    return n + 1;
}

// Unlike lxToCombo2, this empties the box before the lock test, so a locked folder leaves it
// empty. The items carry titles only, no ids.
qint32 ctreebook::lxToCombo(qint32 pid, coffrel::ComboItems& Combo1)
{
    if (!m_tables.isOpen())
        return 0;
    Combo1.clear();
    QList<qint32> all;
    if (closed(pid, QStringLiteral("lxToCombo")) || !m_tables.children(pid, nullptr, nullptr, &all))
        return 0;
    for (qint32 id : all)
        Combo1.addItem(m_tables.title(id));
    if (!all.isEmpty())
        Combo1.setText(Combo1.itemText(0));
    return qint32(all.size());
}

// ---- Text extraction and merging ----------------------------------------------------------------------

QString ctreebook::getTextNR(qint32 id)
{
    if (closed(id, QStringLiteral("getTextNR")) || m_tables.format(id) != QLatin1String("txt"))
        return {};
    QByteArray b;
    if (!Steps(*this).readEntryBytes(id, b))
        return {};
    return coffrel::fromGB(b);
}

// Turns a stored page into plain text. loadHtmToTxt reads from a file, so the content goes through
// a temporary one that is removed after the reading. An empty string stands for a locked entry,
// another format or a failed step.
QString ctreebook::getHtmNR(qint32 id)
{
    if (closed(id, QStringLiteral("getHtmNR")))
        return {};
    const QString gs = m_tables.format(id);
    if (gs != QLatin1String("html") && gs != QLatin1String("htm") && gs != QLatin1String("shtml"))
        return {};
    QByteArray b;
    if (!m_codec.readPlain(id, b))
        return {};
    const QString file = fp()->tmpFileName(gs);
    if (file.isEmpty() || fp()->saveBinFile(file, b) <= 0)
        return {};
    // The page becomes text through QTextDocument: no scripts run and nothing is fetched.
    const QString text = fp()->loadHtmToTxt(file);
    QFile::remove(file);
    return text;
}

// Replaces a page by its text and changes its format to txt. Unlike getHtmNR it does not accept
// shtml.
bool ctreebook::HtmToTxt(qint32 id)
{
    if (closed(id, QStringLiteral("HtmToTxt")))
        return false;
    const QString gs = m_tables.format(id);
    if (gs != QLatin1String("html") && gs != QLatin1String("htm"))
        return false;
    const QString text = getHtmNR(id);
    // A page that gives no text is refused, otherwise its content would be overwritten with
    // nothing.
    if (text.trimmed().isEmpty())
        return false;
    // The text and the new format are stored together or not at all.
    coffrel::dao::Transaction t(m_tables.db());
    // seekNr has to come after the store and before the format is set, because setCurrentField
    // writes to the row the cursor stands on. Any failure returns before the commit.
    if (!t.ok() || !Steps(*this).storeContent(id, coffrel::toGB(text)) || !m_tables.seekNr(id))
        return false;
    return setCurrentField(m_tables.nr(), F::gs, QStringLiteral("txt")) && t.commit();
}

// Joins the first n entries of ids into one txt entry named newbt in folder newpid, and returns
// its id, or 0 when nothing was merged. If n is larger than the list, the list's length counts.
// The locks, the title clash and the user's consent are settled before any source is read.
qint32 ctreebook::combineNR(const QList<qint32>& ids, qint32 n, qint32 newpid, const QString& newbt, bool btasMark,
                            bool delSrc)
{
    if (!m_tables.isOpen() || n <= 0 || !m_tables.isFolder(newpid) || closed(newpid, QStringLiteral("combineNR")))
        return 0;
    // Every source must be readable: nothing of a locked folder is merged, and a gap would be silent.
    for (qint32 i = 0; i < qMin<qint32>(n, qint32(ids.size())); ++i)
        if (closed(ids[i], QStringLiteral("combineNR")))
            return 0;
    // A sub-folder of that title is never turned into an entry.
    if (pathExist(newpid, newbt)) {
        return fail(QStringLiteral("已有同名目录: "), newbt);
    }
    // Only a txt entry with exactly this title counts as existing; one of the same title in
    // another format raises no question.
    qint32 existing = 0;
    {
        QList<qint32> entries;
        m_tables.children(newpid, nullptr, &entries);
        for (qint32 e : entries)
            if (m_tables.title(e) == newbt && m_tables.format(e) == QLatin1String("txt")) {
                existing = e;
                break;
            }
    }
    if (existing && !coffrel::Dialogs::askYesNo(QStringLiteral("资料已经存在，要覆盖吗？"), QStringLiteral("提示")))
        return 0;
    // All texts are gathered before anything is stored, so an existing target that is also a
    // source still contributes its old text.
    QString all;
    const qint32 count = qMin<qint32>(n, qint32(ids.size()));
    for (qint32 i = 0; i < count; ++i) {
        const qint32 id = ids[i];
        const QString title = m_tables.title(id);
        raiseShowMsg(QStringLiteral("正在处理 ") + title + QStringLiteral(" ......"));
        const QString gs = m_tables.format(id);
        const QString text = (gs == QLatin1String("html") || gs == QLatin1String("htm") || gs == QLatin1String("shtml"))
                                 ? getHtmNR(id)
                                 : getTextNR(id);
        // The heading carries the position counted from 1: the second source, titled A, starts
        // with "~~~《  2  》A" and an empty line.
        if (btasMark)
            all += QStringLiteral("~~~《  ") + QString::number(i + 1) + QStringLiteral("  》") + title +
                   QStringLiteral("\r\n\r\n");
        all += text + QStringLiteral("\r\n\r\n");
    }
    // Stored as any imported text is: the "txt" entry of that title overwritten or a new one made, compressed
    // when the per-format flags say so.
    QByteArray bytes = coffrel::toGB(all);
    // The length in GB bytes, not in characters, so it must be taken after the conversion.
    qint32 size = qint32(bytes.size());
    const qint32 result = insertOrUpdateBin(newpid, newbt, bytes, size, QStringLiteral("txt"), 0x20);
    raiseShowMsg(QString::number(n) + QStringLiteral("项资料被合并到 ") + newbt + QStringLiteral(" 完成。"));
    // Sources are deleted only once the merged entry has an id, so a failed store costs no data.
    if (delSrc && result) {
        for (qint32 i = 0; i < count; ++i) {
            const qint32 id = ids[i];
            if (id == result || m_tables.isFolder(id))
                continue;  // the merged entry itself stays
            deleteNRRecWithBT(id);
        }
    }
    return result;
}

// Removes line breaks, spaces and full-width spaces (U+3000) from the start of the text. The
// indent of the first real line goes too: "\r\n  Ab" is cut at 4 and becomes "Ab". A tab ends the
// scan.
bool ctreebook::deletePreNullLine(qint32 id)
{
    if (closed(id, QStringLiteral("deletePreNullLine")))
        return false;
    QByteArray b;
    if (!m_codec.readPlain(id, b))
        return false;
    const QString text = coffrel::fromGB(b);
    qsizetype i = 0;
    while (i < text.size() && (text[i] == QLatin1Char('\n') || text[i] == QLatin1Char('\r') ||
                               text[i] == QLatin1Char(' ') || text[i] == QChar(0x3000)))
        ++i;
    if (i >= text.size())
        return false;  // nothing but blanks: nothing to store, the content stays
    if (i == 0)
        return true;  // already without leading blanks: storing it again would write the same bytes
    return Steps(*this).storeContent(id, coffrel::toGB(text.mid(i)));
}

namespace {
// 1 UTF-16 (byte-order mark), 2 UTF-8, 0 otherwise.
int textEncoding(const QByteArray& b)
{
    clsFilePath* fp = coffrel::filePath();
    if (fp->binIsUnicode(b))
        return 1;
    return fp->binIsUTF8(b) ? 2 : 0;
}

// Shortens b to the converted length. On failure b must not be stored, which the callers ensure by
// chaining the steps with &&.
bool convertToAnsi(QByteArray& b, int enc)
{
    clsFilePath* fp = coffrel::filePath();
    const qint64 n = enc == 1 ? fp->unicode2ANSI(b) : fp->UTF82ANSI(b);
    if (n <= 0)
        return false;
    b.truncate(n);
    return true;
}
}  // namespace

// Text that is not in the encoding asked for is left as it is: converting code page 936 text "from UTF-16" or
// "from UTF-8" would garble it.
bool ctreebook::uncode2ansi2(qint32 id)
{
    if (closed(id, QStringLiteral("uncode2ansi2")))
        return false;
    QByteArray b;
    // The order matters: the encoding is tested on the bytes as read, and the store is reached
    // only when the conversion gave a result.
    return m_codec.readPlain(id, b) && textEncoding(b) == 1 && convertToAnsi(b, 1) && Steps(*this).storeContent(id, b);
}

bool ctreebook::utf82ansi2(qint32 id)
{
    if (closed(id, QStringLiteral("utf82ansi2")))
        return false;
    QByteArray b;
    return m_codec.readPlain(id, b) && textEncoding(b) == 2 && convertToAnsi(b, 2) && Steps(*this).storeContent(id, b);
}

// Accepts either encoding and converts from the one found. Content recognised as neither gives
// false and stays as it is.
bool ctreebook::uncode2ansi(qint32 id)
{
    if (closed(id, QStringLiteral("uncode2ansi")))
        return false;
    QByteArray b;
    if (!m_codec.readPlain(id, b))
        return false;
    const int enc = textEncoding(b);
    return enc != 0 && convertToAnsi(b, enc) && Steps(*this).storeContent(id, b);
}
