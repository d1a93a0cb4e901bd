#pragma once
// The ring of the 20 places shown last in the library tree: each an entry id and a reading position. The
// rollback goes back through it; it lives as long as the main window (another library keeps it).
#include <QtGlobal>
#include <array>

namespace coffrel::workspace {

class RollbackRing {
public:
    static constexpr int kSize = 20;
    struct Place {
        qint32 id = 0;
        qint32 pos = 0;
    };

    // Writes the next record (after the 20th the 1st again); the cursor stands on it.
    void push(qint32 id, qint32 pos);
    // Stores the position into every record of the id.
    void updatePosition(qint32 id, qint32 pos);
    // The number of records from the first up to the first empty one (20 when none is empty).
    int filled() const;
    // One step back: the cursor moves to the record before (wrapping to the last filled one); the place it
    // stands on then. nullopt-like: an id of 0 when fewer than two places were visited.
    Place stepBack();
    // Record n (1 to 20), the write index and the cursor (0 before the first push).
    Place at(int n) const { return n >= 1 && n <= kSize ? m_places[n - 1] : Place{}; }
    int writeIndex() const { return m_write; }
    int cursor() const { return m_cursor; }
    Place current() const { return at(m_cursor); }
    void clear() { *this = RollbackRing(); }

private:
    std::array<Place, kSize> m_places{};
    int m_write = 0;
    int m_cursor = 0;
};

}  // namespace coffrel::workspace
