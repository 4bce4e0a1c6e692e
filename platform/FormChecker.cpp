/*
 * Decides whether a parsed form definition fits a window class, going by the class's Qt
 * meta-object and the tables of the class registry. Checker looks at the root's class and
 * properties first, then at each child's class, properties, name and field, and last at the fields
 * that no object has filled. The first mismatch throws a FormError that carries its position in
 * the definition; checkForm catches it and returns it, so a caller gets one error at a time, or
 * nullopt. The functions that apply properties rely on what is enforced here, such as known colour
 * names.
 */
#include "FormChecker.h"

#include "ClassRegistry.h"
#include "TForm.h"
#include "formdef/Parser.h"

#include <QMetaMethod>
#include <QMetaObject>
#include <QMetaProperty>

#include <map>

namespace platform {

using formdef::FormError;
using formdef::ObjectNode;
using formdef::Position;
using formdef::Property;
using formdef::Value;

namespace {

// Words the value that was found, for the end of a message such as "expects a string, not 5".
// Strings, sets and lists are named by their kind only, without their contents.
QString describe(const Value &value)
{
    switch (value.kind) {
    case Value::Kind::Integer:
        return QString::number(value.integer);
    case Value::Kind::String:
        return QStringLiteral("a string");
    case Value::Kind::Identifier:
        return QStringLiteral("'%1'").arg(value.text);
    case Value::Kind::Set:
        return QStringLiteral("a set");
    case Value::Kind::List:
        return QStringLiteral("a list");
    }
    return {};
}

// Words the same limits that kindOf and inRange enforce, so a change to a type has to be made in
// all three.
QString expectation(ValueType type)
{
    switch (type) {
    case ValueType::Integer:
        return QStringLiteral("an integer");
    case ValueType::Count:
        return QStringLiteral("an integer of 0 or more");
    case ValueType::Positive:
        return QStringLiteral("an integer of 1 or more");
    case ValueType::NonZero:
        return QStringLiteral("an integer other than 0");
    case ValueType::Text:
        return QStringLiteral("a string");
    case ValueType::StringList:
        return QStringLiteral("a list of strings");
    case ValueType::Boolean:
        return QStringLiteral("True or False");
    case ValueType::Colour:
        return QStringLiteral("a colour");
    case ValueType::FontStyles:
        return QStringLiteral("a set of font styles");
    case ValueType::Handler:
        return QStringLiteral("a handler name");
    }
    return {};
}

// Gives the kind of syntax that a type has to be written in. Boolean, colour and handler values
// all arrive as plain identifiers; which names are allowed is left to checkValue.
Value::Kind kindOf(ValueType type)
{
    switch (type) {
    case ValueType::Integer:
    case ValueType::Count:
    case ValueType::Positive:
    case ValueType::NonZero:
        return Value::Kind::Integer;
    case ValueType::Text:
        return Value::Kind::String;
    case ValueType::StringList:
        return Value::Kind::List;
    case ValueType::FontStyles:
        return Value::Kind::Set;
    case ValueType::Boolean:
    case ValueType::Colour:
    case ValueType::Handler:
        break;
    }
    return Value::Kind::Identifier;
}

// Types without a limit, those that are not numbers included, fall to the default and pass, so
// checkValue can call this for every type.
bool inRange(ValueType type, qint64 value)
{
    switch (type) {
    case ValueType::Count:
        return value >= 0;
    case ValueType::Positive:
        return value >= 1;
    case ValueType::NonZero:
        return value != 0;
    default:
        return true;
    }
}

QString oneOf(const QStringList &names)
{
    return QStringLiteral("expected one of %1").arg(names.join(QLatin1StringView(", ")));
}

// The fields that a window class declares itself, beyond what every window has.
int fieldIndex(const QMetaObject &formClass, const QString &name)
{
    // The lookup also finds inherited properties, such as objectName, but their indices all come
    // before the class's own. Comparing with TForm's count therefore turns away both those and the
    // -1 for a name not found.
    const int index = formClass.indexOfProperty(name.toUtf8().constData());
    if (index < TForm::staticMetaObject.propertyCount())
        return -1;
    // Only a property that holds a pointer to a QObject class counts as a control field; one of
    // type int, say, gives -1.
    return formClass.property(index).metaType().flags() & QMetaType::PointerToQObject ? index : -1;
}

class Checker
{
public:
    Checker(const QMetaObject &formClass, const QString &file) : m_form(formClass), m_file(file) {}

    void check(const ObjectNode &root)
    {
        // The name has to be that of the window class itself; a base class such as TForm is not
        // accepted.
        if (root.className != QLatin1StringView(m_form.className()))
            fail(root.classPosition,
                 QStringLiteral("the definition is of class '%1', not '%2'")
                     .arg(root.className, QLatin1StringView(m_form.className())));
        checkProperties(root, formClassEntry(), root.className);
        std::map<QString, Position> names;
        // The keys are property indices, so that the loop over the class's fields below can look
        // up which ones have an object.
        std::map<int, QString> filled;
        for (const ObjectNode &child : root.children) {
            // Has to come before checkField, which uses the result of findControlClass without
            // testing it for null.
            checkControl(child);
            // When the name is already there, emplace leaves the entry as it was, so earlier still
            // holds the first use for the message.
            const auto [earlier, fresh] = names.emplace(child.name, child.position);
            if (!fresh)
                fail(child.position,
                     QStringLiteral("duplicate object name '%1', first used at %2:%3")
                         .arg(child.name)
                         .arg(earlier->second.line)
                         .arg(earlier->second.column));
            filled.emplace(checkField(child), child.name);
        }
        // The reverse check: each control field that the class adds to TForm's needs an object. A
        // missing one has no place of its own in the definition, so the error points at the root.
        for (int i = TForm::staticMetaObject.propertyCount(); i < m_form.propertyCount(); ++i) {
            const QMetaProperty field = m_form.property(i);
            if ((field.metaType().flags() & QMetaType::PointerToQObject) && !filled.count(i))
                fail(root.position,
                     QStringLiteral("field '%1' of %2 has no object in the definition")
                         .arg(QLatin1StringView(field.name()), root.className));
        }
    }

private:
    // Throwing ends the whole walk. As this never returns, the code after a failed test can count
    // on the condition, for example on entry not being null.
    [[noreturn]] void fail(Position position, const QString &message) const
    {
        throw FormError{m_file, position, message};
    }

    void checkControl(const ObjectNode &node)
    {
        const ClassEntry *entry = findControlClass(node.className);
        if (!entry) {
            QStringList known;
            for (const ClassEntry *control : controlClasses())
                known << QLatin1StringView(control->name);
            fail(node.classPosition,
                 QStringLiteral("unknown class '%1'; %2").arg(node.className, oneOf(known)));
        }
        // Only the window holds objects, which is why check looks at one level of children and
        // does not recurse.
        if (!node.children.empty())
            fail(node.children.front().position,
                 QStringLiteral("a %1 cannot hold other objects").arg(node.className));
        checkProperties(node, *entry, node.className);
    }

    // Returns the index of the field that the object fills; check collects these to find the
    // fields left over.
    int checkField(const ObjectNode &node) const
    {
        const int index = fieldIndex(m_form, node.name);
        if (index < 0)
            fail(node.position, QStringLiteral("%1 has no field '%2'")
                                    .arg(QLatin1StringView(m_form.className()), node.name));
        const QMetaObject *fieldClass = m_form.property(index).metaType().metaObject();
        const ClassEntry *entry = findControlClass(node.className);
        // A class counts as inheriting itself, so the field's type may be the object's own class
        // or a base of it. The meta-object is null when Qt has none for the pointer's type; that
        // fails too, with "?" as the name.
        if (!fieldClass || !entry->metaObject->inherits(fieldClass))
            fail(node.classPosition,
                 QStringLiteral("field '%1' of %2 is a %3, not a %4")
                     .arg(node.name, QLatin1StringView(m_form.className()),
                          QLatin1StringView(fieldClass ? fieldClass->className() : "?"),
                          node.className));
        return index;
    }

    // Serves the window and the controls alike; only the table passed as entry differs. For each
    // property an unknown name is reported first, then a repeated one, then a wrong value.
    void checkProperties(const ObjectNode &node, const ClassEntry &entry, const QString &className)
    {
        std::map<QString, Position> seen;
        for (const Property &property : node.properties) {
            const PropertyEntry *known = entry.findProperty(property.name);
            if (!known)
                fail(property.position,
                     QStringLiteral("unknown property '%1' of %2").arg(property.name, className));
            // A repeated property is an error; otherwise both values would be applied and the
            // later one would quietly win.
            const auto [earlier, fresh] = seen.emplace(property.name, property.position);
            if (!fresh)
                fail(property.position, QStringLiteral("property '%1' is set twice, first at %2:%3")
                                            .arg(property.name)
                                            .arg(earlier->second.line)
                                            .arg(earlier->second.column));
            checkValue(property, *known, className);
        }
    }

    void checkValue(const Property &property, const PropertyEntry &entry, const QString &className)
    {
        const Value &value = property.value;
        // A value can have the right kind and still be out of range: Width = -5 is an integer, but
        // Width is a Count, so the message reads "expects an integer of 0 or more, not -5".
        if (value.kind != kindOf(entry.type) || !inRange(entry.type, value.integer))
            fail(value.position,
                 QStringLiteral("property '%1' of %2 expects %3, not %4")
                     .arg(property.name, className, expectation(entry.type), describe(value)));
        // The kind and range are right from here on; the types below also limit which names may be
        // used.
        switch (entry.type) {
        case ValueType::Boolean:
            // Letter case is ignored here just as it is where the registry reads the value;
            // colours and font styles have to match exactly.
            if (value.text.compare(QLatin1StringView("True"), Qt::CaseInsensitive) != 0 &&
                value.text.compare(QLatin1StringView("False"), Qt::CaseInsensitive) != 0)
                fail(value.position,
                     QStringLiteral("property '%1' of %2 expects True or False, not '%3'")
                         .arg(property.name, className, value.text));
            break;
        case ValueType::Colour:
            // This is the list that colourByName searches, so a name accepted here has a colour
            // when the property is applied.
            if (!colourNames().contains(value.text))
                fail(value.position, QStringLiteral("unknown colour '%1'; %2")
                                         .arg(value.text, oneOf(colourNames())));
            break;
        case ValueType::FontStyles:
            // An empty set has nothing to test and passes; it stands for a font with no style.
            for (const Value &item : value.items)
                if (!fontStyleNames().contains(item.text))
                    fail(item.position, QStringLiteral("unknown font style '%1'; %2")
                                            .arg(item.text, oneOf(fontStyleNames())));
            break;
        case ValueType::Handler:
            checkHandler(value);
            break;
        default:
            break;
        }
    }

    void checkHandler(const Value &value) const
    {
        if (findHandler(m_form, value.text) < 0)
            fail(value.position, QStringLiteral("%1 has no handler '%2(TObject *Sender)'")
                                     .arg(QLatin1StringView(m_form.className()), value.text));
    }

    // Held by reference, so the meta-object has to outlive the Checker; the one in checkForm lasts
    // only for the call.
    const QMetaObject &m_form;
    QString m_file;
};

} // namespace

// A handler is a slot or an invokable method of the window class itself
// that takes the sender and returns nothing.
int findHandler(const QMetaObject &formClass, const QString &name)
{
    const QByteArray wanted = name.toUtf8();
    // Starts past the methods that come with TForm, so inherited slots do not count as handlers.
    // The index returned still counts them, as QMetaObject::method expects.
    for (int i = TForm::staticMetaObject.methodCount(); i < formClass.methodCount(); ++i) {
        // The parameter's type has to be exactly a QObject pointer: a slot that takes a more
        // derived class, such as TButton, is not a match. The name has to agree in letter case
        // too.
        const QMetaMethod method = formClass.method(i);
        if (method.name() == wanted && method.parameterCount() == 1 &&
            method.parameterMetaType(0) == QMetaType::fromType<QObject *>() &&
            method.returnMetaType() == QMetaType::fromType<void>() &&
            method.methodType() != QMetaMethod::Signal)
            return i;
    }
    return -1;
}

int findField(const QMetaObject &formClass, const QString &name)
{
    return fieldIndex(formClass, name);
}

std::optional<FormError> checkForm(const ObjectNode &root, const QMetaObject &formClass,
                                   const QString &file)
{
    try {
        Checker(formClass, file).check(root);
    } catch (const FormError &error) {
        // Only a FormError becomes a return value; any other exception goes on to the caller.
        return error;
    }
    return std::nullopt;
}

std::optional<FormError> checkForm(QByteArrayView source, const QMetaObject &formClass,
                                   const QString &file)
{
    auto read = formdef::readForm(source, file);
    // A text that cannot be read yields an error in place of a tree, so it is returned at once and
    // the window class is not consulted.
    if (auto *error = std::get_if<FormError>(&read))
        return *error;
    return checkForm(std::get<ObjectNode>(read), formClass, file);
}

} // namespace platform
