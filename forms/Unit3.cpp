/*
 * One button returns to the menu; the other only shows a message box.
 */
#include "Unit3.h"

#include "TApplication.h"
#include "Unit1.h"

TForm3 *Form3 = nullptr;

void TForm3::Button1Click(TObject *)
{
    Form1->Show();
    Form3->Hide();
    Form3->Close();
}

void TForm3::Button2Click(TObject *)
{
    Application->MessageBox("Создаётся приказ о назанчении старосты ", " ", 0);
}
