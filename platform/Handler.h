#pragma once

class QObject;
class TForm;

namespace platform {

// Calls a window's handler, by its method index, with the control that
// raised it. Lives beside the application object, which reports whatever
// the handler throws.
void invokeHandler(TForm &form, int methodIndex, QObject *sender);

} // namespace platform
