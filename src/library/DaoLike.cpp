// Jet's LIKE: a pattern parsed into tokens and matched with star back-tracking, and the SQL function every
// connection is given, which keeps a parsed pattern while it stays the same.
#include "library/DaoParts.h"

#include <cstring>
#include <memory>

namespace coffrel::dao {

namespace {
struct Tok {
    enum Kind { Star, Any, Digit, Lit, Set } kind;
    QString set;  // for Set: expanded characters and ranges "a-z" kept as triples
    bool negate = false;
    QChar ch;
};

bool parsePattern(const QString& p, QList<Tok>& out)
{
    for (int i = 0; i < p.size(); ++i) {
        QChar c = p[i];
        Tok t{Tok::Lit, {}, false, c};
        if (c == QLatin1Char('*')) {
            if (!out.isEmpty() && out.last().kind == Tok::Star)
                continue;
            t.kind = Tok::Star;
        } else if (c == QLatin1Char('?')) {
            t.kind = Tok::Any;
        } else if (c == QLatin1Char('#')) {
            t.kind = Tok::Digit;
        } else if (c == QLatin1Char('[')) {
            int j = i + 1;
            t.kind = Tok::Set;
            if (j < p.size() && p[j] == QLatin1Char('!')) {
                t.negate = true;
                ++j;
            }
            int start = j;
            while (j < p.size() && (p[j] != QLatin1Char(']') || j == start))
                ++j;
            if (j >= p.size())
                return false;  // unclosed set
            t.set = p.mid(start, j - start).toCaseFolded();
            i = j;
        } else {
            t.ch = c.toCaseFolded();
        }
        out.append(t);
    }
    return true;
}

bool tokMatches(const Tok& t, QChar c)
{
    switch (t.kind) {
        case Tok::Any:
            return true;
        case Tok::Digit:
            return c >= QLatin1Char('0') && c <= QLatin1Char('9');
        case Tok::Lit:
            return t.ch == c;
        case Tok::Set: {
            bool in = false;
            const QString& s = t.set;
            for (int i = 0; i < s.size() && !in; ++i) {
                if (i + 2 < s.size() && s[i + 1] == QLatin1Char('-')) {
                    in = c >= s[i] && c <= s[i + 2];
                    i += 2;
                } else {
                    in = s[i] == c;
                }
            }
            return in != t.negate;
        }
        case Tok::Star:
            return false;
    }
    return false;
}

bool matchTokens(const QList<Tok>& toks, const QString& text)
{
    const QString s = text.toCaseFolded();
    // Every token but * takes exactly one character, so the classic star back-tracking is enough.
    int si = 0, ti = 0, starTok = -1, starPos = 0;
    while (si < s.size()) {
        if (ti < toks.size() && toks[ti].kind != Tok::Star && tokMatches(toks[ti], s[si])) {
            ++si;
            ++ti;
        } else if (ti < toks.size() && toks[ti].kind == Tok::Star) {
            starTok = ti++;
            starPos = si;
        } else if (starTok >= 0) {
            ti = starTok + 1;
            si = ++starPos;
        } else {
            return false;
        }
    }
    while (ti < toks.size() && toks[ti].kind == Tok::Star)
        ++ti;
    return ti == toks.size();
}
}  // namespace

bool jetLike(const QString& text, const QString& pattern)
{
    QList<Tok> toks;
    return parsePattern(pattern, toks) && matchTokens(toks, text);
}

namespace {
// Characters that no other character folds to and that fold to themselves: a run of them in a folded key
// stands byte for byte in any text that matches, so the raw UTF-8 can be searched for it before decoding.
bool foldsOnlyFromItself(char16_t c)
{
    if (c < 0x80)
        return !((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'));
    return (c >= 0x3000 && c <= 0x30FF) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF);
}

// A pattern parsed once per statement. A pattern of the form *text* (the searches' form) is answered by a
// substring test on the folded text, with two short cuts that give the same answer without decoding: the
// raw bytes must hold the key's longest run of self-folding characters, and a pure ASCII text folds by
// lower-casing its letters.
struct LikePlan {
    bool valid = false;
    QList<Tok> toks;
    bool any = false;       // "*": every text
    bool contains = false;  // "*text*"
    QString lit;            // folded, as the matcher compares it
    bool litAscii = true;
    QByteArray litBytes;  // lit as bytes when it is ASCII
    QByteArray anchor;    // UTF-8 bytes every matching text holds
};

LikePlan* makePlan(const QString& pattern)
{
    auto* p = new LikePlan;
    p->valid = parsePattern(pattern, p->toks);
    if (!p->valid)
        return p;
    const auto& t = p->toks;
    if (t.size() == 1 && t[0].kind == Tok::Star) {
        p->any = true;
        return p;
    }
    if (t.size() < 3 || t.first().kind != Tok::Star || t.last().kind != Tok::Star)
        return p;
    for (qsizetype i = 1; i + 1 < t.size(); ++i) {
        if (t[i].kind != Tok::Lit)
            return p;
        p->lit += t[i].ch;
    }
    p->contains = true;
    for (QChar c : std::as_const(p->lit))
        if (c.unicode() >= 0x80)
            p->litAscii = false;
    if (p->litAscii)
        p->litBytes = p->lit.toLatin1();
    qsizetype best = 0, bestLen = 0;
    for (qsizetype i = 0; i < p->lit.size();) {
        qsizetype j = i;
        while (j < p->lit.size() && foldsOnlyFromItself(p->lit[j].unicode()))
            ++j;
        if (j - i > bestLen) {
            best = i;
            bestLen = j - i;
        }
        i = j + 1;
    }
    p->anchor = p->lit.mid(best, bestLen).toUtf8();
    return p;
}

bool asciiFoldedContains(const char* s, int n, const QByteArray& lit)
{
    const int m = int(lit.size());
    const char* l = lit.constData();
    for (int i = 0; i + m <= n; ++i) {
        int k = 0;
        while (k < m) {
            char c = s[i + k];
            if (c >= 'A' && c <= 'Z')
                c = char(c - 'A' + 'a');
            if (c != l[k])
                break;
            ++k;
        }
        if (k == m)
            return true;
    }
    return false;
}

bool planMatches(const LikePlan& p, const char* s, int n)
{
    if (!p.valid)
        return false;
    if (p.any)
        return true;
    if (!p.contains)
        return matchTokens(p.toks, QString::fromUtf8(s, n));
    if (!p.anchor.isEmpty() && !memmem(s, size_t(n), p.anchor.constData(), size_t(p.anchor.size())))
        return false;
    bool ascii = true;
    for (int i = 0; i < n && ascii; ++i)
        ascii = static_cast<unsigned char>(s[i]) < 0x80;
    if (ascii)
        return p.litAscii && asciiFoldedContains(s, n, p.litBytes);
    return QString::fromUtf8(s, n).toCaseFolded().contains(p.lit);
}

}  // namespace

void jetLikeFn(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (argc < 2 || sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    // X LIKE Y calls like(Y, X): the pattern comes first. SQLite keeps the plan while the pattern is the same.
    auto* plan = static_cast<LikePlan*>(sqlite3_get_auxdata(ctx, 0));
    std::unique_ptr<LikePlan> fresh;
    if (!plan) {
        const char* p = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
        fresh.reset(makePlan(QString::fromUtf8(p, sqlite3_value_bytes(argv[0]))));
        plan = fresh.get();
    }
    const char* t = reinterpret_cast<const char*>(sqlite3_value_text(argv[1]));
    sqlite3_result_int(ctx, planMatches(*plan, t, sqlite3_value_bytes(argv[1])) ? 1 : 0);
    if (fresh)
        sqlite3_set_auxdata(ctx, 0, fresh.release(), [](void* d) { delete static_cast<LikePlan*>(d); });
}

}  // namespace coffrel::dao
