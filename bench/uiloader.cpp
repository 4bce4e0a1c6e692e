// The main menu read from a Qt Designer file at run time: what the usual
// Qt way of keeping a window's design outside the code costs.

#include "BenchWindow.h"

#include <QApplication>
#include <QFile>
#include <QUiLoader>
#include <QWidget>

#include <cstdio>
#include <memory>

int main(int argc, char *argv[])
{
    bench::prepareEnvironment();
    QApplication application(argc, argv);
    bench::prepareApplication();

    QFile file(QStringLiteral(":/bench/MainMenu.ui"));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fputs("the window's design is missing\n", stderr);
        return 1;
    }
    QUiLoader loader;
    std::unique_ptr<QWidget> window(loader.load(&file));
    if (!window) {
        std::fprintf(stderr, "%s\n", qPrintable(loader.errorString()));
        return 1;
    }
    // A Designer file gives font sizes in points only; the design's size is
    // in pixels.
    QFont font = window->font();
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(11);
    window->setFont(font);
    if (auto *first = window->findChild<QWidget *>(QStringLiteral("Button1")))
        first->setFocus();
    bench::placeByOuterRect(*window, QRect(367, 311, 400, 211));
    window->show();
    return application.exec();
}
