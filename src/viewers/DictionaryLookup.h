#pragma once
// Mod解释: the Chinese-English dictionary behind the readers' annotations. One dictionary file
// ("中英字词库.mdb", a library-format database made by the program's own dictionary tool) is opened read-only for
// the whole run; a word is routed by its shape to one of the four tables ("ci" words, "成语" idioms, "hz"
// characters, "english" words) and the record found becomes one line of explanation. Words reach the database
// only as bound seek keys.
//
// Without a dictionary file every lookup answers the empty text, and dictionaryMissingText() is what the
// readers show instead of an explanation.
#include <QPoint>
#include <QSize>
#include <QString>

namespace Mod解释 {

inline const QString dictionaryFileName = QStringLiteral("中英字词库.mdb");

// Opens the file in the folder (empty: the program folder's "data"), else in the program folder itself. No
// result: a missing file leaves the dictionary closed, a missing table leaves that table's lookups empty.
void openDictionary(const QString& folder = QString());
void closeDictionary();
// Opens the dictionary in its default place when nothing has opened it yet in this run (the readers call it
// before their first lookup).
void openOnce();
bool isDictionaryOpen();
bool hasEnglishTable();
bool hasCharacterTable();
bool hasIdiomTable();
bool hasWordTable();
// The file the dictionary was opened from (empty while closed).
QString dictionaryFile();
// What a reader shows for a lookup while no dictionary is open.
QString dictionaryMissingText();

// The explanation of a word (trimmed): "" while closed, for an empty word, a word of more than 30 code-page-936
// bytes and a single character not found; "无解释！" for any other word found nowhere.
QString explainWord(const QString& word);
// The same for a word as a reader picks it (selection or the word at the caret): not trimmed before the
// length tests.
QString explainPicked(const QString& word);
// The word at the caret: one Chinese character, or the run of letters around the caret; "" at a break.
QString wordAtCaret(const QString& text, int caretPos);
bool isWordBreak(QChar c);
bool isAsciiText(const QString& text);

QString lookupEnglish(const QString& word);
QString lookupIdiom(const QString& word);
QString lookupWord(const QString& word);
QString lookupCharacter(const QString& word);
QString trimEntryText(const QString& text);
QString stripControlChars(const QString& text);

// Where the detailed annotation's frame goes for a mouse point (pixels in the text control) whose container
// stands at `containerTopLeft` in a parent window `parentInnerWidth` wide.
QPoint framePosition(QPoint mouse, QPoint containerTopLeft, QSize frame, int parentInnerWidth);

}  // namespace Mod解释
