// The main menu as a bare Qt program: the caption, the two buttons at their
// places, move, resize and show, and nothing else. No frame request, no
// style or font set-up: the least any Qt window costs to reach the screen.

#include <QApplication>
#include <QPushButton>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Перевод абитуриентов в студенты 1-го курса"));
    QPushButton groups(QStringLiteral("Сформировать студенческие группы"), &window);
    groups.setGeometry(80, 16, 241, 49);
    QPushButton heads(QStringLiteral("Назначить старост"), &window);
    heads.setGeometry(80, 88, 241, 49);
    window.move(367, 311);
    window.resize(400, 211);
    window.show();
    return application.exec();
}
