/*
 * Gives each test a host wired to recorders: SetUp() installs the file paths and hooks, makeHost()
 * builds a host on a fake factory, and what the host opens or says ends up in the lists at the
 * bottom. The hooks and the message connection capture the fixture, so hosts must be gone before
 * it is. The factory given to makeHost() has to outlive the host, so declare it first.
 */
#pragma once
// A viewer host over fake viewers, a private temporary folder of its own, the desktop replaced by a recorder.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTest>

#include "FakeViewers.h"
#include "TestSupport.h"
#include "common/Dialogs.h"
#include "common/clsFilePath.h"
#include "ui/SkinLibrary.h"
#include "viewers/CMediaShow.h"
#include "viewers/ViewerHooks.h"

// Lets events run until the condition holds; false when it still does not after `ms` milliseconds.
template <typename F>
bool waitUntil(F condition, int ms)
{
    QElapsedTimer t;
    t.start();
    // The condition is tested before the clock, so one that already holds succeeds even with 0 ms
    // and without running events.
    while (!condition()) {
        if (t.elapsed() > ms)
            return false;
        QTest::qWait(10);
    }
    return true;
}

class HostFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        fp = std::make_unique<clsFilePath>();
        coffrel::setFilePath(fp.get());
        fp->createTmpFilePath();
        // Set to the same start for each test, so a count moved by an earlier one does not carry
        // over.
        viewerHostCounter = 11;
        coffrel::ViewerHooks h;
        h.openFile = [this](const QString& p) {
            opened << p;
            // Read at the time of the call, so a test can set openResult to false after SetUp() to
            // play a failed open.
            return openResult;
        };
        h.openAddress = [this](const QString& a) {
            addresses << a;
            return true;
        };
        h.officeProgram = [] { return QString(); };
        coffrel::setViewerHooks(h);
        dir = coffrel::test::freshDir(QStringLiteral("host"));
    }
    void TearDown() override
    {
        coffrel::setViewerHooks({});
        coffrel::setFilePath(nullptr);
        fp->clearTmpFilePath();
    }

    std::unique_ptr<CMediaShow> makeHost(fake::Factory& f, const QString& layout = QString(), qint16 number = 0)
    {
        auto h = std::make_unique<CMediaShow>(&f);
        // 0 leaves the host's own number; another one is set before initCls() runs.
        if (number)
            h->ctlNameID(number);
        // Connected before initCls(), so messages sent during set-up are heard too.
        QObject::connect(h.get(), &CMediaShow::showMsg, [this](qintptr, const QString& m, qint32 pid) { heard(m, pid); });
        h->initCls(&hostWindow, layout);
        h->SetRect(0, 0, 640, 480);
        return h;
    }

    QString file(const QString& name, const QByteArray& bytes)
    {
        // Joined without a separator, so dir must end in a slash. The bytes are flushed when f
        // closes on return.
        QFile f(dir + name);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return dir + name;
    }

    QStringList tempCopies() const
    {
        return QDir(tmpFolder + QStringLiteral("tmpfile")).entryList(QDir::Files | QDir::Hidden);
    }

    static QByteArray png(int w, int h, QColor c = Qt::red)
    {
        QImage img(w, h, QImage::Format_ARGB32);
        img.fill(c);
        QByteArray b;
        QBuffer buf(&b);
        buf.open(QIODevice::WriteOnly);
        img.save(&buf, "PNG");
        return b;
    }

    QString current(CMediaShow& h) const { return h.currentControl() ? h.currentControl()->name() : QString(); }

    std::unique_ptr<clsFilePath> fp;
    QObject hostWindow;
    QString dir;
    // What the host says: the status texts of a viewer's loading (and their clearing) apart from the rest.
    void heard(const QString& m, qint32 pid)
    {
        if (m.isEmpty() || m == QStringLiteral("正在载入查看器……")) {
            loading << m;
            return;
        }
        // Both lists grow together, so msgs[i] belongs to pids[i]; loading texts return earlier
        // and enter neither.
        msgs << m;
        pids << pid;
    }
    QStringList opened, addresses, msgs, loading;
    QList<qint32> pids;
    bool openResult = true;
};
