// Feeds arbitrary bytes to the form reader and then to the checker, against
// each of the program's window classes. Besides crashes, hangs, leaks and
// undefined behaviour, which the sanitizers catch, it insists that every
// error points at a real place in the input and that every node of an
// accepted definition does too, since people find a mistake by its place.

#include "FormChecker.h"
#include "ProgramForms.h"
#include "formdef/Parser.h"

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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArrayView input(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString file = QStringLiteral("fuzz.form");
    const auto lines = lineLengths(input);

    const formdef::ReadResult read = formdef::readForm(input, file);
    if (const auto *error = std::get_if<formdef::FormError>(&read)) {
        requireInside(error->position, lines, "reader error", error->message);
        if (error->message.isEmpty()) {
            std::fprintf(stderr, "reader error without a message\n");
            std::abort();
        }
        return 0;
    }
    const auto &root = std::get<formdef::ObjectNode>(read);
    requireInside(root, lines);

    for (const ProgramForm &form : ProgramForms) {
        if (const auto error = platform::checkForm(root, *form.formClass, file)) {
            requireInside(error->position, lines, "checker error", error->message);
            if (error->message.isEmpty()) {
                std::fprintf(stderr, "checker error without a message\n");
                std::abort();
            }
        }
    }
    return 0;
}
