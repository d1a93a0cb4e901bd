#pragma once
// Cutting large text files into numbered pieces of about a chosen size, always at a line end, with UTF-16 and
// UTF-8 turned into the local code page (GB18030) on the way. A piece is "<title>_001.<ext>" and so on, in the
// file's folder or in a sub-folder named after its title.
//
// A file is read as a stream: its encoding is told first (UTF-16 by its mark or, without one, by its zero bytes
// and line ends; UTF-8 when the whole file is), then its text is converted, cut and written a chunk at a time,
// so the memory held is about one piece (at most maxPieceK) however large the file. UTF-16 is cut at whole
// characters only. A file that gives no text (empty, or nothing before its first zero byte) says so.
//
// A folder run lists every file it will split before it writes anything, so the pieces it makes (also those in
// the sub-folders it creates) are never split again in the same run. A file that cannot be read, or that gave
// no piece, is left where it is: only a file whose every piece was written goes to the trash afterwards.
#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace coffrel::batch {

// The pieces of the bytes: each at most limit bytes, cut before the last CR or LF of its window (that byte
// dropped), the last piece from the start to the end.
QList<QByteArray> cutPieces(const QByteArray& bytes, qint64 limit);

// Where a streamed cut puts its pieces: begin a piece, its bytes in order, its end (ok false: drop it). A false
// answer stops the cut.
struct PieceSink {
    std::function<bool()> begin;
    std::function<bool(QByteArrayView)> write;
    std::function<bool(bool ok)> end;
};
// The pieces cutPieces gives, from bytes that come in chunks (next answers false at their end), holding at most
// limit bytes and one chunk: the last piece goes on to the sink as it comes. False when the sink stopped it.
bool cutStream(const std::function<bool(QByteArray&)>& next, qint64 limit, const PieceSink& sink);

// The largest piece size; a larger one is brought to it, with a word in the status.
inline constexpr qint32 maxPieceK = 65536;
// "<folder>/<title>_<nnn>.<ext>", at least three digits.
QString pieceName(const QString& folder, const QString& title, qint32 number, const QString& ext);

struct SplitSettings {
    qint32 thresholdK = 500;  // files larger than this are split in a folder run (below 50: 50)
    qint32 pieceK = 100;      // below 50: 500
    bool withSubs = true;
    bool ownFolders = true;   // each file's pieces in a sub-folder named after its title
    bool deleteAfter = false;
};

class TextSplitter {
public:
    explicit TextSplitter(const SplitSettings& s) : m_settings(s) {}
    // Status texts, as the window shows them.
    std::function<void(const QString&)> status;
    // Asked before each piece and after each file; false stops the run (the pieces written stay, the file too).
    std::function<bool()> keepGoing;

    // The pieces written for one file, empty when it gave none.
    QStringList splitTextFile(const QString& path);
    // Every "*.txt" file of the folder (and with subs of its sub-folders) above the threshold, listed first.
    QStringList filesToSplit(const QString& folder) const;
    // Splits them; the number of files split.
    qint32 splitFolder(const QString& folder);
    // What kept files from being split or split whole since the splitter was made, one line each.
    const QStringList& problems() const { return m_problems; }

private:
    void problem(const QString& text);
    void say(const QString& s) const
    {
        if (status)
            status(s);
    }
    SplitSettings m_settings;
    QStringList m_problems;
};

}  // namespace coffrel::batch
