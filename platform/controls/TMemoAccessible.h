#pragma once

class QAccessibleInterface;
class QObject;
class QString;

// Describes multi-line fields in long mode to assistive technology: their
// text, caret and selection are those of the field's document, and the
// field itself tells where the characters of its long paragraphs stand.
class TMemoAccessible
{
public:
    // Installed once as a factory (see LongFieldAccessible::describe).
    static QAccessibleInterface *create(const QString &className, QObject *object);
};
