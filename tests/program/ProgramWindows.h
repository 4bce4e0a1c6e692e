#pragma once

#include "ProgramForms.h"

#include <QTest>

#include <vector>

namespace uitest {

inline std::vector<TForm *> visibleForms()
{
    std::vector<TForm *> visible;
    for (TForm *form : std::initializer_list<TForm *>{Form1, Form2, Form3})
        if (form->isVisible())
            visible.push_back(form);
    return visible;
}

// Starts the program's windows as its entry point does: all three created
// hidden, then the main menu shown. True once the main menu is up and active
// and every window is built.
inline bool startProgram()
{
    Application->Initialize();
    for (const ProgramForm &form : ProgramForms)
        form.create();
    if (!visibleForms().empty())
        return false;
    Form1->Show();
    // The other windows are built once the main menu has been drawn.
    return QTest::qWaitForWindowActive(Form1) &&
           QTest::qWaitFor([] { return Application->allFormsBuilt(); });
}

} // namespace uitest
