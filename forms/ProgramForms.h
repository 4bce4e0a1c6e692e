#pragma once

#include "TApplication.h"
#include "Unit1.h"
#include "Unit2.h"
#include "Unit3.h"

#include <memory>

// One window of the program, for what handles them all alike: the build's
// check of the definitions, the fuzzer, the tests and the benchmarks. The
// program's entry point names its windows itself, in the same order.
struct ProgramForm
{
    const QMetaObject *formClass;
    // A window of the class, owned by the caller and not yet loaded.
    std::unique_ptr<TForm> (*make)();
    // Has the application object create and load the window into its
    // global reference, as the entry point does.
    void (*create)();
};

// The main menu first: the first window created is the main window.
inline const ProgramForm ProgramForms[] = {
    {&TForm1::staticMetaObject,
     []() -> std::unique_ptr<TForm> { return std::make_unique<TForm1>(); },
     [] { Application->CreateForm(Form1); }},
    {&TForm2::staticMetaObject,
     []() -> std::unique_ptr<TForm> { return std::make_unique<TForm2>(); },
     [] { Application->CreateForm(Form2); }},
    {&TForm3::staticMetaObject,
     []() -> std::unique_ptr<TForm> { return std::make_unique<TForm3>(); },
     [] { Application->CreateForm(Form3); }},
};
