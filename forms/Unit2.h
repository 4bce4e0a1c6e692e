/*
 * Declares a window of two buttons, two labels, an edit and a memo; its slots return to the menu
 * or show a message.
 */
#pragma once

#include "TButton.h"
#include "TEdit.h"
#include "TForm.h"
#include "TLabel.h"
#include "TMemo.h"

// Forming the lists of student groups.
class TForm2 : public TForm
{
    Q_OBJECT
    TFIELD(TButton, Button1)
    TFIELD(TLabel, Label1)
    TFIELD(TEdit, Edit1)
    TFIELD(TLabel, Label2)
    TFIELD(TMemo, Memo1)
    TFIELD(TButton, Button2)

public slots:
    void Button1Click(TObject *Sender);
    void Button2Click(TObject *Sender);
};

extern TForm2 *Form2;
