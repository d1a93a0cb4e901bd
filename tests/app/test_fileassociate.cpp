// The library file types registered with a desktop of the test's own (temporary $XDG_DATA_HOME and
// $XDG_CONFIG_HOME): the files are valid for the desktop's tools, a second registration changes nothing,
// clearing leaves nothing and touches nothing else, and every failure is reported.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QSemaphore>
#include <QStandardPaths>
#include <QThread>
#include <QWindow>
#include <QXmlStreamReader>
#include <atomic>
#include <csignal>
#include <map>

#include "ShellFixture.h"
#include "TestSupport.h"
#include "app/CFileAssociate.h"
#include "app/SystemSettings.h"
#include "app/widgets/FileRegistration.h"
#include "common/Dialogs.h"
#include "common/cInifile.h"
#include "ui/UiHooks.h"

namespace {

using coffrel::test::ShellTest;
// The key becomes part of the names written: coffrel.desktop, coffrel.xml, coffrel.png and the
// application/x-coffrel- types that the tests look for.
const QString kKey = QStringLiteral("coffrel");
// COFFREL_EXE must be defined by the build as a string literal with the path of the program, since
// QStringLiteral accepts nothing else.
const QString kExe = QStringLiteral(COFFREL_EXE);

// Every file below `root` with its bytes.
std::map<QString, QByteArray> tree(const QString& root)
{
    // The keys are paths relative to the root, so two snapshots are equal when names and bytes
    // are; times are not compared, and empty folders do not show.
    std::map<QString, QByteArray> out;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString f = it.next();
        QFile file(f);
        file.open(QIODevice::ReadOnly);
        out[f.mid(root.size())] = file.readAll();
    }
    return out;
}

// Every entry (files and folders) below `root`, the desktop's own two base folders left out.
QStringList entries(const QString& root)
{
    // Unlike tree(), this also lists folders, so an empty folder left behind is found. The two
    // base folders are searched in depth; the last pass looks only at the top level for anything
    // else.
    QStringList out;
    for (const QString& home : {QStringLiteral("data"), QStringLiteral("config")}) {
        QDirIterator it(root + home, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            out << it.next().mid(root.size());
    }
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    while (it.hasNext()) {
        const QString name = it.next().mid(root.size());
        if (name != QLatin1String("data") && name != QLatin1String("config"))
            out << name;
    }
    return out;
}

// A missing file reads as empty. A check that some text is absent therefore passes without the
// file too, and needs a second check where that matters.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    // Missing parent folders are made first. The ASSERT below ends only this helper: the test is
    // marked as failed but goes on.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The desktop's tools are optional on a test machine, so the checks that need one ask here first
// and are left out when it is not on the PATH.
bool has(const char* tool)
{
    return !QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty();
}

QString run(const QString& program, const QStringList& args, int* code = nullptr)
{
    QProcess p;
    // Errors and normal output arrive as one text, so a failed check can print what the tool
    // complained about.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    p.waitForFinished(coffrel::test::waitMs(30000));
    if (code)
        *code = p.exitCode();
    return QString::fromUtf8(p.readAll()).trimmed();
}

// A desktop of the test's own, with the program to register.
class DesktopTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A variable that was not set is kept as an empty one and put back so; the XDG rules treat
        // an empty value like an unset one.
        m_keepData = qgetenv("XDG_DATA_HOME");
        m_keepConfig = qgetenv("XDG_CONFIG_HOME");
        const QString name = QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name());
        // The folder carries the name of the running test, so one test's leftovers cannot be taken
        // for another's.
        base = coffrel::test::freshDir(QStringLiteral("desktop-") + name);
        data = base + QStringLiteral("data/");
        config = base + QStringLiteral("config/");
        qputenv("XDG_DATA_HOME", QFile::encodeName(data));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config));
        // This is state of the whole process, not of a CFileAssociate object, so it is set for
        // each test and taken back in TearDown. Tests that need another program set it again
        // afterwards.
        coffrel::setRegisteredProgram(kExe);
    }
    void TearDown() override
    {
        coffrel::setRegisteredProgram(QString());
        qputenv("XDG_DATA_HOME", m_keepData);
        qputenv("XDG_CONFIG_HOME", m_keepConfig);
    }
    QString base, data, config;

private:
    QByteArray m_keepData, m_keepConfig;
};

TEST_F(DesktopTest, RegistrationWritesValidFilesTheDesktopUnderstands)
{
    CFileAssociate a;
    // Only .cfk is asked for, yet the checks below expect .urk as well: the two library kinds are
    // registered together.
    ASSERT_TRUE(a.setAppRelated(QStringLiteral(".cfk"), kKey)) << a.lastError().toStdString();
    const QString desktop = data + QStringLiteral("applications/coffrel.desktop");
    const QString entry = QString::fromUtf8(readAll(desktop));
    // The entry starts this very program, with the files it is given, and offers the quick options.
    EXPECT_TRUE(entry.contains(QStringLiteral("\nExec=") + kExe + QStringLiteral(" %F\n"))) << entry.toStdString();
    EXPECT_TRUE(entry.contains(QStringLiteral("MimeType=application/x-coffrel-vault;application/x-coffrel-book-library;")));
    EXPECT_TRUE(entry.contains(QStringLiteral("Actions=add;new;export;")));
    // %F hands over each file as an argument of its own, so these lines fit the command-line
    // grammar: the option first, then the items.
    for (const char* option : {" -a %F", " -n %F", " -x %F"})
        EXPECT_TRUE(entry.contains(QStringLiteral("Exec=") + kExe + QString::fromLatin1(option)));
    EXPECT_TRUE(entry.contains(QStringLiteral("Icon=coffrel")));
    // A null image covers both a missing icon and one that cannot be decoded.
    for (int size : {48, 256})
        EXPECT_FALSE(QImage(data + QStringLiteral("icons/hicolor/%1x%1/apps/coffrel.png").arg(size)).isNull());
    if (has("desktop-file-validate")) {
        // The validator can print warnings and still end with 0, so its output has to be empty as
        // well.
        int code = -1;
        const QString out = run(QStringLiteral("desktop-file-validate"), {desktop}, &code);
        EXPECT_EQ(code, 0) << out.toStdString();
        EXPECT_TRUE(out.isEmpty()) << out.toStdString();
    }

    // The mime package parses and names both library kinds.
    QXmlStreamReader xml(readAll(data + QStringLiteral("mime/packages/coffrel.xml")));
    QMap<QString, QString> globs;
    QString type;
    // A glob stands inside its mime-type element, so the type read last is the one it belongs to.
    // The loop also ends on a parse error, which is why hasError is asked before the collected
    // globs are used.
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("mime-type"))
            type = xml.attributes().value(QStringLiteral("type")).toString();
        if (xml.name() == QLatin1String("glob"))
            globs[type] = xml.attributes().value(QStringLiteral("pattern")).toString();
    }
    ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_EQ(globs.value(QStringLiteral("application/x-coffrel-vault")), QStringLiteral("*.cfk"));
    EXPECT_EQ(globs.value(QStringLiteral("application/x-coffrel-book-library")), QStringLiteral("*.urk"));
    EXPECT_TRUE(QString::fromUtf8(readAll(config + QStringLiteral("mimeapps.list")))
                    .contains(QStringLiteral("application/x-coffrel-vault=coffrel.desktop")));

    // The desktop's own tools see the type and its default program.
    if (has("update-mime-database"))
        EXPECT_TRUE(readAll(data + QStringLiteral("mime/globs2")).contains("application/x-coffrel-vault:*.cfk"));
    // This cache is written by the tool, not by the registration itself, so it can only be
    // expected where the tool is installed.
    if (has("update-desktop-database"))
        EXPECT_TRUE(readAll(data + QStringLiteral("applications/mimeinfo.cache"))
                        .contains("application/x-coffrel-vault=coffrel.desktop;"));
    if (has("xdg-mime") && has("update-desktop-database")) {
        // The child process inherits the two XDG variables, so the answer comes from the test's
        // own folders and not from the user's desktop.
        EXPECT_EQ(run(QStringLiteral("xdg-mime"),
                      {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("application/x-coffrel-vault")}),
                  QStringLiteral("coffrel.desktop"));
    }
}

TEST_F(DesktopTest, ASecondRegistrationChangesNothingAndClearingLeavesNothing)
{
    CFileAssociate a;
    ASSERT_TRUE(a.setAppRelated(QStringLiteral(".cfk"), kKey));
    const auto first = tree(base);
    ASSERT_TRUE(a.setAppRelated(QStringLiteral(".cfk"), kKey));
    EXPECT_EQ(tree(base), first);

    EXPECT_TRUE(a.clearAppRegInfo(QStringLiteral(".cfk"), kKey)) << a.lastError().toStdString();
    // Folders count here too: clearing has to take away the icon, mime and applications folders it
    // made, not just the files in them.
    EXPECT_EQ(entries(base), QStringList{}) << entries(base).join(QLatin1Char(' ')).toStdString();
    // Clearing what is not there is no failure.
    EXPECT_TRUE(a.clearAppRegInfo(QStringLiteral(".cfk"), kKey));
    EXPECT_TRUE(entries(base).isEmpty());
}

TEST_F(DesktopTest, ClearingTouchesNothingElseOfTheDesktop)
{
    // The user's own choices and another program's mime type and entry are there before.
    const QByteArray mimeApps = "[Added Associations]\ntext/plain=editor.desktop;\n\n[Default Applications]\n"
                                "text/html=browser.desktop\nimage/png=viewer.desktop;coffrel.desktop;\n";
    // The image/png line names coffrel.desktop for a type that is not registered here. Clearing by
    // program name alone would change it; it has to go by type as well.
    writeFile(config + QStringLiteral("mimeapps.list"), mimeApps);
    writeFile(data + QStringLiteral("mime/packages/other.xml"),
              "<?xml version=\"1.0\"?>\n<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">"
              "<mime-type type=\"application/x-other\"><comment>Other</comment><glob pattern=\"*.oth\"/></mime-type>"
              "</mime-info>\n");
    writeFile(data + QStringLiteral("applications/other.desktop"),
              "[Desktop Entry]\nType=Application\nName=Other\nExec=other %F\nMimeType=application/x-other;\n");

    CFileAssociate a;
    ASSERT_TRUE(a.setAppRelated(QStringLiteral("cfk"), kKey));
    ASSERT_TRUE(a.clearAppRegInfo(QStringLiteral("cfk"), kKey));
    // The lines of other types, even one that names this program, are as they were.
    EXPECT_EQ(readAll(config + QStringLiteral("mimeapps.list")),
              QByteArray("[Added Associations]\ntext/plain=editor.desktop;\n\n[Default Applications]\n"
                         "text/html=browser.desktop\nimage/png=viewer.desktop;coffrel.desktop;\n"));
    EXPECT_TRUE(QFileInfo::exists(data + QStringLiteral("mime/packages/other.xml")));
    EXPECT_TRUE(QFileInfo::exists(data + QStringLiteral("applications/other.desktop")));
    EXPECT_FALSE(QFileInfo::exists(data + QStringLiteral("applications/coffrel.desktop")));
    // The icon folder held nothing but the program's icons, so it disappears, while the folders
    // shared with the other program stay.
    EXPECT_FALSE(QFileInfo::exists(data + QStringLiteral("icons")));
    if (has("update-mime-database")) {
        const QByteArray globs = readAll(data + QStringLiteral("mime/globs2"));
        // The foreign pattern shows that the database was really rebuilt; without it, the missing
        // *.cfk could simply mean a missing file.
        EXPECT_TRUE(globs.contains("*.oth"));
        EXPECT_FALSE(globs.contains("*.cfk"));
    }
    if (has("update-desktop-database"))
        EXPECT_FALSE(readAll(data + QStringLiteral("applications/mimeinfo.cache")).contains("coffrel.desktop"));
}

// The user's icon folder keeps a current cache of its icons (icon look-ups take it only when it is no older than
// the folder and its folders): made with the program's icons, kept for another program's icon once they go.
TEST_F(DesktopTest, TheIconFolderKeepsACurrentCache)
{
    if (!has("gtk-update-icon-cache"))
        GTEST_SKIP() << "no gtk-update-icon-cache";
    const QString hicolor = data + QStringLiteral("icons/hicolor");
    const QString cache = hicolor + QStringLiteral("/icon-theme.cache");
    // Adding or removing a file updates the time of its folder, so the cache counts as current
    // only if neither the theme folder nor any folder below it is newer.
    auto current = [&] {
        const QFileInfo c(cache);
        if (!c.isFile() || QFileInfo(hicolor).lastModified() > c.lastModified())
            return false;
        QDirIterator it(hicolor, QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext())
            if (QFileInfo(it.next()).lastModified() > c.lastModified())
                return false;
        return true;
    };
    CFileAssociate a;
    ASSERT_TRUE(a.setAppRelated(QStringLiteral(".cfk"), kKey)) << a.lastError().toStdString();
    EXPECT_TRUE(current());
    EXPECT_TRUE(readAll(cache).contains("coffrel"));

    QImage other(16, 16, QImage::Format_ARGB32);
    other.fill(Qt::red);
    ASSERT_TRUE(QDir().mkpath(hicolor + QStringLiteral("/16x16/apps")));
    // Saving this icon makes the folder newer than the cache. It also keeps the folder in use
    // after clearing, so the cache has to be made again rather than removed.
    ASSERT_TRUE(other.save(hicolor + QStringLiteral("/16x16/apps/other.png")));
    ASSERT_TRUE(a.clearAppRegInfo(QStringLiteral(".cfk"), kKey)) << a.lastError().toStdString();
    EXPECT_TRUE(current());
    EXPECT_TRUE(readAll(cache).contains("other"));
    EXPECT_FALSE(readAll(cache).contains("coffrel"));
}

TEST_F(DesktopTest, WithoutTheDesktopToolsTheFilesAndTheDefaultAreStillWritten)
{
    const QByteArray keepPath = qgetenv("PATH");
    // The PATH names a folder that does not exist, so no tool is found, even on a machine that has
    // them all.
    qputenv("PATH", QFile::encodeName(base + QStringLiteral("no-tools")));
    CFileAssociate a;
    // Results are only collected here and checked once the PATH is back, so the checks run in the
    // normal environment.
    const bool ok = a.setAppRelated(QStringLiteral(".cfk"), kKey);
    const QByteArray mimeApps = readAll(config + QStringLiteral("mimeapps.list"));
    const bool cleared = a.clearAppRegInfo(QStringLiteral(".cfk"), kKey);
    qputenv("PATH", keepPath);
    EXPECT_TRUE(ok) << a.lastError().toStdString();
    EXPECT_EQ(mimeApps, QByteArray("[Default Applications]\napplication/x-coffrel-vault=coffrel.desktop\n"
                                   "application/x-coffrel-book-library=coffrel.desktop\n"));
    EXPECT_TRUE(cleared);
    EXPECT_TRUE(entries(base).isEmpty()) << entries(base).join(QLatin1Char(' ')).toStdString();
}

TEST_F(DesktopTest, ExtensionsAreNormalisedAndUnsafeNamesWriteNothing)
{
    // Blanks are trimmed, leading dots dropped and letters made lower case: "..cfk" and " CFK "
    // both end as *.cfk. The second type is the other library kind.
    for (const char* given : {".cfk", "cfk", " CFK ", ".Cfk", "..cfk"}) {
        const QList<coffrel::RegisteredType> types = coffrel::registeredTypes(QString::fromLatin1(given), kKey);
        ASSERT_FALSE(types.isEmpty());
        EXPECT_EQ(types.first().glob, QStringLiteral("*.cfk")) << given;
        EXPECT_EQ(types.size(), 2) << given;
    }
    // An extension other than the two library kinds gets a type built from the key and the
    // extension.
    EXPECT_EQ(coffrel::registeredTypes(QStringLiteral("xyz"), kKey).first().mimeType,
              QStringLiteral("application/x-coffrel-xyz"));
    struct Case {
        const char* ext;
        const char* key;
    };
    // Extension and key end up in file names and patterns, so a wildcard, a path separator, a
    // blank inside the key or an empty extension is refused before anything is written.
    for (const Case& c : {Case{".c*k", "coffrel"}, Case{".cfk", "../evil"}, Case{".cfk", "a b"}, Case{"", "coffrel"},
                          Case{".cfk/..", "coffrel"}}) {
        // A fresh object for each row, so that an error text left by the row before cannot satisfy
        // the check.
        CFileAssociate a;
        EXPECT_FALSE(a.setAppRelated(QString::fromLatin1(c.ext), QString::fromLatin1(c.key))) << c.ext << c.key;
        EXPECT_FALSE(a.lastError().isEmpty());
    }
    EXPECT_TRUE(entries(base).isEmpty());
}

TEST_F(DesktopTest, ProgramPathsAreQuotedForTheExecKey)
{
    struct Case {
        const char* path;
        const char* exec;
    };
    // Take "/opt/a$b/100%/coffrel": the dollar gets a backslash because of the quotes, that
    // backslash is doubled because the value is itself an escaped string, and the % is doubled
    // because a single one starts a field code. The first path needs none of this and stays
    // unquoted.
    for (const Case& c : {Case{"/usr/bin/coffrel", "/usr/bin/coffrel"},
                          Case{"/opt/My Apps/coffrel", "\"/opt/My Apps/coffrel\""},
                          Case{"/opt/a$b/100%/coffrel", "\"/opt/a\\\\$b/100%%/coffrel\""},
                          Case{"/opt/say \"hi\"/coffrel", "\"/opt/say \\\\\"hi\\\\\"/coffrel\""}})
        EXPECT_EQ(coffrel::desktopExecArgument(QString::fromUtf8(c.path)), QString::fromUtf8(c.exec)) << c.path;

    // A program in a folder with blanks and a dollar sign still gives a valid entry.
    const QString folder = base + QStringLiteral("my apps $1/");
    QDir().mkpath(folder);
    // A link is enough for the registration to find a program there; it refuses a path without a
    // file.
    ASSERT_TRUE(QFile::link(kExe, folder + QStringLiteral("coffrel")));
    coffrel::setRegisteredProgram(folder + QStringLiteral("coffrel"));
    CFileAssociate a;
    ASSERT_TRUE(a.setAppRelated(QStringLiteral(".cfk"), kKey)) << a.lastError().toStdString();
    if (has("desktop-file-validate")) {
        int code = -1;
        const QString out =
            run(QStringLiteral("desktop-file-validate"), {data + QStringLiteral("applications/coffrel.desktop")}, &code);
        EXPECT_EQ(code, 0) << out.toStdString();
    }
}

// A "%" in the program's path: GLib loads the entry and starts the program with the file it is given.
TEST_F(DesktopTest, AProgramPathWithAPercentSignLaunchesThroughGLib)
{
    // A path without a % is used as it is. With one, env comes first and starts the program, so
    // the entry's first word is a plain program name even where the doubled %% has not yet been
    // turned back.
    EXPECT_EQ(coffrel::desktopExecProgram(QStringLiteral("/usr/bin/coffrel")), QStringLiteral("/usr/bin/coffrel"));
    EXPECT_EQ(coffrel::desktopExecProgram(QStringLiteral("/opt/100%/coffrel")), QStringLiteral("env /opt/100%%/coffrel"));
    const QString folder = base + QStringLiteral("100% sure/");
    QDir().mkpath(folder);
    const QString program = folder + QStringLiteral("coffrel");
    const QString out = base + QStringLiteral("launched.txt");
    {
        // The inner block closes the script before it is run: its text must be on disk, and Linux
        // refuses to execute a file that is still open for writing.
        QFile f(program);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The script stands in for the program and writes its own path and each argument on a line
        // of its own, so an argument split at a blank would show as an extra line.
        f.write("#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" > \"" + QFile::encodeName(out) + "\"\n");
    }
    QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    coffrel::setRegisteredProgram(program);
    CFileAssociate a;
    ASSERT_TRUE(a.setAppRelated(QStringLiteral(".cfk"), kKey)) << a.lastError().toStdString();
    const QString entry = data + QStringLiteral("applications/coffrel.desktop");
    if (has("desktop-file-validate")) {
        int code = -1;
        const QString text = run(QStringLiteral("desktop-file-validate"), {entry}, &code);
        EXPECT_EQ(code, 0) << text.toStdString();
    }
    if (!has("gio"))
        GTEST_SKIP() << "no gio to launch the entry with";
    // The blank in the name checks that the file arrives as one argument.
    const QString library = base + QStringLiteral("my library.cfk");
    int code = -1;
    const QString said = run(QStringLiteral("gio"), {QStringLiteral("launch"), entry, library}, &code);
    ASSERT_EQ(code, 0) << said.toStdString();
    // The program runs on its own: its output is waited for, not a fixed time.
    QElapsedTimer t;
    t.start();
    while (!QFile::exists(out) && t.elapsed() < 60000)
        QThread::msleep(20);
    QThread::msleep(50);
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << "the program was not started";
    QByteArray got = f.readAll();
    // The shell creates the output file before printf fills it, so existing is not enough: it is
    // read again until it ends with a line break, up to 100 times 20 ms, about two seconds. The
    // seek is needed because the read before left the position at the end.
    for (int i = 0; i < 100 && !got.endsWith('\n'); ++i) {
        QThread::msleep(20);
        f.seek(0);
        got = f.readAll();
    }
    // The first line shows that %% came back as a single % in the path that was started.
    EXPECT_EQ(QString::fromUtf8(got), program + QLatin1Char('\n') + library + QLatin1Char('\n'));
}

TEST_F(DesktopTest, EveryFailureIsReportedAndNoEntryWithoutTheProgramIsWritten)
{
    // No program file: nothing is written, the reason is given.
    coffrel::setRegisteredProgram(base + QStringLiteral("missing/coffrel"));
    QStringList shown;
    CFileAssociate a;
    a.showMsg = [&](const QString& t) { shown << t; };
    EXPECT_FALSE(a.setAppRelated(QStringLiteral(".cfk"), kKey));
    EXPECT_TRUE(a.lastError().contains(QStringLiteral("找不到程序文件"))) << a.lastError().toStdString();
    // The reason is shown exactly once, and in the same words that lastError keeps.
    EXPECT_EQ(shown, QStringList{a.lastError()});
    EXPECT_TRUE(entries(base).isEmpty());

    // A data folder that cannot be made.
    coffrel::setRegisteredProgram(kExe);
    // A plain file where the data folder should be stops any folder from being made below it. It
    // is removed again before the next step needs a real folder.
    writeFile(base + QStringLiteral("data"), "not a folder");
    EXPECT_FALSE(a.setAppRelated(QStringLiteral(".cfk"), kKey));
    EXPECT_TRUE(a.lastError().startsWith(QStringLiteral("setAppRelated: "))) << a.lastError().toStdString();
    QFile::remove(base + QStringLiteral("data"));

    // A registered file that cannot be removed: clearing says so and still removes the rest.
    ASSERT_TRUE(a.setAppRelated(QStringLiteral(".cfk"), kKey));
    const QString desktop = data + QStringLiteral("applications/coffrel.desktop");
    // The entry is replaced by a folder of the same name with a file in it, which cannot be
    // removed as a file. The mime package and the default must go all the same.
    QFile::remove(desktop);
    writeFile(desktop + QStringLiteral("/inside"), "x");
    EXPECT_FALSE(a.clearAppRegInfo(QStringLiteral(".cfk"), kKey));
    EXPECT_TRUE(a.lastError().contains(desktop)) << a.lastError().toStdString();
    EXPECT_FALSE(QFileInfo::exists(data + QStringLiteral("mime/packages/coffrel.xml")));
    EXPECT_FALSE(readAll(config + QStringLiteral("mimeapps.list")).contains("coffrel.desktop"));
}

// The first run and the main window's commands, in the test's own desktop.
class RegistrationShellTest : public ShellTest {
protected:
    void SetUp() override
    {
        // The base goes first because programFolder, from which the two desktop folders are
        // derived, is ready only after it.
        ShellTest::SetUp();
        m_keepData = qgetenv("XDG_DATA_HOME");
        m_keepConfig = qgetenv("XDG_CONFIG_HOME");
        data = programFolder + QStringLiteral("../xdg-data/");
        // cleanPath resolves the "..", so the program sees plain absolute paths to folders beside
        // its own.
        qputenv("XDG_DATA_HOME", QFile::encodeName(QDir::cleanPath(data)));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(QDir::cleanPath(programFolder + QStringLiteral("../xdg-config"))));
        coffrel::setRegisteredProgram(kExe);
    }
    void TearDown() override
    {
        // The shell is taken down while the variables still point at the test's desktop, so
        // anything it does at the end stays there.
        ShellTest::TearDown();
        coffrel::setRegisteredProgram(QString());
        qputenv("XDG_DATA_HOME", m_keepData);
        qputenv("XDG_CONFIG_HOME", m_keepConfig);
    }
    QString desktopFile() const { return QDir::cleanPath(data) + QStringLiteral("/applications/coffrel.desktop"); }
    QString data;

private:
    QByteArray m_keepData, m_keepConfig;
};

TEST_F(RegistrationShellTest, TheFirstRunRegistersOnceAndTheSettingRemembersIt)
{
    ASSERT_TRUE(start());
    FormTamsel私密保险库* w = open();
    ASSERT_EQ(systemSettings().regShellEx, 0);
    // It runs beside the main window; waiting for it gives its result.
    ModUI::registerOnFirstRun();
    ModUI::finishFirstRunRegistration();
    // The setting turns to 1 only with the result of the registration, which is why the wait has
    // to come before this check.
    EXPECT_EQ(systemSettings().regShellEx, 1);
    ASSERT_TRUE(QFileInfo::exists(desktopFile()));
    // Registered once: later starts leave the desktop alone.
    QFile::remove(desktopFile());
    ModUI::registerOnFirstRun();
    EXPECT_FALSE(QFileInfo::exists(desktopFile()));
    w->close();
    // Until the close the setting was checked in memory only; this reads what was stored.
    EXPECT_EQ(readSetting(QStringLiteral("系统设置"), QStringLiteral("regShellEx")), QStringLiteral("1"));
}

// The desktop's tools can take long: the start-up goes on without them, and the window's close waits for them
// before it writes the setting.
TEST_F(RegistrationShellTest, TheFirstRunDoesNotWaitForTheDesktopButTheCloseDoes)
{
    // The registration hangs until the test gives the semaphore a permit. After 10 seconds it
    // gives up and reports failure, so a start-up that wrongly waited would be slow but not stuck.
    struct SlowDesktop : FileAssociator {
        QSemaphore* release;
        explicit SlowDesktop(QSemaphore* r) : release(r) {}
        void init(const QString&, const QString&, const QString&, qint16) override {}
        bool setAppRelated(const QString&, const QString&) override { return release->tryAcquire(1, 10000); }
        bool clearAppRegInfo(const QString&, const QString&) override { return true; }
    };
    ASSERT_TRUE(start());
    FormTamsel私密保险库* w = open();
    QSemaphore release;
    // The hook refers to the local semaphore, so the registration must have ended before the test
    // returns; the close at the end waits for it.
    coffrel::uiHooks().makeFileAssociator = [&release] { return std::make_unique<SlowDesktop>(&release); };
    QElapsedTimer t;
    t.start();
    ModUI::registerOnFirstRun();
    // Waiting for the desktop would have taken the full 10 seconds, so staying below 5 shows that
    // the start-up went on without it.
    EXPECT_LT(t.elapsed(), 5000);
    EXPECT_EQ(systemSettings().regShellEx, 0);
    // The permit comes before the close, because the close blocks this same thread and nobody else
    // could give it.
    release.release();
    w->close();
    EXPECT_EQ(readSetting(QStringLiteral("系统设置"), QStringLiteral("regShellEx")), QStringLiteral("1"));
}

// Asked for as the main window shows, the registration begins on the next turn of the event loop, so that the
// desktop's tools start no process while the program starts; a wait for it before then (a close) begins it there.
TEST_F(RegistrationShellTest, TheFirstRunBeginsOnceTheWindowHasShownOrWhenWaitedFor)
{
    // Counts the registrations and always succeeds. The counter is atomic because the work can run
    // beside the main thread, which reads it.
    struct CountingDesktop : FileAssociator {
        std::atomic<int>* calls;
        explicit CountingDesktop(std::atomic<int>* c) : calls(c) {}
        void init(const QString&, const QString&, const QString&, qint16) override {}
        bool setAppRelated(const QString&, const QString&) override { return ++*calls > 0; }
        bool clearAppRegInfo(const QString&, const QString&) override { return true; }
    };
    ASSERT_TRUE(start());
    FormTamsel私密保险库* w = open();
    std::atomic<int> calls{0};
    coffrel::uiHooks().makeFileAssociator = [&calls] { return std::make_unique<CountingDesktop>(&calls); };
    ModUI::registerOnFirstRunOnceShown(w);
    // Asked for twice on purpose: the second request must not lead to a second registration.
    ModUI::registerOnFirstRunOnceShown(w);
    // Sleeping runs no events, so a count of 0 shows that neither request began the work directly.
    QThread::msleep(30);
    EXPECT_EQ(calls, 0);
    QElapsedTimer t;
    t.start();
    while (calls == 0 && t.elapsed() < coffrel::test::waitMs(5000))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // The count is read only after the wait, since the loop above stops at the first call and the
    // registration may still be running.
    ModUI::finishFirstRunRegistration();
    const int once = calls;
    EXPECT_GT(once, 0);
    EXPECT_EQ(systemSettings().regShellEx, 1);

    // With the setting back at 0 the desktop counts as not registered, so a new request is
    // accepted.
    systemSettings().regShellEx = 0;
    calls = 0;
    ModUI::registerOnFirstRunOnceShown(w);
    ModUI::finishFirstRunRegistration();
    // One registration may call the associator more than once, so the count is compared with the
    // earlier round and not with 1. Equal numbers also show that the double request ran just once.
    EXPECT_EQ(calls, once);
    EXPECT_EQ(systemSettings().regShellEx, 1);
    // The turn of the event loop it was asked for finds it done.
    QCoreApplication::processEvents();
    ModUI::finishFirstRunRegistration();
    EXPECT_EQ(calls, once);
    w->close();
}

// Asked for as the main window shows, before it is on the screen, the registration begins once the window has
// been painted, never before.
TEST_F(RegistrationShellTest, TheFirstRunBeginsAfterTheMainWindowsFirstPaint)
{
    // Watches the whole application, because a paint event goes to the single widget; window()
    // leads from there to the main window. It returns false so that each event still reaches its
    // receiver.
    struct PaintSeen : QObject {
        QWidget* window = nullptr;
        std::atomic<bool> painted{false};
        bool eventFilter(QObject* o, QEvent* e) override
        {
            if (e->type() == QEvent::Paint && o->isWidgetType() && static_cast<QWidget*>(o)->window() == window)
                painted = true;
            return false;
        }
    };
    // Notes each call that comes before the first paint. The flag and both counters are atomic
    // because this may run beside the main thread.
    struct PaintCheckingDesktop : FileAssociator {
        PaintSeen* seen;
        std::atomic<int>* calls;
        std::atomic<int>* beforePaint;
        PaintCheckingDesktop(PaintSeen* s, std::atomic<int>* c, std::atomic<int>* b) : seen(s), calls(c), beforePaint(b) {}
        void init(const QString&, const QString&, const QString&, qint16) override {}
        bool setAppRelated(const QString&, const QString&) override
        {
            if (!seen->painted)
                ++*beforePaint;
            return ++*calls > 0;
        }
        bool clearAppRegInfo(const QString&, const QString&) override { return true; }
    };
    ASSERT_TRUE(start());
    window = std::make_unique<FormTamsel私密保险库>();
    window->Form_Load();
    PaintSeen seen;
    seen.window = window.get();
    // The filter has to be in place before the window is shown, or the first paint could be
    // missed.
    qApp->installEventFilter(&seen);
    std::atomic<int> calls{0}, beforePaint{0};
    coffrel::uiHooks().makeFileAssociator = [&] {
        return std::make_unique<PaintCheckingDesktop>(&seen, &calls, &beforePaint);
    };
    window->show();
    // The case under test needs a window that is shown but not yet on the screen. No events may
    // run between show and the request, or the wait for the paint would prove nothing.
    ASSERT_FALSE(window->windowHandle() && window->windowHandle()->isExposed());
    ModUI::registerOnFirstRunOnceShown(window.get());
    QElapsedTimer t;
    t.start();
    while (calls == 0 && t.elapsed() < coffrel::test::waitMs(5000))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ModUI::finishFirstRunRegistration();
    qApp->removeEventFilter(&seen);
    EXPECT_TRUE(seen.painted);
    // Without a registration and a paint the count of early calls would be 0 as well, so both are
    // asked for first.
    EXPECT_GT(calls, 0);
    EXPECT_EQ(beforePaint, 0);
    EXPECT_EQ(systemSettings().regShellEx, 1);
}

TEST_F(RegistrationShellTest, TheMenuCommandsRegisterAndClearAndSaySo)
{
    ASSERT_TRUE(start());
    FormTamsel私密保险库* w = open();
    // Dialogs from the start-up are dropped, so the texts compared at the end come from the three
    // commands alone.
    coffrel::Dialogs::clearAsked();
    EXPECT_TRUE(w->runCommand(QStringLiteral("建立程序关联")));
    EXPECT_EQ(systemSettings().regShellEx, 1);
    EXPECT_TRUE(QFileInfo::exists(desktopFile()));
    EXPECT_TRUE(w->runCommand(QStringLiteral("清除程序关联")));
    EXPECT_EQ(systemSettings().regShellEx, 0);
    EXPECT_FALSE(QFileInfo::exists(desktopFile()));
    // A registration that cannot find its program fails and says so.
    coffrel::setRegisteredProgram(programFolder + QStringLiteral("nothing-here"));
    // The command answers true although the registration fails; success shows only in the setting
    // and the dialog text.
    EXPECT_TRUE(w->runCommand(QStringLiteral("建立程序关联")));
    EXPECT_EQ(systemSettings().regShellEx, 0);
    QStringList texts;
    for (const coffrel::DialogRequest& r : coffrel::Dialogs::asked())
        texts << r.text;
    EXPECT_EQ(texts, (QStringList{QStringLiteral("文件关联建立成功！"), QStringLiteral("文件关联清除成功！"),
                                  QStringLiteral("文件关联建立失败！")}));
}

TEST(ProgramFirstRun, TheProgramRegistersItselfOnItsFirstStart)
{
    const QString base = coffrel::test::freshDir(QStringLiteral("first-run"));
    const QString home = base + QStringLiteral("home/"), data = base + QStringLiteral("data/");
    QDir().mkpath(home);
    QProcess p;
    // The variables are changed in the child's environment alone, so this test has nothing to
    // restore. The offscreen platform lets the program run without a display.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("COFFREL_HOME"), home);
    env.insert(QStringLiteral("XDG_DATA_HOME"), data);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), base + QStringLiteral("config"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.start(kExe, {});
    ASSERT_TRUE(p.waitForStarted(coffrel::test::waitMs(10000)));
    const QString desktop = data + QStringLiteral("applications/coffrel.desktop");
    QElapsedTimer t;
    t.start();
    // The wait also ends when the program stops by itself, so a crash at start-up does not use up
    // the whole time.
    while (!QFileInfo::exists(desktop) && t.elapsed() < coffrel::test::waitMs(20000) && p.state() == QProcess::Running)
        QThread::msleep(20);
    ::kill(pid_t(p.processId()), SIGTERM);
    // The setting is read only after the program has ended, so it has to be stored by then even
    // though the end comes through SIGTERM.
    ASSERT_TRUE(p.waitForFinished(coffrel::test::waitMs(20000)));
    const QString entry = QString::fromUtf8(readAll(desktop));
    // The entry is expected to name the program by its resolved path, so a link in the path it was
    // started with does not show up there.
    EXPECT_TRUE(entry.contains(QStringLiteral("\nExec=") + QFileInfo(kExe).canonicalFilePath() + QStringLiteral(" %F\n")))
        << entry.toStdString();
    cInifile ini(home + QStringLiteral("Coffrel.ini"));
    EXPECT_EQ(ini.read(QStringLiteral("系统设置"), QStringLiteral("regShellEx")), QStringLiteral("1"));
}

}  // namespace
