#pragma once

#include "FormChecker.h"
#include "FormError.h"
#include "SyntaxTree.h"

#include <QByteArrayView>

#include <optional>

class TForm;

namespace platform {

class FormBuilder
{
public:
    // Loads a definition into a window that has none yet. The definition is
    // checked in full first, so a faulty one leaves the window untouched.
    static std::optional<formdef::FormError> load(TForm &form, const formdef::ObjectNode &root,
                                                  const QString &file);
    static std::optional<formdef::FormError> load(TForm &form, QByteArrayView source,
                                                  const QString &file);
    // Builds a definition that has passed the check for the window's class,
    // which cannot fail.
    static void build(TForm &form, const CheckedForm &checked);
};

} // namespace platform
