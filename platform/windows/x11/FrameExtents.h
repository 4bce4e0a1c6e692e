#pragma once

#include "FrameDecision.h"
#include "WindowManagerIdentity.h"
#include "XConnection.h"

#include <QMargins>

#include <optional>

// The frame the window manager puts round a top-level window, read off the
// window server and asked of the window manager; which of those readings
// to believe is FrameMemory's decision.
namespace platform::x11 {

class FrameExtents
{
public:
    explicit FrameExtents(WindowManagerIdentity &manager) : m_manager(manager) {}

    std::optional<QMargins> current(xcb_connection_t *connection, xcb_window_t id);
    std::optional<QMargins> expected(xcb_connection_t *connection, xcb_window_t id);
    // Whether the window is in its frame and in another state than normal.
    bool framedOutOfNormalState(xcb_connection_t *connection, xcb_window_t id);

    FrameMemory &memory() { return m_memory; }

private:
    WindowManagerIdentity &m_manager;
    FrameMemory m_memory;
};

} // namespace platform::x11
