/*
 * Declares a window of two buttons, two labels and two edits; its slots return to the menu or show
 * a message.
 */
#pragma once

#include "TButton.h"
#include "TEdit.h"
#include "TForm.h"
#include "TLabel.h"

// Appointing group heads.
class TForm3 : public TForm
{
    Q_OBJECT
    TFIELD(TButton, Button1)
    TFIELD(TEdit, Edit1)
    TFIELD(TLabel, Label1)
    TFIELD(TButton, Button2)
    TFIELD(TLabel, Label2)
    TFIELD(TEdit, Edit2)

public slots:
    void Button1Click(TObject *Sender);
    void Button2Click(TObject *Sender);
};

extern TForm3 *Form3;
