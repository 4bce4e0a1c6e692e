#pragma once

#include "SyntaxTree.h"

#include <QString>

namespace formdef {

// The single error type of the reader and the builder. Whoever detects a
// problem words the message; this type only adds the place.
struct FormError
{
    QString file;
    Position position;
    QString message;

    // "Unit2.form:14:5: unknown property 'Captoin' of TButton"
    QString toString() const
    {
        return QStringLiteral("%1:%2:%3: %4")
            .arg(file)
            .arg(position.line)
            .arg(position.column)
            .arg(message);
    }
};

} // namespace formdef
