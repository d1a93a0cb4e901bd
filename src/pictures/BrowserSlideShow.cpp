/*
 * Runs a slide show by calling the owner's step, then waiting on a one-shot timer whose timeout
 * calls the next step.
 */
#include "pictures/BrowserSlideShow.h"

#include <algorithm>

namespace coffrel::pictures {

BrowserSlideShow::BrowserSlideShow(QObject* parent) : QObject(parent)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        if (!m_running)
            return;
        if (m_stopRequested) {
            finish();
            return;
        }
        next();
    });
}

BrowserSlideShow::~BrowserSlideShow()
{
    m_timer.stop();
    m_running = false;
    // Dropped so that the owner is not called back during destruction.
    ended = nullptr;
}

// Replaces a running show without telling `ended`, and drops any pending stop request.
void BrowserSlideShow::start(std::function<bool()> step, std::function<int()> pauseMs)
{
    m_timer.stop();
    m_step = std::move(step);
    m_pause = std::move(pauseMs);
    m_running = true;
    m_stopRequested = false;
    m_steps = 0;
    next();
}

void BrowserSlideShow::next()
{
    ++m_steps;
    const bool shown = m_step && m_step();
    // The step may have stopped the show (a key handled while the picture loaded).
    if (!m_running)
        return;
    if (!shown) {
        finish();
        return;
    }
    m_timer.start(m_pause ? std::max(0, m_pause()) : 0);
}

void BrowserSlideShow::stop()
{
    if (!m_running)
        return;
    finish();
}

// The state is reset before the callback, so `ended` may start a new show.
void BrowserSlideShow::finish()
{
    m_timer.stop();
    m_running = false;
    m_stopRequested = false;
    if (ended)
        ended();
}

}  // namespace coffrel::pictures
