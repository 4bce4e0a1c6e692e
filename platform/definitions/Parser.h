#pragma once

#include "FormError.h"
#include "SyntaxTree.h"

#include <QByteArrayView>

#include <variant>

namespace formdef {

using ReadResult = std::variant<ObjectNode, FormError>;

// Reads one form definition: a single top-level object. Syntax only; what
// the names mean is the checker's business.
ReadResult readForm(QByteArrayView source, const QString &fileName);

} // namespace formdef
