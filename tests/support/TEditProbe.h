// What tests read and set of the single-line field in long mode, which is
// no part of the field's interface.

#pragma once

#include "EditLongMode.h"
#include "TEdit.h"

class TEditProbe
{
public:
    explicit TEditProbe(TEdit &edit) : m_edit(edit) {}

    // The first character laid out, which may be partly scrolled out of
    // view, and how many pixels of it and the ones after it are out of view
    // to the left; 0 and 0 outside long mode.
    int firstVisibleCharacter() const { return mode() ? mode()->firstVisible() : 0; }
    int scrolledPixels() const { return mode() ? mode()->scrolled() : 0; }
    // Shows the text from there, for a field that is to show its text as
    // another one does.
    void showFrom(int first, int scrolled)
    {
        if (mode())
            mode()->showFrom(first, scrolled);
    }

private:
    EditLongMode *mode() const { return m_edit.m_longMode.get(); }

    TEdit &m_edit;
};
