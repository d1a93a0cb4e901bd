// The bulk helpers of the whole-library searches: ranges on the thread pool that cover every place exactly
// once (started and finished at once, or started, overlapped with other work and finished later), blocks large
// enough to be mapped on their own; and the pinyin initials written in place, which must equal the initials of
// the whole text.
#include <gtest/gtest.h>

#include <QString>
#include <atomic>
#include <memory>
#include <numeric>
#include <vector>

#include "library/BulkMemory.h"
#include "library/PinyinCode.h"

using namespace coffrel::library;

TEST(LibraryBulk, RangesCoverEveryPlaceExactlyOnce)
{
    const size_t sizes[] = {0, 1, 7, 1000, 4097, 100003};
    const size_t mins[] = {1, 64, 1024};
    for (size_t n : sizes)
        for (size_t minPer : mins)
            for (int form = 0; form < 3; ++form) {
                auto seen = std::make_unique<std::atomic<int>[]>(n + 1);
                auto part = [&](size_t b, size_t e) {
                    EXPECT_LE(b, e);
                    EXPECT_LE(e, n);
                    for (size_t i = b; i < e; ++i)
                        seen[i].fetch_add(1);
                };
                if (form == 0) {
                    forRanges(n, minPer, part);
                } else {
                    RangeRun run(n, minPer, part);
                    run.start();
                    if (form == 1)
                        run.finish();
                    // form 2: the destructor finishes it
                }
                size_t wrong = 0;
                for (size_t i = 0; i < n; ++i)
                    wrong += seen[i].load() != 1;
                EXPECT_EQ(wrong, 0u) << "n " << n << " minPer " << minPer << " form " << form;
            }
}

TEST(LibraryBulk, LargeBlocksHoldTheirBytes)
{
    BulkVector<qint32> v;
    for (qint32 i = 0; i < 3000000; ++i)  // grows through mapped blocks of several sizes
        v.push_back(i * 3);
    EXPECT_EQ(v.size(), 3000000u);
    EXPECT_EQ(v[2999999], 2999999 * 3);
    EXPECT_EQ(std::accumulate(v.begin(), v.end(), qint64(0)), qint64(3) * 2999999 * 3000000 / 2);
    BulkVector<char> small(100, 'x');  // from the heap
    EXPECT_EQ(small[99], 'x');

}

TEST(LibraryPinyin, InitialsWrittenInPlaceEqualThoseOfTheWholeText)
{
    // Every unit of the basic plane, a block at a time; a block holding a letter whose lower case is longer
    // (U+0130) is refused, as the whole text's initials are longer than it.
    std::vector<char16_t> out(256);
    int refused = 0;
    for (int from = 0; from < 0x10000; from += 256) {
        QString block;
        for (int u = from; u < from + 256; ++u)
            if (!QChar::isSurrogate(char32_t(u)))
                block += QChar(char16_t(u));
        const QString whole = getPYCode(block);
        const bool ok = writePYCode(block, out.data());
        if (whole.size() != block.size()) {
            EXPECT_FALSE(ok) << from;
            ++refused;
            continue;
        }
        ASSERT_TRUE(ok) << from;
        EXPECT_EQ(QString(reinterpret_cast<const QChar*>(out.data()), block.size()), whole) << from;
    }
    EXPECT_GE(refused, 1);
    const char* texts[] = {"中文 ZW 笔记", "😀x中", "𐐀Ab文", "", "İ中"};
    for (const char* t : texts) {
        const QString text = QString::fromUtf8(t);
        const QString whole = getPYCode(text);
        std::vector<char16_t> o(size_t(text.size()) + 1);
        const bool ok = writePYCode(text, o.data());
        EXPECT_EQ(ok, whole.size() == text.size()) << t;
        if (ok) {
            EXPECT_EQ(QString(reinterpret_cast<const QChar*>(o.data()), text.size()), whole) << t;
        }
    }
}

TEST(LibraryPinyin, InitialsHoldAKeyAsTheWholeTextsInitialsDo)
{
    // Matches at either end, a near match just before the end, keys as long as the text and longer, the empty
    // key, and units the initials are not one unit for (a surrogate pair, a letter whose lower case is longer,
    // U+FFFF) before, inside and after a match.
    const char* texts[] = {"中文笔记", "记中文", "中中文",     "中",    "",           "Zw中文",     "😀中文",
                           "中文😀",    "中😀文",  "İ中文",      "中文İ", "\uFFFF中文", "中\uFFFF文", "zzw",
                           "中z文w",   "ZWzw",   "笔记中文件", "𐐀中文", "ab"};
    const char* keys[] = {"zw", "z", "w", "zwb", "wz", "zzw", "", "bj", "zwbjx", "😀", "i", "zwj"};
    for (const char* t : texts) {
        const QString text = QString::fromUtf8(t);
        for (const char* k : keys) {
            const QString key = QString::fromUtf8(k);
            EXPECT_EQ(containsPYCode(text, key), getPYCode(text).contains(key)) << t << " " << k;
        }
    }
    // Every unit of the basic plane after a match and before one.
    for (int u = 0; u < 0x10000; ++u) {
        if (QChar::isSurrogate(char32_t(u)))
            continue;
        const QString c = QChar(char16_t(u));
        for (const QString& text : {QStringLiteral("中文") + c, c + QStringLiteral("中文"), c})
            ASSERT_EQ(containsPYCode(text, QStringLiteral("zw")), getPYCode(text).contains(QStringLiteral("zw"))) << u;
        ASSERT_EQ(containsPYCode(c, getPYCode(c)), true) << u;
    }
}
