// The hand-over as a bare Qt program: two plain windows, each with one
// button; Return on the focused button hides its window and shows the
// other. Each window is placed by its outer rectangle, as the program
// places its windows, with the frame asked of the window manager once.
// What the program's change of windows costs beyond this is its own.

#include "BenchWindow.h"

#include <QApplication>
#include <QPushButton>
#include <QWidget>

namespace {

struct Window
{
    QWidget widget;
    QPushButton *button = nullptr;
    QRect outer;
};

void setUp(Window &window, const QString &caption, const QString &text, const QRect &outer,
           const QRect &buttonPlace)
{
    window.widget.setWindowTitle(caption);
    window.button = new QPushButton(text, &window.widget);
    window.button->setGeometry(buttonPlace);
    // A push button outside a dialog ignores Return unless told otherwise.
    window.button->setAutoDefault(true);
    window.button->setFocus();
    window.outer = outer;
}

void show(Window &window, const QMargins &frame)
{
    const QRect client = window.outer.marginsRemoved(frame);
    window.widget.setGeometry(client);
    window.widget.show();
    window.widget.raise();
    window.widget.activateWindow();
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    Window menu, groups;
    setUp(menu, QStringLiteral("Перевод абитуриентов в студенты 1-го курса"),
          QStringLiteral("Сформировать студенческие группы"), QRect(367, 311, 400, 211),
          QRect(80, 16, 241, 49));
    setUp(groups, QStringLiteral("Сформировать списки студенческих групп"),
          QStringLiteral("Главное меню"), QRect(318, 226, 390, 291), QRect(104, 184, 169, 25));
    const QMargins frame = bench::frameOf(menu.widget);
    QObject::connect(menu.button, &QPushButton::clicked, [&] {
        menu.widget.hide();
        show(groups, frame);
    });
    QObject::connect(groups.button, &QPushButton::clicked, [&] {
        show(menu, frame);
        groups.widget.hide();
    });
    show(menu, frame);
    return application.exec();
}
