#pragma once
// The file utility object: path splitting, folder listings, file reading and writing with encoding
// detection, temporary files and the basic file and folder operations. One global instance lives from
// start-up to shut-down (coffrel::filePath(), which answers an object of the process's own outside that span);
// library objects and some windows make private ones.
//
// Paths use "/", and every path is taken as it stands: "\", "*", "?" and line breaks are characters of a Linux
// name, so a name from a folder listing reaches the disk exactly as the listing gave it. A path the old system
// wrote into a library's records, a layout or the settings goes through coffrel::storedPath (common/StoredPath.h)
// first. Lists are filled from index 1: index 0 of a filled list is an empty placeholder and the count is
// returned beside it.
// Every operation traps its own errors and reports failure through its result; none shows a message, except
// delFile's question before a delete that cannot go to the trash. A name is one file's name, never a pattern.
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>

#include "common/Fail.h"
#include "common/clsFilePathLists.h"
#include "common/clsFilePathShell.h"
#include "common/clsFilePathText.h"

// The per-run private temporary folder (mode 0700) with a trailing "/", set by createTmpFilePath. Other
// code adds its own sub-folder names to it.
extern QString tmpFolder;

// File attribute bits synthesised from the file system (the only ones the program ever sees).
namespace coffrel::attr {
constexpr int ReadOnly = 0x01;   // no write permission for us
constexpr int Hidden = 0x02;     // name begins with "."
constexpr int Directory = 0x10;  // a folder
constexpr int Archive = 0x20;    // a regular file
}  // namespace coffrel::attr

// The operation families of the list/combo/dialog helpers, of the text, number and password-text helpers
// and of the shell operations are mixed in, so every caller reaches them through the one object.
class clsFilePath : public QObject,
                    public clsFilePathLists,
                    public clsFilePathText,
                    public clsFilePathShell,
                    public coffrel::FailReporter {
    Q_OBJECT
public:
    explicit clsFilePath(QObject* parent = nullptr);
    ~clsFilePath() override;

    // ---- Temporary files in the system's temporary folder --------------------------------------------
    // A new empty file with a unique name ("vorn" when Prefix is empty); with gs the name followed by
    // "." and gs is returned (that name is not created). Empty on failure.
    QString GetTmpFile(const QString& gs = QString(), const QString& Prefix = QString());
    // The system's temporary folder without a trailing "/".
    QString getTmpPath();
    // A new empty file with a unique name beginning with TmpFilePrefix; empty on failure.
    QString GetTempName(const QString& TmpFilePrefix);

    // ---- Numbered backups, binary and text files ------------------------------------------------------
    // Copies the file to "<folder>/<title>NN.bak" with the first free NN (01, 02, ...); the backup's path.
    QString backupFile(const QString& FName);
    // The file as little-endian 32-bit words (b gets one word more, the missing bytes 0); whole words.
    qint64 loadBinFileLong(const QString& FName, QVector<qint32>& b);
    // At most l bytes from the 1-based position spos (below 1 reads from 1); the count read into b.
    qint64 loadBinFileSegment(const QString& FName, QByteArray& b, qint64 spos, qint64 l);
    // Fills the first nn bytes of b (all of them when nn is 0) with random values 0..255.
    void rndBinData(QByteArray& b, qint64 nn = 0);
    // Writes nr at the 1-based position spos, extending the file as needed, never truncating it. 1 or 0.
    int saveBinFileSegment(const QString& FName, const QByteArray& nr, qint64 spos);
    // The whole file into b; its length (0 on failure or for an empty file).
    qint64 loadBinFile(const QString& FName, QByteArray& b);
    // Replaces the file with nr (written beside it, then renamed over it; the old file survives a
    // failure). An empty nr fails without touching the disk. 1 or 0.
    int saveBinFile(const QString& FName, const QByteArray& nr);
    // The rendered text of an HTML file's body.
    QString loadHtmToTxt(const QString& FName);
    // The file's text: UTF-16 (either byte order, with its byte-order mark) and valid UTF-8 are
    // recognised from the start of the file; anything else is read in the local code page.
    QString loadTxtFileWithConv(const QString& FName);
    // The file's text in the local code page, no detection.
    QString loadTxtFile(const QString& FName);
    // The non-blank lines, trimmed, at s[1..count]; a line ends at CR, CR LF or LF. Returns the count.
    qint32 loadTxtListFile(const QString& FName, QStringList& s);
    // Writes s[1..ns], each followed by CR LF, in the local code page (write then rename). 1 or 0.
    int saveTxtListFile(const QString& FName, const QStringList& s, qint32 ns);
    // Writes s followed by CR LF in the local code page (write then rename). 1 or 0.
    int saveTxtFile(const QString& FName, const QString& s);

    // ---- Paths and folder listings --------------------------------------------------------------------
    QString GetFileNameNoEXT(const QString& Filename);
    QString GetFileName(const QString& Filename);
    QString getFileExtName(const QString& FName);
    QString getFilePathName(const QString& FName, bool noLastSlash = false);
    QString getFileTitleName(const QString& fname2, bool killnum = false);
    // Files of the folder (not its sub-folders, no name beginning with ".") matching "*.<fgs>" (fgs may
    // be a wildcard of its own, empty for all files), case-insensitively; names or full paths; count.
    qint32 getAllFnameInPath(const QString& path, const QString& fgs, QStringList& FName, bool keepPath);
    // Opens the file for writing and closes it (created empty when missing, unchanged when present).
    bool createNullFile(const QString& FName);
    bool pathIsNull(const QString& path);
    qint32 subFilecount(const QString& path);
    qint32 subPathCount(const QString& path);
    qint32 pathTotalsubFiles(const QString& path);
    qint32 pathTotalsubPaths(const QString& path);
    double pathTotalSize(const QString& path);
    // The file's length in bytes; -1 when it is missing or unreadable.
    qint64 FileSize(const QString& FName);
    // Renames one file to "<its folder>/tmpqzt_NNN.<ext>", replacing a file of that name; the new path.
    QString newFileName(const QString& oldName, qint32 n);
    // Renames every file of the folder to numbered names 1, 2, ... (no file is ever lost, even when some
    // already carry numbered names); new full paths or names at FName[1..count]; count.
    qint32 renameAllFiles(const QString& fullPath, QStringList& FName, bool fullpathname);
    // The first nn files of the folder whose extension is of the file kind gsid.
    qint32 rndFilesByGS(const QString& fullPath, QStringList& FName, qint32 nn, int gsid, bool fullpathname);
    QString rndFileInPath(const QString& fullPath);
    qint32 AllFilesByGS(const QString& fullPath, QStringList& FName, int gsid, bool fullpathname);
    qint32 AllFiles(const QString& fullPath, QStringList& FName, bool fullpathname);
    // Files whose name matches the pattern likes, case-sensitively: "?" one character, "*" any run,
    // "#" one digit, "[a-c]" one of them, "[!a-c]" one outside them.
    qint32 AllFilesLike(const QString& fullPath, QStringList& FName, const QString& likes, bool fullpathname);
    qint32 getAllPathInPath(const QString& fullPath, QStringList& pname, bool fullpathname);
    // The attribute bits of coffrel::attr, -1 when nothing of that name exists.
    int getFileAttr(const QString& FName);
    bool fileOrPathExist(const QString& FName);
    bool fileExist(const QString& FName);
    bool pathExist(const QString& FName);
    // "//" collapsed once left to right, every trailing "/" removed.
    QString justPath(const QString& path);

    // ---- Database values, the per-run folder, file and folder operations ------------------------------
    static qint32 convTnum(const QVariant& s);
    static QString convTx(const QVariant& s);
    // A name under tmpFolder + "tmpfile": "<btname>.<gs>" when btname is given, else the next of the
    // rotating names tmp4301 .. tmp4400 with gs (or "dat"). Nothing is created; empty on failure.
    QString tmpFileName(const QString& gs, const QString& btname = QString());
    // Sets up this run's private temporary folder (tmpFolder) with its sub-folders "tmp" and "tmpfile",
    // and appFolder + "tmp". Folders left behind by runs that ended are removed; those of a running
    // program are left alone. Called again, it empties this run's folder. Failures go out as showMsg.
    void createTmpFilePath();
    // Removes this run's temporary folder, and appFolder + "tmp" unless another run still uses it.
    void clearTmpFilePath();
    // Removes the folder with its contents; without force, files we may not write are kept. True when
    // the folder existed and is gone.
    bool deletePath(const QString& path, bool force);
    QString parentPath(const QString& path);
    // Deletes one file or folder, the name taken as it stands ("*", "?" and "\" are characters of it; a pattern's
    // matches come from coffrel::fileops::filesMatching): to the desktop trash, or for good with force. When
    // it cannot go to the trash, the user is asked through the dialog service whether to delete it for good
    // ("无法移到回收站，要永久删除吗？"); a No deletes nothing. True when it is gone.
    bool delFile(const QString& FName, bool force);
    // Copies the folder orgpath with its contents into the folder newpath1 (as newpath1/<name>).
    bool copyPath(const QString& orgpath, const QString& newpath1, bool overwritefiles);
    // Moves the file or folder FName (one name, never a pattern) into the folder path1; an existing file
    // there is not replaced (the move fails).
    bool moveFileToPath(const QString& FName, const QString& path1);
    // Rename or move a folder; fails when newdir exists.
    bool renamePath(const QString& olddir, const QString& newdir);
    bool movePath(const QString& olddir, const QString& newdir);
    // Rename or move a file, replacing a file newfname in one step (the old one survives a failure).
    bool renameFile(const QString& oldfname, const QString& newfname);
    bool moveFile(const QString& srcfile, const QString& desFile);
    // Copies a file to a file or into an existing folder; replaces only with overwritefiles.
    bool copyFile(const QString& oldfname, const QString& newfname, bool overwritefiles);
    bool createFilex(const QString& FName);
    bool createPath(const QString& path);

    // ---- Encodings ------------------------------------------------------------------------------------
    // Valid UTF-8 from the start (a UTF-8 byte-order mark allowed); pure ASCII counts as UTF-8.
    bool binIsUTF8(const QByteArray& b);
    // The UTF-8 byte-order mark at the start.
    bool binIsUTF8_3(const QByteArray& b);
    QByteArray EncodeToBytes(const QString& sData);
    // UTF-8 bytes (up to a zero byte) to UTF-16LE bytes followed by one zero byte.
    QByteArray DecodeToBytes(const QByteArray& sData);
    // UTF-8 bytes to the local code page, in place (a leading byte-order mark dropped); the new length.
    qint64 UTF82ANSI(QByteArray& b);
    // A UTF-16 byte-order mark (FF FE or FE FF) at the start, with whole, valid UTF-16 after it.
    bool binIsUnicode(const QByteArray& b);
    // UTF-16 bytes (byte order from the mark, little-endian without one) to the local code page.
    qint64 unicode2ANSI(QByteArray& b);
    qint64 ddStrlen(const QString& tstr);
    QString ddStrLeft(const QString& str5, qint64 len5);
    QString ddStrRight(const QString& str5, qint64 len5);

signals:
    void showMsg(const QString& MSG);

protected:
    // Failures (fail(op, why)) are kept as lastError(), logged and raised as showMsg.
    void reportFailure(const QString& text) override { emit showMsg(text); }

private:
    static QString cutAtNull(const QString& s);
    static QString tmpNamePrefix() { return QStringLiteral("tmpqzt_"); }
    QStringList listFiles(const QString& folder, bool fullpathname);
    QString listFolder(const QString& path) const;
    bool isOfKind(const QString& fileName, int kind) const;
    qint32 m_tmpCounter = 0;
};

namespace coffrel {
// The global file utility object: start-up's own from start-up to shut-down, else one object the process keeps
// for itself. Never null.
clsFilePath* filePath();
// Makes fp the global one; null hands back to the process's own.
void setFilePath(clsFilePath* fp);
}  // namespace coffrel
