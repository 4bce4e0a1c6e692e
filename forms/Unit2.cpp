/*
 * One button returns to the menu; the other only shows a message box.
 */
#include "Unit2.h"

#include "TApplication.h"
#include "Unit1.h"

TForm2 *Form2 = nullptr;

void TForm2::Button1Click(TObject *)
{
    Form1->Show();
    Form2->Hide();
    Form2->Close();
}

void TForm2::Button2Click(TObject *)
{
    Application->MessageBox("Формируются студенческие группы в файл ...", " ", 0);
}
