/*
 * Records one button's clicks and senders, and throws from the other's handler.
 */
#include "LayerForm.h"

#include <stdexcept>

void TLayerForm::Button1Click(TObject *Sender)
{
    ++clicks;
    lastSender = Sender;
    if (onButton1)
        onButton1();
}

void TLayerForm::Button2Click(TObject *)
{
    throw std::runtime_error("Сбой в обработчике");
}
