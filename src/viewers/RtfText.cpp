/*
 * Extracts plain text from RTF in one pass over the bytes. Plain characters and hexadecimal
 * escapes collect in pending until flush decodes them with the current codec; Unicode escapes and
 * named symbols go straight to the result after a flush, which keeps the order. A stack of group
 * states tells whether the current group is skipped and how many fallback characters follow a
 * Unicode escape.
 */
#include "viewers/RtfText.h"

#include <QSet>
#include <QStringDecoder>
#include <vector>

namespace coffrel {

namespace {
// Copied at "{" and dropped at "}", so nested groups inherit both values and changes end with
// their group.
struct GroupState {
    bool skip = false;
    int ucSkip = 1;
};

const QSet<QByteArray>& skippedDestinations()
{
    static const QSet<QByteArray> s = {
        "fonttbl",      "colortbl",          "stylesheet", "info",      "pict",     "object",    "header",
        "headerl",      "headerr",           "headerf",    "footer",    "footerl",  "footerr",   "footerf",
        "listtable",    "listoverridetable", "rsidtbl",    "generator", "xmlnstbl", "themedata", "colorschememapping",
        "latentstyles", "datastore",         "fldinst",    "filetbl",   "revtbl",   "pgdsctbl",  "mmathPr",
        "nonshppict",   "bkmkstart",         "bkmkend"};
    return s;
}

// Unlisted pages become a "windows-" name, such as 1251 to "windows-1251"; flush copes with names
// the decoder does not know.
QByteArray codecForPage(int page)
{
    switch (page) {
        case 936:
        case 54936:
            return "GB18030";
        case 950:
            return "Big5";
        case 65001:
            return "UTF-8";
        case 0:
            return "windows-1252";
        default:
            return "windows-" + QByteArray::number(page);
    }
}
}  // namespace

bool looksLikeRtf(const QByteArray& bytes)
{
    return bytes.startsWith("{\\rtf");
}

QString rtfToText(const QByteArray& rtf)
{
    QString out;
    QByteArray pending;  // bytes in the document's code page, decoded together
    QByteArray codec = "windows-1252";
    // One character may be spread over several escapes, so bytes are decoded together: \'d6\'d0 in
    // page 936 is "中", while each byte alone is nothing.
    auto flush = [&] {
        if (pending.isEmpty())
            return;
        QStringDecoder dec(codec.constData());
        if (!dec.isValid())
            dec = QStringDecoder("GB18030");
        out += dec.decode(pending);
        pending.clear();
    };
    std::vector<GroupState> stack{GroupState{}};
    int toSkip = 0;  // characters still to drop after a Unicode escape
    bool starNext = false;
    const qsizetype n = rtf.size();
    auto emitByte = [&](char c) {
        if (stack.back().skip)
            return;
        if (toSkip > 0) {
            --toSkip;
            return;
        }
        pending.append(c);
    };
    auto emitText = [&](const QString& s) {
        if (stack.back().skip)
            return;
        flush();
        out += s;
    };
    for (qsizetype i = 0; i < n; ++i) {
        const char c = rtf[i];
        if (c == '{') {
            stack.push_back(stack.back());
            starNext = false;
            continue;
        }
        if (c == '}') {
            // The bottom state stays even with surplus closing braces, so stack.back() remains
            // valid.
            if (stack.size() > 1)
                stack.pop_back();
            // Fallback characters do not reach past the end of their group.
            toSkip = 0;
            continue;
        }
        // Bare line breaks only wrap the source; paragraphs come from control words or an escaped
        // line break.
        if (c == '\r' || c == '\n')
            continue;
        if (c != '\\') {
            emitByte(c);
            continue;
        }
        if (++i >= n)
            break;
        const char d = rtf[i];
        if (d == '\\' || d == '{' || d == '}') {
            emitByte(d);
            continue;
        }
        if (d == '\'') {
            if (i + 2 < n) {
                bool ok = false;
                const int v = rtf.mid(i + 1, 2).toInt(&ok, 16);
                if (ok)
                    emitByte(char(v));
                // Both digits are consumed even when they are not hexadecimal, so they do not turn
                // up as text.
                i += 2;
            }
            continue;
        }
        if (d == '*') {
            starNext = true;
            continue;
        }
        if (d == '~') {
            emitText(QString(QChar(0xA0)));
            continue;
        }
        if (d == '_') {
            emitText(QStringLiteral("-"));
            continue;
        }
        if (d == '\r' || d == '\n') {
            emitText(QStringLiteral("\n"));
            continue;
        }
        if (!((d >= 'a' && d <= 'z') || (d >= 'A' && d <= 'Z')))
            continue;  // other control symbols carry no text
        qsizetype j = i;
        while (j < n && ((rtf[j] >= 'a' && rtf[j] <= 'z') || (rtf[j] >= 'A' && rtf[j] <= 'Z')))
            ++j;
        const QByteArray word = rtf.mid(i, j - i);
        bool hasParam = false;
        int param = 0;
        qsizetype k = j;
        if (k < n && (rtf[k] == '-' || (rtf[k] >= '0' && rtf[k] <= '9'))) {
            ++k;
            while (k < n && rtf[k] >= '0' && rtf[k] <= '9')
                ++k;
            // A lone "-" or a number too large for int leaves hasParam false, and words that need
            // a value are then ignored.
            param = rtf.mid(j, k - j).toInt(&hasParam);
        }
        // One space after a control word is its delimiter, not text; a second one would be kept.
        if (k < n && rtf[k] == ' ')
            ++k;
        // The loop's ++i then lands on k, the first byte after the word.
        i = k - 1;
        // The rest of the group is dropped from here on. After \* this holds for whichever word
        // comes next, listed or not.
        if (starNext || skippedDestinations().contains(word)) {
            stack.back().skip = true;
            starNext = false;
            continue;
        }
        if (word == "ansicpg" && hasParam) {
            // Bytes collected so far belong to the old code page and must be decoded before the
            // switch.
            flush();
            codec = codecForPage(param);
        } else if (word == "uc" && hasParam) {
            stack.back().ucSkip = std::max(0, param);
        } else if (word == "u" && hasParam) {
            // The value is a signed 16-bit number: 20013 is "中", and -244 becomes 65292, "，".
            // Surrogate pairs arrive as two escapes and join up in out.
            emitText(QString(QChar(char16_t(param < 0 ? param + 65536 : param))));
            toSkip = stack.back().ucSkip;
        } else if (word == "par" || word == "line" || word == "sect" || word == "page") {
            emitText(QStringLiteral("\n"));
        } else if (word == "tab") {
            emitText(QStringLiteral("\t"));
        } else if (word == "emdash") {
            emitText(QString(QChar(0x2014)));
        } else if (word == "endash") {
            emitText(QString(QChar(0x2013)));
        } else if (word == "bullet") {
            emitText(QString(QChar(0x2022)));
        } else if (word == "lquote" || word == "rquote") {
            emitText(QString(QChar(word == "lquote" ? 0x2018 : 0x2019)));
        } else if (word == "ldblquote" || word == "rdblquote") {
            emitText(QString(QChar(word == "ldblquote" ? 0x201C : 0x201D)));
        }
    }
    // Text at the very end has no later symbol to flush it.
    flush();
    return out;
}

}  // namespace coffrel
