/*
 * Each button hides the menu window and shows one of the others.
 */
#include "Unit1.h"

#include "Unit2.h"
#include "Unit3.h"

TForm1 *Form1 = nullptr;

void TForm1::Button1Click(TObject *)
{
    Form1->Hide();
    Form2->Show();
}

void TForm1::Button2Click(TObject *)
{
    Form1->Hide();
    Form3->Show();
}
