/*
 * Adds files and folders to a library, or exports one, through a single ctreebook kept for the
 * object's whole life. run() picks the path from the option: runAdd prepares and opens the target
 * and feeds the items in, while runExport opens the first item as the library and writes it out.
 * Both close the book again once openTargetLib has succeeded. Progress goes through say() to the
 * status callback, which may let events in, so m_running blocks a second run until the first
 * returns.
 */
#include "librarytools/QuickAdd.h"

#include <QFileInfo>
#include <atomic>

#include "common/Dialogs.h"
#include "common/clsFilePath.h"
#include "common/clsFilePathText.h"
#include "library/ctreebook.h"
#include "workspace/LibraryPasswords.h"

namespace coffrel::librarytools {

namespace {
qint32 nextHandle()
{
    // The counter is raised before it is returned, so the first object gets 0x51410001; being
    // atomic, it gives different handles to objects made at the same time on different threads.
    static std::atomic<qint32> n{0x51410000};
    return ++n;
}

// Holds the flag true for the length of a scope, so run() clears it on each of its returns.
struct RunGuard {
    explicit RunGuard(bool& flag) : m_flag(flag) { m_flag = true; }
    ~RunGuard() { m_flag = false; }
    bool& m_flag;
};
}  // namespace

QuickAdd::QuickAdd(const QString& option, const QStringList& items, const QString& libname, const QString& extname)
    : m_option(option.toLower()), m_items(items), m_libname(libname.isEmpty() ? QStringLiteral("压缩库") : libname),
      m_book(new ctreebook(this)), m_handle(nextHandle())
{
    // "yub" becomes ".yub", " .cfk " becomes ".cfk", and a blank text takes the default.
    QString e = extname.trimmed();
    if (e.isEmpty())
        e = QStringLiteral(".yub");
    if (!e.startsWith(QLatin1Char('.')))
        e.prepend(QLatin1Char('.'));
    m_extname = e;
    m_book->setIhwnd(m_handle);
    // Text and flag come by reference, so the sender sees handled as true once the text has gone
    // to the status line; a message with another handle is left untouched.
    connect(m_book, &ctreebook::showMsg, this, [this](qint32 hWnd, QString& text, bool& handled) {
        if (hWnd != m_handle)
            return;
        say(text);
        handled = true;
    });
}

QuickAdd::~QuickAdd()
{
    m_book->closeDB();
}

void QuickAdd::say(const QString& text)
{
    if (status)
        status(text);
}

void QuickAdd::setBusy(bool on)
{
    if (busy)
        busy(on);
}

QString QuickAdd::sizeText(qint64 bytes)
{
    return clsFilePathText().lenKstrDbl(double(bytes), false);
}

QList<QuickAddRow> QuickAdd::itemRows() const
{
    clsFilePath* fp = coffrel::filePath();
    QList<QuickAddRow> rows;
    qint64 files = 0, bytes = 0;
    for (const QString& item : m_items) {
        QuickAddRow r;
        r.text = item;
        const QFileInfo fi(item);
        if (fi.isFile()) {
            r.files = 1;
            r.bytes = fi.size();
        } else {
            // An item that is neither file nor folder keeps its row, with 0 files and 0 bytes.
            r.files = fi.isDir() ? fp->pathTotalsubFiles(item) : 0;
            r.bytes = fi.isDir() ? qint64(fp->pathTotalSize(item)) : 0;
        }
        files += r.files;
        bytes += r.bytes;
        rows << r;
    }
    // Empty folders alone add up to 0 files and get no total row.
    if (files > 0) {
        QuickAddRow t;
        t.text = QStringLiteral("总计");
        t.files = files;
        t.bytes = bytes;
        t.total = true;
        rows << t;
    }
    return rows;
}

QString QuickAdd::defaultLibFileName() const
{
    if (m_items.isEmpty())
        return {};
    clsFilePath* fp = coffrel::filePath();
    const QString p = fp->justPath(m_items.first());
    return fp->getFilePathName(p) + fp->getFileTitleName(p) + m_extname;
}

QString QuickAdd::defaultExportPath() const
{
    if (m_items.isEmpty())
        return {};
    clsFilePath* fp = coffrel::filePath();
    return fp->justPath(fp->getFilePathName(fp->justPath(m_items.first())));
}

bool QuickAdd::acceptNewLibraryFile(const QString& file)
{
    if (file.isEmpty())
        return false;
    if (!QFileInfo::exists(file))
        return true;
    if (Dialogs::msgBox(m_libname + QStringLiteral("文件<") + file + QStringLiteral(">已经存在，要覆盖吗？"),
                        vbYesNo | vbExclamation, QStringLiteral("警示！")) != vbYes)
        return false;
    // Kept as an absolute path so that checkTargetLib recognises the same file written as a
    // relative path and does not ask twice.
    m_confirmed = QFileInfo(file).absoluteFilePath();
    return true;
}

bool QuickAdd::checkTargetLib(const QString& target)
{
    const QString name = target.trimmed();
    if (name.isEmpty()) {
        say(m_libname + QStringLiteral("没有指定。"));
        return false;
    }
    if (!newLibraryMode())
        return QFileInfo(name).isFile();
    if (QFileInfo::exists(name)) {
        const bool agreed = m_confirmed == QFileInfo(name).absoluteFilePath();
        if (!agreed && Dialogs::msgBox(m_libname + QStringLiteral("<") + name + QStringLiteral(">已经存在，要覆盖吗？"),
                                       vbYesNo | vbExclamation, QStringLiteral("警示！")) != vbYes)
            return false;
        // The yes serves for one replacement: a later run on the same file asks again. The old
        // file must be gone before createBookMDB, so its existence is tested even when delFile
        // reports success.
        m_confirmed.clear();
        if (!coffrel::filePath()->delFile(name, false) || QFileInfo::exists(name))
            return false;
    }
    return m_book->createBookMDB(name);
}

// An empty result means success, with the book left open for the caller to close; otherwise the
// text is the reason. After a wrong password the book is closed here, since the callers return at
// once on an error.
QString QuickAdd::openTargetLib(const QString& file)
{
    if (!m_book->isVORNFile(file))
        return file + QStringLiteral(" 不是一个库文件。");
    if (!m_book->openDB(file))
        return file + QStringLiteral(" 不能打开。");
    if (!Modmenus::checkLIBpassword(m_book, 1, QString())) {
        m_book->closeDB();
        return QStringLiteral("口令输入错误。");
    }
    return {};
}

bool QuickAdd::run(const QString& target)
{
    if (m_running)
        return false;
    RunGuard guard(m_running);
    // A run that adds 0 files still counts as done; runAdd gives -1 when the target cannot be
    // prepared or opened.
    if (m_option == QLatin1String("a") || m_option == QLatin1String("n"))
        return runAdd(target) >= 0;
    if (exportMode())
        return !m_items.isEmpty() && runExport(m_items.first(), target.trimmed()) >= 0;
    return false;
}

qint32 QuickAdd::runAdd(const QString& target)
{
    if (!checkTargetLib(target)) {
        say(QStringLiteral("检查") + m_libname + QStringLiteral("失败。"));
        return -1;
    }
    const QString name = target.trimmed();
    const QString e = openTargetLib(name);
    if (!e.isEmpty()) {
        say(QStringLiteral("打开") + m_libname + QStringLiteral("失败 -- ") + e);
        return -1;
    }
    setBusy(true);
    qint32 sum = 0;
    // An item that is neither folder nor file by now is skipped without ending the run.
    for (const QString& item : m_items) {
        const QFileInfo fi(item);
        if (fi.isDir())
            sum += addFolder(1, item);
        else if (fi.isFile())
            sum += addFiles(1, {item});
    }
    m_book->closeDB();
    say(QStringLiteral("共导入 ") + QString::number(sum) + QStringLiteral(" 个文件。"));
    setBusy(false);
    return sum;
}

qint32 QuickAdd::addFolder(qint32 categoryId, const QString& path)
{
    say(QString());
    if (path.isEmpty()) {
        say(QStringLiteral("目录不正确."));
        return 0;
    }
    say(QStringLiteral("正在导入目录<") + path + QStringLiteral(">......"));
    const qint32 n = m_book->insertOrUpdateDirs(path, QStringLiteral("*"), categoryId, false);
    say(QStringLiteral("共导入 ") + QString::number(n) + QStringLiteral(" 个文件."));
    return n;
}

qint32 QuickAdd::addFiles(qint32 categoryId, const QStringList& names)
{
    say(QString());
    if (categoryId == 0) {
        say(QStringLiteral("导入失败: ") + m_book->lastError());
        return 0;
    }
    qint32 n = 0;
    for (const QString& name : names) {
        say(QStringLiteral("正在导入文件<") + name + QStringLiteral(">......"));
        // A result of 0 means the file was not added; the loop goes on with the next name.
        if (m_book->insertFile(categoryId, name, QString(), false) != 0)
            ++n;
    }
    say(QStringLiteral("共 ") + QString::number(n) + QStringLiteral(" 个文件导入成功."));
    return n;
}

qint32 QuickAdd::runExport(const QString& libraryFile, const QString& destination)
{
    const QString e = openTargetLib(libraryFile);
    if (!e.isEmpty()) {
        say(QStringLiteral("出错：") + e);
        return -1;
    }
    clsFilePath* fp = coffrel::filePath();
    if (destination.isEmpty() || QFileInfo(destination).isFile()) {
        say(QStringLiteral("目录创建失败."));
        m_book->closeDB();
        return -1;
    }
    // The result of createPath is not used; the second pathExist decides whether the export can go
    // on.
    if (!fp->pathExist(destination))
        fp->createPath(destination);
    if (!fp->pathExist(destination)) {
        say(QStringLiteral("目录创建失败."));
        m_book->closeDB();
        return -1;
    }
    setBusy(true);
    say(QStringLiteral("正在导出<") + m_book->BTByID(1) + QStringLiteral(">到目录 ") + destination +
        QStringLiteral(" ......"));
    const qint32 n = m_book->saveToFileLX(1, destination);
    // && binds tighter than ||: a negative count fails, and 0 fails only together with an error
    // text. A library that yields 0 files and no error is reported as 0 exported.
    if (n < 0 || !m_book->lastError().isEmpty() && n == 0) {
        say(m_libname + QStringLiteral("<") + m_book->myDBName() + QStringLiteral(">导出到目录 ") + destination +
            QStringLiteral("失败."));
    } else {
        say(QStringLiteral("共导出 ") + QString::number(n) + QStringLiteral(" 个文件。"));
    }
    m_book->closeDB();
    setBusy(false);
    return n;
}

}  // namespace coffrel::librarytools
