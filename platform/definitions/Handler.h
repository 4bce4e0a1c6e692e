#pragma once

class QObject;
class TForm;

namespace platform {

// Calls a window's handler, by its method index, with the control that
// raised it. Handlers run inside the event loop: whatever one throws is
// shown by the program that owns the window, and the loop carries on.
void invokeHandler(TForm &form, int methodIndex, QObject *sender);

} // namespace platform
