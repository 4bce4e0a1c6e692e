#pragma once

#include "ClassRegistry.h"
#include "FormError.h"
#include "SyntaxTree.h"

#include <QByteArrayView>

#include <optional>
#include <variant>
#include <vector>

class QMetaObject;

namespace platform {

struct CheckedProperty
{
    const PropertyEntry *entry;
    Setting value;
};

struct CheckedControl
{
    QString name;
    const ClassEntry *entry;
    // The index of the window class's field that the control fills.
    int field;
    std::vector<CheckedProperty> properties;
};

// A definition that passed the check, with what the builder needs already
// found and converted: each object's class entry, field and settings.
struct CheckedForm
{
    QString name;
    std::vector<CheckedProperty> properties;
    std::vector<CheckedControl> controls;
};

using CheckResult = std::variant<CheckedForm, formdef::FormError>;

// Checks a definition and, when it passes, hands back what the builder needs.
CheckResult checkDefinition(const formdef::ObjectNode &root, const QMetaObject &formClass,
                            const QString &file);

// Checks a definition against the window class it is meant for: classes,
// properties, values, names, fields and handlers. Creates nothing, so the
// build can run it on every definition without a display.
std::optional<formdef::FormError> checkForm(const formdef::ObjectNode &root,
                                            const QMetaObject &formClass, const QString &file);

// Reads and checks a definition's text in one step.
std::optional<formdef::FormError> checkForm(QByteArrayView source, const QMetaObject &formClass,
                                            const QString &file);

// The index of a window class's own handler of that name, or -1 if the
// class declares none.
int findHandler(const QMetaObject &formClass, const QString &name);

} // namespace platform
