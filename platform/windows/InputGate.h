#pragma once

#include <QObject>

namespace platform {

// Keeps input that reaches a hidden window from being acted on. The window
// server delivers keys to the window that last had its input focus, and it
// learns that a window was hidden only when it gets round to it: keys typed
// ahead, or repeated fast, still arrive at a window the program has already
// hidden. Acting on them would run that window's buttons behind the user's
// back, so they are dropped wherever they come from.
class InputGate : public QObject
{
    Q_OBJECT

public:
    // Installs the gate on the running application once.
    static void install();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    using QObject::QObject;
};

} // namespace platform
