#pragma once

#include "TButton.h"
#include "TEdit.h"
#include "TForm.h"
#include "TLabel.h"
#include "TMemo.h"

#include <functional>

// A window with one control of each kind, for the layer's own tests.
class TLayerForm : public TForm
{
    Q_OBJECT
    TFIELD(TButton, Button1)
    TFIELD(TEdit, Edit1)
    TFIELD(TMemo, Memo1)
    TFIELD(TButton, Button2)
    TFIELD(TLabel, Label1)

public slots:
    void Button1Click(TObject *Sender);
    void Button2Click(TObject *Sender);

public:
    int clicks = 0;
    QObject *lastSender = nullptr;
    // Runs inside Button1Click, for cases that look around from a handler.
    std::function<void()> onButton1;
};
