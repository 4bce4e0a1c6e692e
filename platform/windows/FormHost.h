#pragma once

#include <QString>

class TForm;

namespace platform {

// What a window needs to know of the program that owns it: which window is
// the main one, how to end the program, which window the user last worked
// in, and what to do around a handler of the window's events. The
// application object answers for it, so that windows need not know the
// application, which builds them.
class FormHost
{
public:
    virtual TForm *mainForm() const = 0;
    virtual void endProgram() = 0;
    virtual TForm *lastActiveForm() const = 0;
    virtual void noteActiveForm(TForm *form) = 0;
    // Called before any handler runs, so that it finds every window whole.
    virtual void beforeHandler() = 0;
    // Shows what a handler threw to the user.
    virtual void reportError(const QString &message) = 0;

protected:
    ~FormHost() = default;
};

} // namespace platform
