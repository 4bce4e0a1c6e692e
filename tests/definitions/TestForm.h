#pragma once

#include "TButton.h"
#include "TEdit.h"
#include "TForm.h"
#include "TLabel.h"
#include "TMemo.h"

// A window with one control of each class. Its handler records who raised
// it, and NotAHandler has a signature that no handler may have.
class TTestForm : public TForm
{
    Q_OBJECT
    TFIELD(TButton, Button1)
    TFIELD(TEdit, Edit1)
    TFIELD(TLabel, Label1)
    TFIELD(TMemo, Memo1)

public:
    QObject *lastSender = nullptr;
    int clicks = 0;

public slots:
    void Button1Click(TObject *Sender)
    {
        lastSender = Sender;
        ++clicks;
    }
    void NotAHandler(int) {}
};

// Three controls of one kind, to see the tab order follow TabOrder alone.
class TThreeButtonForm : public TForm
{
    Q_OBJECT
    TFIELD(TButton, Button1)
    TFIELD(TButton, Button2)
    TFIELD(TButton, Button3)
};
