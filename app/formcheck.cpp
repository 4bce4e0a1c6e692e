// Runs every form definition of the program through the form reader and
// checker at build time, so that a broken definition never reaches a user.
// Each window class finds its definition as it does at run time; a class
// defined twice, a class without a definition and a definition of no class
// of the program are refused too.

#include "FormChecker.h"
#include "FormDefinitions.h"
#include "Parser.h"
#include "ProgramForms.h"

#include <QFile>
#include <QFileInfo>
#include <QMetaObject>

#include <cstdio>
#include <optional>
#include <set>
#include <vector>

namespace {

// Reads a definition and checks it against the class it is meant for, or,
// with none, against no class: then only its reading can pass.
std::optional<formdef::FormError> check(const QString &path, const QMetaObject *formClass)
{
    const QString name = QFileInfo(path).fileName();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return formdef::FormError{name, {}, QStringLiteral("cannot be read")};
    auto read = formdef::readForm(file.readAll(), name);
    if (auto *failed = std::get_if<formdef::FormError>(&read))
        return *failed;
    const auto &root = std::get<formdef::ObjectNode>(read);
    if (!formClass)
        return formdef::FormError{
            name, root.classPosition,
            QStringLiteral("no window class '%1' in the program").arg(root.className)};
    return platform::checkForm(root, *formClass, name);
}

// The definition of each window class of the program, checked against it.
void checkProgramForms(const platform::FormDefinitions &definitions,
                       std::vector<formdef::FormError> &errors, std::set<QString> &checked)
{
    for (const ProgramForm &form : ProgramForms) {
        const QString className = QLatin1StringView(form.formClass->className());
        const QString path = definitions.pathOf(className);
        if (path.isEmpty()) {
            errors.push_back({className, {}, QStringLiteral("no form definition for this class")});
            continue;
        }
        checked.insert(QFileInfo(path).fileName());
        if (auto error = check(path, form.formClass))
            errors.push_back(std::move(*error));
    }
}

} // namespace

int main(int argc, char *argv[])
{
    QStringList paths;
    for (int i = 1; i < argc; ++i)
        paths << QString::fromLocal8Bit(argv[i]);
    const platform::FormDefinitions definitions(paths);

    std::vector<formdef::FormError> errors = definitions.duplicates();
    // By file name, as the messages name the files.
    std::set<QString> checked;
    for (const formdef::FormError &duplicate : errors)
        checked.insert(duplicate.file);
    checkProgramForms(definitions, errors, checked);
    for (const QString &path : paths)
        if (!checked.count(QFileInfo(path).fileName()))
            if (auto error = check(path, nullptr))
                errors.push_back(std::move(*error));

    for (const formdef::FormError &error : errors)
        std::fprintf(stderr, "%s\n", error.toString().toUtf8().constData());
    return errors.empty() ? 0 : 1;
}
