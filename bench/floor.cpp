// The main menu written by hand in plain Qt: the least that showing this
// window costs, against which the program's start-up is compared.

#include "BenchWindow.h"

#include <QApplication>
#include <QPushButton>
#include <QWidget>

int main(int argc, char *argv[])
{
    bench::prepareEnvironment();
    QApplication application(argc, argv);
    bench::prepareApplication();

    QWidget window;
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(11);
    window.setFont(font);
    window.setWindowTitle(QStringLiteral("Перевод абитуриентов в студенты 1-го курса"));

    auto *groups = new QPushButton(QStringLiteral("Сформировать студенческие группы"), &window);
    groups->setGeometry(80, 16, 241, 49);
    auto *heads = new QPushButton(QStringLiteral("Назначить старост"), &window);
    heads->setGeometry(80, 88, 241, 49);
    groups->setFocus();

    bench::placeByOuterRect(window, QRect(367, 311, 400, 211));
    window.show();
    return application.exec();
}
