/*
 * Calls a form's method by index through Qt's meta-object system and turns whatever that method
 * throws into a message for the form's host, or for the log when it has none.
 */
#include "Handler.h"

#include "FormHost.h"
#include "TForm.h"

#include <exception>

namespace {

void report(TForm &form, const QString &message)
{
    if (platform::FormHost *host = form.host())
        host->reportError(message);
    else
        qWarning("%s", qPrintable(message));
}

} // namespace

void platform::invokeHandler(TForm &form, int methodIndex, QObject *sender)
{
    if (FormHost *host = form.host())
        host->beforeHandler();
    QObject *argument = sender;
    // Slot 0 would receive a return value, which is dropped here; slot 1 points to the argument.
    void *arguments[] = {nullptr, &argument};
    try {
        form.qt_metacall(QMetaObject::InvokeMetaMethod, methodIndex, arguments);
    } catch (const std::exception &error) {
        report(form, QString::fromUtf8(error.what()));
    } catch (...) {
        report(form, QStringLiteral("Неизвестная ошибка"));
    }
}
