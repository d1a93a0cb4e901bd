/*
 * Runs one LibreOffice conversion at a time, and a non-null m_process is what marks it as running.
 * convert starts the process and the time limit; then finish, the timeout or cancel ends it. The
 * first two answer with a signal, cancel stays silent. The output folder lives until the next
 * cancel, convert or destruction, so a receiver must be done with the PDF by then.
 */
#include "viewers/OfficeConverter.h"

#include <signal.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include "common/clsFilePath.h"
#include "viewers/ViewerHooks.h"
#include "viewers/ViewerTempFiles.h"

namespace coffrel {

OfficeConverter::OfficeConverter(QObject* parent) : QObject(parent)
{
    m_limit.setSingleShot(true);
    connect(&m_limit, &QTimer::timeout, this, [this] {
        if (!m_process)
            return;
        stopProcess();
        removeOutput();
        emit failed(QStringLiteral("转换超时"));
    });
}

OfficeConverter::~OfficeConverter()
{
    cancel();
}

QString OfficeConverter::program() const
{
    if (!m_program.isEmpty())
        return m_program;
    const auto& h = viewerHooks();
    return h.officeProgram ? h.officeProgram() : QString();
}

bool OfficeConverter::convert(const QString& input)
{
    // Comes before the checks, so the previous PDF is gone even when this call returns false.
    cancel();
    const QString prog = program();
    const QFileInfo fi(input);
    if (prog.isEmpty() || !fi.isFile())
        return false;
    m_outDir = makePrivateFolder(QStringLiteral("office"));
    if (m_outDir.isEmpty())
        return false;
    // A profile of its own, so a LibreOffice the user has open is neither used nor disturbed.
    const QString profile = tmpFolder + QStringLiteral("office-profile");
    QDir().mkpath(profile);
    QFile::setPermissions(profile, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    m_input = fi.absoluteFilePath();  // absolute: never read as an option
    m_process = std::make_unique<QProcess>();
    m_process->setStandardOutputFile(QProcess::nullDevice());
    m_process->setStandardErrorFile(QProcess::nullDevice());
    // Makes the child leader of a new process group whose id is its pid; stopProcess relies on
    // that to reach the helpers.
    m_process->setChildProcessModifier([] { ::setsid(); });
    connect(m_process.get(), &QProcess::finished, this, &OfficeConverter::finish);
    m_process->start(prog,
                     {QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profile).toString(),
                      QStringLiteral("--headless"), QStringLiteral("--norestore"), QStringLiteral("--convert-to"),
                      QStringLiteral("pdf"), QStringLiteral("--outdir"), QDir::toNativeSeparators(m_outDir), m_input});
    if (!m_process->waitForStarted(5000)) {
        m_process.reset();
        removeOutput();
        return false;
    }
    m_limit.start(viewerHooks().officeTimeLimitMs);
    return true;
}

void OfficeConverter::finish(int exitCode, QProcess::ExitStatus status)
{
    if (!m_process)
        return;
    m_limit.stop();
    // Let go of the process after this signal has been delivered.
    m_process.release()->deleteLater();
    // Only the last extension is replaced: "a.b.docx" is expected as "a.b.pdf".
    const QString pdf = m_outDir + QFileInfo(m_input).completeBaseName() + QStringLiteral(".pdf");
    if (status == QProcess::NormalExit && exitCode == 0 && QFileInfo(pdf).isFile()) {
        m_pdf = pdf;
        // m_process is already empty here, so a slot may call convert again; the local pdf
        // outlives the clearing of m_pdf.
        emit converted(pdf);
        return;
    }
    removeOutput();
    emit failed(QStringLiteral("转换失败"));
}

void OfficeConverter::cancel()
{
    m_limit.stop();
    stopProcess();
    removeOutput();
}

void OfficeConverter::stopProcess()
{
    if (!m_process)
        return;
    // Cut off first, so the kill below does not reach finish and report a failure.
    m_process->disconnect(this);
    // The converter starts helpers of its own: the whole process group goes.
    const qint64 pid = m_process->processId();
    // A negative pid addresses the group. The test matters because kill with 0 would hit this
    // program's own group.
    if (pid > 0)
        ::kill(-pid_t(pid), SIGKILL);
    m_process->kill();
    m_process->waitForFinished(2000);
    m_process.reset();
}

void OfficeConverter::removeOutput()
{
    // An empty path would make QDir mean the current directory, and that would be deleted.
    if (!m_outDir.isEmpty())
        QDir(m_outDir).removeRecursively();
    m_outDir.clear();
    m_pdf.clear();
}

}  // namespace coffrel
