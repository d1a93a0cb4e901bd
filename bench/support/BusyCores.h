#pragma once
// A busy machine made by the benchmark itself: `perCore` spinning threads for every core, for as long as the
// object lives and never longer than `limit` (each thread stops at that deadline on its own, so an aborted row
// cannot leave the machine loaded). Rows that measure parallel work on a shared machine run under it.
#include <QThread>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace benchpair {

class BusyCores {
public:
    explicit BusyCores(int perCore, std::chrono::seconds limit = std::chrono::seconds(20))
    {
        const int n = std::max(0, perCore) * std::max(1, QThread::idealThreadCount());
        const auto until = std::chrono::steady_clock::now() + limit;
        for (int i = 0; i < n; ++i)
            m_threads.emplace_back([this, until] {
                volatile unsigned sink = 0;
                while (!m_stop.load(std::memory_order_relaxed)) {
                    for (int k = 0; k < 20000; ++k)
                        sink = sink * 1664525u + 1013904223u;
                    if (std::chrono::steady_clock::now() > until)
                        break;
                }
            });
        // Let the spinners reach their cores before the first timed turn.
        std::this_thread::sleep_for(std::chrono::milliseconds(n ? 100 : 0));
    }
    ~BusyCores()
    {
        m_stop.store(true);
        for (auto& t : m_threads)
            t.join();
    }
    BusyCores(const BusyCores&) = delete;
    BusyCores& operator=(const BusyCores&) = delete;
    int threads() const { return int(m_threads.size()); }

private:
    std::atomic<bool> m_stop{false};
    std::vector<std::thread> m_threads;
};

}  // namespace benchpair
