// Feeds arbitrary text to the parsers that read outside input: Chinese numerals, password text,
// find-and-replace definitions, chapter segmentation and size blocks of the line buffer, natural sort.
#include <QStringList>
#include <cstdint>

#include "common/TextCodec.h"
#include "common/cTextReplace.h"
#include "common/clsFilePathText.h"
#include "common/clsStrOP.h"
#include "common/mPrettySort.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString text = coffrel::fromGB(bytes);
    const QString utf8 = QString::fromUtf8(bytes);
    clsFilePathText fp;
    for (const QString& s : {text, utf8}) {
        fp.ChineseNumToNum2(s);
        fp.replaceChineseNUm(s);
        fp.ChineseNumToNum(s);
        fp.NumToChineseNum(s.left(20));
        fp.Decode(s);
        fp.convHtmString2unicode(s);
        qint32 p = qint32(size % 97);
        fp.getWordByPos(s, p);

        clsStrOP op;
        op.setSrcRep(s);
        op.replaceStrings(s);

        cTextReplace t;
        t.setBuff(s);
        t.setPosStr(s.left(1));
        int guard = 0;
        while (!t.EOTLine() && guard++ < 100000) {
            t.a_getNextBT();
            t.a_getNextSegment();
        }
        if (!t.EOTLine())
            __builtin_trap();  // segmentation must always reach the end
        t.resetCurrLine();
        qint32 nk = 1;
        guard = 0;
        while (!t.EOTLine() && guard++ < 100000)
            t.getNextLinesBySize(nk);
        if (!t.EOTLine())
            __builtin_trap();  // blocks must always move on
        t.justRows();

        QStringList names = s.split(QLatin1Char('\n'));
        mPrettySort::prettySort(names, 0, names.size() - 1);
    }
    const QString e = fp.Encode(text.left(64));
    if (fp.Decode(e) != coffrel::fromGB(coffrel::toGB(text.left(64))))
        __builtin_trap();
    return 0;
}
