#pragma once
// The list, combo, dialog and sort operations of the file utility object. A mixin without data: the file
// utility object inherits it, so callers write coffrel::filePath()->comboAddItem(...).
//
// Combo and list boxes are reached through coffrel::ComboItems (common/ComboItems.h); the widgets target
// adapts real QComboBox / QListWidget boxes (common/widgets/ComboFill.h).
// Arrays that the sorts take are numbered from 1: the elements sorted are those at positions 1 to n
// (position 0 is not used), as the folder listings fill them.
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include "common/ComboItems.h"

class cInifile;

namespace coffrel {
// The state a file dialog keeps between uses, as a window holds it.
struct CommonDialog {
    QString FileName;  // the last chosen file, proposed again next time
    QString DialogTitle;
    QString Filter;      // "说明|*.ext|说明2|*.a;*.b"
    QString DefaultExt;  // without dot
    QString InitDir;
    qint32 Flags = 0;
    bool CancelError = false;
};

// "说明|*.ext|..." becomes the Qt form "说明 (*.ext);;...". A text without "|" is taken as patterns alone.
QString dialogFilterToQt(const QString& filter);
}  // namespace coffrel

class clsFilePathLists {
public:
    using ComboItems = coffrel::ComboItems;

    // Combo contents kept in a section of the settings file ("条数", "条目1".., "当前"). Both answer false.
    bool comboLoadFromIni(ComboItems& cmb, cInifile& cini, const QString& secName);
    bool comboSaveToIni(ComboItems& cmb, cInifile& cini, const QString& secName);
    // One item a line, CR LF, in the stored code page. 1 on success, 0 on failure.
    qint32 comboSaveToFile(ComboItems& cmb, const QString& FName);
    // Adds every line of the file (created empty when missing); the number of lines added.
    qint32 comboLoadFromFile(ComboItems& cmb, const QString& FName);
    qint32 comboLoadFromCollection(ComboItems& cmb, const QStringList& coll, bool onlyfname);
    // Replaces *coll by the box's item texts; 0 and nothing done when coll is null.
    qint32 comboSaveToCollection(ComboItems& cmb, QStringList* coll);
    // Index of the first item with text ss, added at the end when missing.
    qint32 listboxAddItem(ComboItems& List1, const QString& ss);
    // Item data of the first item whose text is bt; 0 when none.
    qint32 getItemDatafromCombo(ComboItems& cmb, const QString& bt);
    // Recent entries with an upper limit: selects an existing entry, adds below the limit, and when full
    // overwrites the entry after the current one (cycling through 0 .. maxNum - 2).
    qint32 comboAddItem(ComboItems& cmb, const QString& ss, qint16 maxNum, qint32 id);
    // Removes the last item with text ss; its index, 0 when none.
    qint32 comboRemoveItem(ComboItems& cmb, const QString& ss);

    // Opens a text (through a temporary .txt file) or a file (an http or https address: in the desktop's
    // browser) with the desktop's program; above 32 on success, 0 on failure.
    qint32 shellShowText(const QString& ss);
    qint32 shellShowFile(const QString& FName, const QString& wpath = QString());

    // Largest first.
    void sortInteger(QList<qint16>& fs, qint32 n);
    void sortLong(QList<qint32>& fs, qint32 n);
    // Latest first, by whole hours.
    void sortDate(QList<QDateTime>& fs, qint32 n);
    // Natural order, grouped by extension.
    void sortfnamesByStr(QStringList& fs, qint32 n);
    void sortfnamesByChnStr(QStringList& fs, qint32 n) { sortfnamesByStr(fs, n); }
    void sortfnamesByNum(QStringList& fs, qint32 n) { sortfnamesByStr(fs, n); }
    // By file title, case-insensitive text order.
    void sortfnamesByStr2(QStringList& fs, qint32 n);
    // By the integer value of the file title with every sp read as "0"; a title that is no number stops
    // the sort where it stands.
    void sortfnames3(QStringList& fs, qint32 n, const QString& sp);
    // Oldest first; a missing file sorts first. False (nothing sorted) when n exceeds the array.
    bool sortfnamesByCreateDate(QStringList& FName, qint32 n);
    bool sortfnamesByWriteDate(QStringList& FName, qint32 n);
    // The file's index (inode) as upper-case hexadecimal high and low parts; "00" when it cannot be read.
    QString getFileIndex(const QString& FName);

    // Shows the open (openit) or save dialog through the dialog service; the chosen path trimmed, empty on
    // cancel. The default extension is the text after the filter's last "." ("urk" without one).
    QString getAfile(coffrel::CommonDialog& cmg, const QString& title, bool openit, const QString& initPath,
                     const QString& flter);
    // FName when it does not exist, else folder + title without number prefix + k (nCount digits) + ext.
    QString getNewFileNameByNum(const QString& FName, qint16 nCount);
    // Every file of the folder with extension gs, in natural order, joined with "《i》title" headings.
    QString getAllNRInPath(const QString& path, const QString& gs);
};
