#include "QtTranslation.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QTranslator>

#include <cstring>
#include <mutex>
#include <utility>

namespace platform {

namespace {

// Qt's Russian catalogue, read the first time Qt asks for one of its texts.
// Nothing Qt shows while the windows are built and first drawn is its own
// (a context menu or a message box comes later), so the catalogue's pages
// stay out of the program's memory until then.
class QtCatalogue : public QTranslator
{
public:
    QtCatalogue(QString file, QObject *parent) : QTranslator(parent), m_file(std::move(file)) {}

    QString translate(const char *context, const char *sourceText, const char *disambiguation,
                      int n) const override
    {
        // Qt may ask from any of its threads. A damaged catalogue leaves
        // Qt's English, as a missing one does.
        std::call_once(m_loaded, [this] { static_cast<void>(m_catalogue.load(m_file)); });
        if (m_catalogue.isEmpty())
            return {};
        // The catalogue leaves the message box's "OK" in Latin letters; a
        // Russian desktop writes the button in Cyrillic ones.
        if (std::strcmp(context, "QPlatformTheme") == 0 && std::strcmp(sourceText, "OK") == 0)
            return QStringLiteral("ОК");
        return m_catalogue.translate(context, sourceText, disambiguation, n);
    }
    // Installing a translator that is not empty makes Qt ask it at once for
    // the direction of writing, which would read the catalogue; Russian is
    // written left to right, as Qt writes without any translation.
    bool isEmpty() const override { return true; }

private:
    QString m_file;
    mutable QTranslator m_catalogue;
    mutable std::once_flag m_loaded;
};

} // namespace

QString qtTranslationsDirectory()
{
    return QLibraryInfo::path(QLibraryInfo::TranslationsPath);
}

bool installQtTranslation(QCoreApplication &application, const QString &directory)
{
    // Named in full rather than through the locale, which must not matter.
    const QFileInfo file(QDir(directory), QStringLiteral("qtbase_ru.qm"));
    if (!file.isFile() || !file.isReadable())
        return false;
    QCoreApplication::installTranslator(new QtCatalogue(file.filePath(), &application));
    return true;
}

} // namespace platform
