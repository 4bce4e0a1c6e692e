/*
 * One button's handler counts clicks and keeps the sender, the other's throws.
 */
#include "LayerForm.h"

#include <stdexcept>

void TLayerForm::Button1Click(TObject *Sender)
{
    ++clicks;
    lastSender = Sender;
}

void TLayerForm::Button2Click(TObject *)
{
    throw std::runtime_error("Сбой в обработчике");
}
