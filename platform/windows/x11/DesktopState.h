#pragma once

#include "FrameExtents.h"
#include "FrameWatcher.h"
#include "PlacementWatch.h"
#include "WindowManagerIdentity.h"

#include <memory>

namespace platform::x11 {

// All the program remembers of the window manager and of what it has done
// with the program's windows, in one place for the process: the questions
// of WindowManager.h read and change it, and so does the frame watcher from
// the window server's events.
struct DesktopState
{
    WindowManagerIdentity manager;
    FrameExtents frames{manager};
    PlacementWatch placements;
    std::unique_ptr<FrameWatcher> watcher;
};

DesktopState &desktop();

} // namespace platform::x11
