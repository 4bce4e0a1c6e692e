#pragma once

#include <QString>

class QCoreApplication;

namespace platform {

// Where the system keeps Qt's own translations.
QString qtTranslationsDirectory();

// Gives Qt's own texts (the fields' context menus, the message boxes'
// buttons) in Russian, whatever the user's locale: every text of the program
// is Russian by design. The translation comes from qtbase_ru.qm in the
// directory; without it Qt keeps its English and false is returned.
bool installQtTranslation(QCoreApplication &application,
                          const QString &directory = qtTranslationsDirectory());

} // namespace platform
