#pragma once
// A bound on the pixels that threads decode at once. A batch (the picture converter, a page of the thumbnail
// grid) decodes its pictures side by side on the pool's threads; each takes the pixels of its picture before it
// decodes and gives them back when it is done, so the memory in flight stays within the budget (times what one
// picture's conversion needs) whatever the number of threads: eight pictures of the largest size allowed never
// decode together. A picture larger than the whole budget waits until nothing else is held and then goes alone
// (a caller that would rather not decode it asks budget() first).
#include <QtGlobal>
#include <condition_variable>
#include <mutex>

namespace coffrel {

class PixelBudget {
public:
    explicit PixelBudget(qint64 budget) : m_budget(budget < 1 ? 1 : budget) {}
    PixelBudget(const PixelBudget&) = delete;
    PixelBudget& operator=(const PixelBudget&) = delete;

    // Waits until n pixels fit (or, for more than the budget, until nothing is held), then holds them.
    void take(qint64 n);
    void give(qint64 n);
    qint64 budget() const { return m_budget; }
    qint64 held() const;
    // The most ever held at once.
    qint64 peak() const;

    // Holds n pixels for its lifetime.
    class Hold {
    public:
        Hold(PixelBudget& b, qint64 n) : m_b(b), m_n(n < 0 ? 0 : n) { m_b.take(m_n); }
        ~Hold() { m_b.give(m_n); }
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

    private:
        PixelBudget& m_b;
        qint64 m_n;
    };

private:
    const qint64 m_budget;
    qint64 m_held = 0, m_peak = 0;
    quint64 m_nextTicket = 0, m_serving = 0;
    mutable std::mutex m_mutex;
    std::condition_variable m_freed;
};

}  // namespace coffrel
