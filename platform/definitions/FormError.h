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

    // "Unit2.form:14:5: unknown property 'Captoin' of TButton"; an error
    // of no place in the text, such as a missing definition, has no line
    // and column: "TForm4: no form definition for this class".
    QString toString() const
    {
        if (position.line == 0)
            return QStringLiteral("%1: %2").arg(file, message);
        return QStringLiteral("%1:%2:%3: %4")
            .arg(file)
            .arg(position.line)
            .arg(position.column)
            .arg(message);
    }
};

} // namespace formdef
