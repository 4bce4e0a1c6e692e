// Feeds arbitrary bytes to the form reader and then to the checker, against
// each of the program's window classes, and builds into a window whatever the
// checker accepts: the builder relies on the check, so a definition that
// passes it and still fails or crashes the build is a fault of one of them.
// Besides crashes, hangs, leaks and undefined behaviour, which the sanitizers
// catch, it insists that every error points at a real place in the input and
// that every node of an accepted definition does too, since people find a
// mistake by its place.

#include "FormBuilder.h"
#include "FormChecker.h"
#include "Parser.h"
#include "ProgramForms.h"

#include <QApplication>
#include <QByteArrayView>
#include <QMetaObject>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// The number of bytes in each line of the input, the last one included even
// when it is empty. A column counts characters, so it is never more than the
// line's bytes plus one (one past the end is where the end of file is met).
std::vector<qsizetype> lineLengths(QByteArrayView input)
{
    std::vector<qsizetype> lengths{0};
    for (const char c : input) {
        if (c == '\n')
            lengths.push_back(0);
        else
            ++lengths.back();
    }
    return lengths;
}

void requireInside(const formdef::Position &position, const std::vector<qsizetype> &lines,
                   const char *what, const QString &message = {})
{
    const bool inside = position.line >= 1 && position.column >= 1 &&
                        size_t(position.line) <= lines.size() &&
                        position.column <= lines[size_t(position.line) - 1] + 1;
    if (inside)
        return;
    std::fprintf(stderr, "%s at %d:%d is outside the input (%zu lines): %s\n", what, position.line,
                 position.column, lines.size(), qPrintable(message));
    std::abort();
}

void requireInside(const formdef::Value &value, const std::vector<qsizetype> &lines)
{
    requireInside(value.position, lines, "value");
    for (const formdef::Value &item : value.items)
        requireInside(item, lines);
}

void requireInside(const formdef::ObjectNode &node, const std::vector<qsizetype> &lines)
{
    requireInside(node.position, lines, "object", node.name);
    requireInside(node.classPosition, lines, "class name", node.className);
    for (const formdef::Property &property : node.properties) {
        requireInside(property.position, lines, "property", property.name);
        requireInside(property.value, lines);
    }
    for (const formdef::ObjectNode &child : node.children)
        requireInside(child, lines);
}

void requireMessage(const formdef::FormError &error, const std::vector<qsizetype> &lines,
                    const char *who)
{
    requireInside(error.position, lines, who, error.message);
    if (error.message.isEmpty()) {
        std::fprintf(stderr, "%s without a message\n", who);
        std::abort();
    }
}

void requireBuilds(const ProgramForm &form, const formdef::ObjectNode &root, const QString &file)
{
    const auto window = form.make();
    if (const auto error = platform::FormBuilder::load(*window, root, file)) {
        std::fprintf(stderr, "the checker accepts for %s what the builder refuses: %s\n",
                     form.formClass->className(), qPrintable(error->toString()));
        std::abort();
    }
}

} // namespace

// Windows are built on the offscreen platform, so no display is needed. The
// application lives until the process ends, with the caches of the fonts
// that the inputs asked for, as in a program that never exits.
extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication *const application = new QApplication(*argc, *argv);
    Q_UNUSED(application);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArrayView input(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString file = QStringLiteral("fuzz.form");
    const auto lines = lineLengths(input);

    const formdef::ReadResult read = formdef::readForm(input, file);
    if (const auto *error = std::get_if<formdef::FormError>(&read)) {
        requireMessage(*error, lines, "reader error");
        return 0;
    }
    const auto &root = std::get<formdef::ObjectNode>(read);
    requireInside(root, lines);

    for (const ProgramForm &form : ProgramForms) {
        if (const auto error = platform::checkForm(root, *form.formClass, file))
            requireMessage(*error, lines, "checker error");
        else
            requireBuilds(form, root, file);
    }
    return 0;
}
