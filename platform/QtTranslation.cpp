#include "QtTranslation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <cstring>

namespace platform {

namespace {

// Qt's Russian catalogue leaves the message box's "OK" in Latin letters;
// a Russian desktop writes the button in Cyrillic ones.
class RussianButtonTexts : public QTranslator
{
public:
    using QTranslator::QTranslator;

    QString translate(const char *context, const char *sourceText, const char *, int) const override
    {
        if (std::strcmp(context, "QPlatformTheme") == 0 && std::strcmp(sourceText, "OK") == 0)
            return QStringLiteral("ОК");
        return {};
    }
    bool isEmpty() const override { return false; }
};

} // namespace

QString qtTranslationsDirectory()
{
    return QLibraryInfo::path(QLibraryInfo::TranslationsPath);
}

bool installQtTranslation(QCoreApplication &application, const QString &directory)
{
    auto *catalogue = new QTranslator(&application);
    // Named in full rather than through the locale, which must not matter.
    if (!catalogue->load(QStringLiteral("qtbase_ru"), directory) ||
        !QCoreApplication::installTranslator(catalogue)) {
        delete catalogue;
        return false;
    }
    // Installed last, so asked first.
    QCoreApplication::installTranslator(new RussianButtonTexts(&application));
    return true;
}

} // namespace platform
