#pragma once

#include "FormError.h"

#include <QString>
#include <QStringList>

#include <map>
#include <vector>

namespace platform {

// The form definitions among a set of files, by the class that each one's
// top-level object names: the way a window finds its definition, at run
// time among the program's resources and at build time among the files the
// build checks. Only the head of each file is read.
class FormDefinitions
{
public:
    explicit FormDefinitions(const QStringList &paths);

    // The definitions built into the program.
    static const FormDefinitions &resources();

    // The file that defines the class, or an empty string.
    QString pathOf(const QString &className) const;
    // Every definition after the first that names an already defined class;
    // the build refuses them, and at run time the first one is used.
    const std::vector<formdef::FormError> &duplicates() const { return m_duplicates; }

private:
    std::map<QString, QString> m_byClass;
    std::vector<formdef::FormError> m_duplicates;
};

} // namespace platform
