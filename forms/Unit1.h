#pragma once

#include "TButton.h"
#include "TForm.h"

// The main menu: one button for each of the two tasks.
class TForm1 : public TForm
{
    Q_OBJECT
    TFIELD(TButton, Button1)
    TFIELD(TButton, Button2)

public slots:
    void Button1Click(TObject *Sender);
    void Button2Click(TObject *Sender);
};

extern TForm1 *Form1;
