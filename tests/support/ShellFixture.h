#pragma once
// A test's own program run: a fresh program folder and system temporary folder, the start-up with the given
// arguments (with the program's hooks installed first, as the program does), and the main window when asked
// for; everything is closed and shut down again after the test.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <memory>

#include "TestSupport.h"
#include "app/StartUp.h"
#include "app/widgets/MainWindow.h"
#include "app/widgets/Hooks.h"
#include "common/AppGlobals.h"
#include "common/cInifile.h"

namespace coffrel::test {

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString name = QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name());
        m_keepHome = qgetenv("COFFREL_HOME");
        m_keepTmp = qgetenv("TMPDIR");
        const QString base = freshDir(QStringLiteral("shell-") + name);
        programFolder = base + QStringLiteral("home/");
        systemTmp = base + QStringLiteral("tmp/");
        QDir().mkpath(programFolder);
        QDir().mkpath(systemTmp);
        qputenv("COFFREL_HOME", QFile::encodeName(programFolder));
        qputenv("TMPDIR", QFile::encodeName(systemTmp));
    }
    void TearDown() override
    {
        closeWindow();
        if (m_hooks)
            removeHooks();
        shutDown();
        qputenv("COFFREL_HOME", m_keepHome);
        qputenv("TMPDIR", m_keepTmp);
        initAppFolder();
    }
    bool start(const QStringList& args = {})
    {
        installOnce();
        return startUp(args);
    }
    // The settings file of this run, before or after the start-up.
    QString iniPath() const { return programFolder + QStringLiteral("Coffrel.ini"); }
    void writeSetting(const QString& section, const QString& key, const QString& value)
    {
        cInifile ini(iniPath());
        ini.write(section, key, value);
    }
    QString readSetting(const QString& section, const QString& key)
    {
        cInifile ini(iniPath());
        return ini.read(section, key);
    }
    // Opens the main window as the program does: load, show, let the first activation run.
    FormTamsel私密保险库* open()
    {
        installOnce();
        window = std::make_unique<FormTamsel私密保险库>();
        window->Form_Load();
        window->show();
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        return window.get();
    }
    void closeWindow()
    {
        if (!window)
            return;
        window->close();
        window.reset();
    }
    QString programFolder, systemTmp;
    std::unique_ptr<FormTamsel私密保险库> window;

private:
    void installOnce()
    {
        if (!m_hooks) {
            installHooks();
            m_hooks = true;
        }
    }
    QByteArray m_keepHome, m_keepTmp;
    bool m_hooks = false;
};

}  // namespace coffrel::test
