#pragma once
// Small path pieces the list and text helpers need, read the way the file utility reads paths: "/" separates
// the parts, "\" is a character of a name. Kept private to those helpers.
#include <QString>

namespace coffrel::pathbits {

// Doubled "/" become one, trailing "/" are removed (a bare "/" stays).
QString justPath(const QString& p);
// The part after the last "/".
QString fileName(const QString& p);
// The folder part up to and including the last "/"; empty when there is none.
QString folderOf(const QString& p);
// The file name without its extension: it ends before the last "." among the path's last five
// characters; other dots become "_"; leading blanks dropped. With killNum a leading numeric part ending in
// "_" is dropped too.
QString fileTitle(const QString& p, bool killNum);
// The lower-case extension: the text after the last "." when no "/" follows it; empty otherwise.
QString extension(const QString& p);
bool fileExists(const QString& p);
bool folderExists(const QString& p);

}  // namespace coffrel::pathbits
