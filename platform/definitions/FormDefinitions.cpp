#include "FormDefinitions.h"

#include "Lexer.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <optional>

namespace platform {

namespace {

struct Head
{
    QString className;
    formdef::Position classPosition;
};

// The class named in "object Name: Class" at the top of a definition; a file
// that does not start so is left out here, and the reader reports it.
std::optional<Head> readHead(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QString head = QString::fromUtf8(file.read(4096));
    try {
        formdef::Lexer lexer(head);
        const formdef::Token keyword = lexer.next();
        lexer.next(); // the window's name
        if (!keyword.isKeyword(QLatin1StringView("object")) || !lexer.next().isSymbol(u':'))
            return std::nullopt;
        const formdef::Token className = lexer.next();
        return Head{className.text, className.position};
    } catch (const formdef::SyntaxError &) {
        return std::nullopt;
    }
}

} // namespace

FormDefinitions::FormDefinitions(const QStringList &paths)
{
    for (const QString &path : paths) {
        const auto head = readHead(path);
        if (!head)
            continue;
        const auto [earlier, fresh] = m_byClass.emplace(head->className, path);
        if (!fresh)
            m_duplicates.push_back(formdef::FormError{
                QFileInfo(path).fileName(), head->classPosition,
                QStringLiteral("class '%1' is already defined in %2")
                    .arg(head->className, QFileInfo(earlier->second).fileName())});
    }
}

const FormDefinitions &FormDefinitions::resources()
{
    static const FormDefinitions found = [] {
        // Matched by their ending rather than by a name filter: Qt turns a
        // filter into a regular expression, and compiling that one pulls
        // some 400 KiB of the expression library into memory at every start.
        QStringList paths;
        QDirIterator files(QStringLiteral(":/forms"), QDir::Files);
        while (files.hasNext()) {
            const QString path = files.next();
            if (path.endsWith(QLatin1StringView(".form"), Qt::CaseInsensitive))
                paths << path;
        }
        return FormDefinitions(paths);
    }();
    return found;
}

QString FormDefinitions::pathOf(const QString &className) const
{
    const auto it = m_byClass.find(className);
    return it == m_byClass.end() ? QString() : it->second;
}

} // namespace platform
