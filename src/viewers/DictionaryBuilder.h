#pragma once
// Makes the dictionary file "中英字词库.mdb" from free data: the Unicode Han database (Unihan text files:
// readings, definitions, strokes, radicals, variants) for the characters, and word lists in the CC-CEDICT line
// format ("傳統 传统 [chuan2 tong3] /tradition/") for words and idioms, when there are any. English words are
// indexed from the English definitions of both. The file is a library-format database with the four tables
// "ci", "成语", "hz" and "english", each with its index "primaryKey" on the word.
#include <QString>
#include <QStringList>

namespace coffrel::dictionary {

struct BuildInput {
    QStringList unihanFiles;   // Unihan_*.txt (plain text)
    QString radicalsFile;      // CJKRadicals.txt, to name a character's radical; may be empty
    QStringList wordFiles;     // CC-CEDICT-format word lists; may be empty
};

struct BuildResult {
    bool ok = false;
    QString error;
    int characters = 0, words = 0, idioms = 0, english = 0;
};

// Writes a new file (an existing one is replaced only after the new one is whole).
BuildResult buildDictionary(const BuildInput& in, const QString& outFile);

// Tone-numbered pinyin ("zhong1 wen2") with tone marks ("zhōng wén").
QString markTones(const QString& numbered);

}  // namespace coffrel::dictionary
