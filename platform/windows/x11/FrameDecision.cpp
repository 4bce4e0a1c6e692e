#include "FrameDecision.h"

namespace platform {

bool FrameMemory::stateWritten(WindowId window, bool outOfNormalToToolkit, Time now)
{
    if (!outOfNormalToToolkit && !m_seenOutOfNormalState.count(window))
        return false;
    m_extentsAwaited[window] = now + extentsAnnouncementWait;
    return true;
}

void FrameMemory::stateRead(WindowId window, bool normal)
{
    if (normal)
        m_seenOutOfNormalState.erase(window);
    else
        m_seenOutOfNormalState.insert(window);
}

bool FrameMemory::awaitingExtents(WindowId window, Time now)
{
    const auto found = m_extentsAwaited.find(window);
    if (found == m_extentsAwaited.end())
        return false;
    if (now < found->second)
        return true;
    m_extentsAwaited.erase(found);
    return false;
}

std::optional<QMargins>
FrameMemory::look(WindowId window, const WindowManagerInfo &manager, FrameFacts facts, Time now,
                  const std::function<std::optional<QMargins>()> &frameWindowMargins)
{
    facts.managerRuns = manager.runs;
    facts.reportsFrames = manager.reportsFrames;
    // Without a window manager the state left on the window is nobody's.
    if (manager.runs)
        stateRead(window, facts.inNormalState);
    else
        facts.inNormalState = true;
    facts.extentsAwaited = awaitingExtents(window, now);
    switch (frameSource(facts)) {
    case FrameSource::Unknown:
        return std::nullopt;
    case FrameSource::Extents:
        return rememberFramed(window, manager, *facts.extents);
    case FrameSource::FrameWindow: {
        const auto margins = frameWindowMargins();
        return margins ? std::optional(remember(manager, *margins)) : std::nullopt;
    }
    case FrameSource::None:
        break;
    }
    return manager.runs ? remember(manager, QMargins()) : QMargins();
}

FrameExpectation FrameMemory::expected(WindowId window, const WindowManagerInfo &manager) const
{
    using Way = FrameExpectation::Way;
    if (!manager.runs && m_last && m_last->check == manager.check)
        return {Way::Remembered, m_last->margins};
    if (!manager.reportsFrames)
        return {};
    // Asking the window manager would only make it work out the same frame
    // again, on the way of every change of window.
    if (const auto framed = m_framed.find(window);
        framed != m_framed.end() && framed->second.check == manager.check)
        return {Way::RememberedForWindow, framed->second.margins};
    return {Way::Ask, {}};
}

QMargins FrameMemory::remember(const WindowManagerInfo &manager, QMargins margins)
{
    m_last = Remembered{manager.check, margins};
    return margins;
}

QMargins FrameMemory::rememberFramed(WindowId window, const WindowManagerInfo &manager,
                                     QMargins margins)
{
    // A window manager may give a window no frame for a moment while it
    // takes it over or lets it go; asking again costs only time.
    if (!margins.isNull())
        m_framed[window] = Remembered{manager.check, margins};
    return remember(manager, margins);
}

} // namespace platform
