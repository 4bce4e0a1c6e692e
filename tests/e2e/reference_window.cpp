// A bare Qt window, nothing of the program's own layer: the reference that
// shows whether a window manager treats every Qt program alike when the
// program seems to misbehave under it.
//
// Usage: e2e_reference_window TITLE X Y WIDTH HEIGHT [normal|maximized|iconic]

#include <QApplication>
#include <QStringList>
#include <QWidget>

#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    const QStringList args = QApplication::arguments();
    if (args.size() < 6 || args.size() > 7) {
        std::fputs("usage: e2e_reference_window TITLE X Y WIDTH HEIGHT "
                   "[normal|maximized|iconic]\n",
                   stderr);
        return 2;
    }
    const QString show = args.size() == 7 ? args[6] : QStringLiteral("normal");

    QWidget window;
    window.setWindowTitle(args[1]);
    window.setGeometry(args[2].toInt(), args[3].toInt(), args[4].toInt(), args[5].toInt());
    if (show == QLatin1String("maximized"))
        window.showMaximized();
    else if (show == QLatin1String("iconic"))
        window.showMinimized();
    else
        window.show();
    return application.exec();
}
