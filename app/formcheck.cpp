// Runs every form definition of the program through the form reader and
// checker at build time, so that a broken definition never reaches a user.

#include "FormBuilder.h"
#include "Unit1.h"
#include "Unit2.h"
#include "Unit3.h"

#include <QFile>
#include <QFileInfo>
#include <QMetaObject>

#include <cstdio>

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
        const QByteArray source = file.readAll();
        // The definition names its class; check it against that class.
        std::optional<formdef::FormError> error;
        bool known = false;
        for (const QMetaObject *formClass : formClasses) {
            error = platform::checkForm(source, *formClass, name);
            known = !error ||
                    !error->message.startsWith(QLatin1StringView("the definition is of class"));
            if (known)
                break;
        }
        if (error) {
            std::fprintf(stderr, "%s\n", error->toString().toUtf8().constData());
            return 1;
        }
    }
    return 0;
}
