#pragma once

class QAccessibleInterface;
class QObject;
class QString;

// Describes single-line fields in long mode to assistive technology: their
// text, caret and selection are those of Qt's line field, which keeps the
// text while the field draws and edits it itself.
class TEditAccessible
{
public:
    // Installed once as a factory (see LongFieldAccessible::describe).
    static QAccessibleInterface *create(const QString &className, QObject *object);
};
