#pragma once
// Converts an office document to PDF with LibreOffice headless, in the background: the program runs with an
// argument list (never through a shell), with a user profile and an output folder of its own inside the run's
// private temporary folder, and is stopped when it takes longer than the time limit.
#include <QObject>
#include <QProcess>
#include <QString>
#include <QTimer>
#include <memory>

namespace coffrel {

class OfficeConverter : public QObject {
    Q_OBJECT
public:
    explicit OfficeConverter(QObject* parent = nullptr);
    ~OfficeConverter() override;

    // The converter program; empty takes the one of the viewer hooks.
    void setProgram(const QString& program) { m_program = program; }
    QString program() const;
    bool available() const { return !program().isEmpty(); }
    // Starts converting `input` (a new conversion stops the one running). False when it cannot start; the
    // answer comes as converted or failed.
    bool convert(const QString& input);
    // Stops a running conversion and removes what it made.
    void cancel();
    bool isRunning() const { return m_process != nullptr; }
    // The PDF of the last conversion that succeeded, and its folder (removed by cancel and by the next
    // conversion).
    QString pdfPath() const { return m_pdf; }
    QString outputFolder() const { return m_outDir; }

signals:
    void converted(const QString& pdfPath);
    void failed(const QString& why);

private:
    void finish(int exitCode, QProcess::ExitStatus status);
    void stopProcess();
    void removeOutput();

    QString m_program;
    QString m_input, m_outDir, m_pdf;
    std::unique_ptr<QProcess> m_process;
    QTimer m_limit;
};

}  // namespace coffrel
