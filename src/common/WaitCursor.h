#pragma once
// The hourglass while a long step runs, when asked for and there is a screen to show it on; put back when the
// object goes.
namespace coffrel {

class WaitCursor {
public:
    explicit WaitCursor(bool on = true);
    ~WaitCursor();
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    bool m_on;
};

}  // namespace coffrel
