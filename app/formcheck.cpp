// Runs every form definition of the program through the form reader and
// checker at build time, so that a broken definition never reaches a user.

#include "FormChecker.h"
#include "Unit1.h"
#include "Unit2.h"
#include "Unit3.h"
#include "formdef/Parser.h"

#include <QFile>
#include <QFileInfo>
#include <QMetaObject>

#include <algorithm>
#include <cstdio>
#include <iterator>

int main(int argc, char *argv[])
{
    const QMetaObject *const formClasses[] = {&TForm1::staticMetaObject, &TForm2::staticMetaObject,
                                              &TForm3::staticMetaObject};
    for (int i = 1; i < argc; ++i) {
        const QString path = QString::fromLocal8Bit(argv[i]);
        const QString name = QFileInfo(path).fileName();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "%s: cannot be read\n", qPrintable(name));
            return 1;
        }
        // The definition names its class; check it against that class.
        auto read = formdef::readForm(file.readAll(), name);
        std::optional<formdef::FormError> error;
        if (auto *failed = std::get_if<formdef::FormError>(&read)) {
            error = *failed;
        } else {
            const auto &root = std::get<formdef::ObjectNode>(read);
            const auto known = std::find_if(
                std::begin(formClasses), std::end(formClasses), [&](const QMetaObject *formClass) {
                    return root.className == QLatin1StringView(formClass->className());
                });
            if (known == std::end(formClasses))
                error = formdef::FormError{
                    name, root.classPosition,
                    QStringLiteral("no window class '%1' in the program").arg(root.className)};
            else
                error = platform::checkForm(root, **known, name);
        }
        if (error) {
            std::fprintf(stderr, "%s\n", error->toString().toUtf8().constData());
            return 1;
        }
    }
    return 0;
}
