/*
 * Keeps visited places in a fixed array: push writes round it and takes the cursor along, while
 * stepBack moves the cursor alone.
 */
#include "workspace/RollbackRing.h"

namespace coffrel::workspace {

void RollbackRing::push(qint32 id, qint32 pos)
{
    m_write = m_write >= kSize ? 1 : m_write + 1;
    m_places[m_write - 1] = {id, pos};
    m_cursor = m_write;
}

void RollbackRing::updatePosition(qint32 id, qint32 pos)
{
    for (Place& p : m_places)
        if (p.id == id)
            p.pos = pos;
}

int RollbackRing::filled() const
{
    int n = 0;
    while (n < kSize && m_places[n].id != 0)
        ++n;
    return n;
}

RollbackRing::Place RollbackRing::stepBack()
{
    const int n = filled();
    if (n < 2)
        return {};
    // With 3 filled, a step from record 1 gives 0 and wraps to 3.
    --m_cursor;
    if (m_cursor < 1)
        m_cursor = n;
    return current();
}

}  // namespace coffrel::workspace
