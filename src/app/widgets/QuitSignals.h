#pragma once
// Termination signals (SIGTERM from `kill` and the session's end, SIGINT from Ctrl+C, SIGHUP from a closed
// terminal or a logout) end the program through its normal close: the signal handler only writes the signal's
// number into a socket pair, and a notifier hands it to the UI thread, where the owner closes the main window.
#include <QObject>
#include <functional>

class QSocketNotifier;

namespace coffrel {
class QuitSignals : public QObject {
    Q_OBJECT
public:
    // Installs the handlers; `onSignal` runs on the UI thread with the signal's number.
    explicit QuitSignals(std::function<void(int)> onSignal, QObject* parent = nullptr);
    // Puts the default handlers back.
    ~QuitSignals() override;
    // Signals received so far.
    int received() const { return m_received; }

private:
    void readSignal();
    std::function<void(int)> m_onSignal;
    QSocketNotifier* m_notifier = nullptr;
    int m_received = 0;
};
}  // namespace coffrel
