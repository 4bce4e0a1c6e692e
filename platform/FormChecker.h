#pragma once

#include "formdef/FormError.h"
#include "formdef/SyntaxTree.h"

#include <QByteArrayView>

#include <optional>

class QMetaObject;

namespace platform {

// Checks a definition against the window class it is meant for: classes,
// properties, values, names, fields and handlers. Creates nothing, so the
// build can run it on every definition without a display.
std::optional<formdef::FormError> checkForm(const formdef::ObjectNode &root,
                                            const QMetaObject &formClass, const QString &file);

// Reads and checks a definition's text in one step.
std::optional<formdef::FormError> checkForm(QByteArrayView source, const QMetaObject &formClass,
                                            const QString &file);

// The index of a window class's own handler or control field of that name,
// or -1 if the class declares none.
int findHandler(const QMetaObject &formClass, const QString &name);
int findField(const QMetaObject &formClass, const QString &name);

} // namespace platform
