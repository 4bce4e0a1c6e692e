/*
 * Checks a parsed definition against a window class's meta-object and the class registry, and
 * converts each value to the setting its setter takes in the same pass. The first fault is thrown
 * as a FormError from wherever Checker finds it and caught in checkDefinition(), so a caller gets
 * either a complete CheckedForm or one error with its position. The window's own properties come
 * first, then the controls in the order of the definition, and last a search for fields that no
 * control filled.
 */
#include "FormChecker.h"

#include "ClassRegistry.h"
#include "Parser.h"

#include <QMetaMethod>
#include <QMetaObject>
#include <QMetaProperty>

#include <iterator>
#include <map>
#include <set>

namespace platform {

using formdef::FormError;
using formdef::ObjectNode;
using formdef::Position;
using formdef::Property;
using formdef::Value;

namespace {

// Integers and identifiers are repeated in the message, while strings, sets and lists are named
// only by their kind.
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

// How each type of value is checked: the kind of syntax it takes, the
// integers it takes, how it is worded in messages, and how it is read,
// names included. Handlers are read against the window class instead.
struct ValueTypeRow
{
    ValueType type;
    Value::Kind kind;
    const char *expectation;
    // Null means that any integer will do.
    bool (*inRange)(qint64) = nullptr;
    // Null only in the Handler row, which is how checkValue() knows to look the name up in the
    // window class.
    Reading (*read)(const Value &) = nullptr;
    // What a name that the reading does not accept is called in messages,
    // with the names it does; without one, the value is simply wrong.
    const char *unknownName = nullptr;
    // Must be set wherever unknownName is, because checkValue() calls it without a test.
    QStringList (*names)() = nullptr;
};

const ValueTypeRow ValueTypes[] = {
    {ValueType::Integer, Value::Kind::Integer, "an integer", nullptr, &readInteger},
    {ValueType::Count, Value::Kind::Integer, "an integer of 0 or more",
     [](qint64 v) { return v >= 0; }, &readInteger},
    {ValueType::Positive, Value::Kind::Integer, "an integer of 1 or more",
     [](qint64 v) { return v >= 1; }, &readInteger},
    {ValueType::NonZero, Value::Kind::Integer, "an integer other than 0",
     [](qint64 v) { return v != 0; }, &readInteger},
    {ValueType::Text, Value::Kind::String, "a string", nullptr, &readText},
    {ValueType::StringList, Value::Kind::List, "a list of strings", nullptr, &readLines},
    {ValueType::Boolean, Value::Kind::Identifier, "True or False", nullptr, &readBoolean},
    {ValueType::Colour, Value::Kind::Identifier, "a colour", nullptr, &readColour, "colour",
     &colourNames},
    {ValueType::FontStyles, Value::Kind::Set, "a set of font styles", nullptr, &readFontStyles,
     "font style", &fontStyleNames},
    {ValueType::Handler, Value::Kind::Identifier, "a handler name"},
};

// One row for each type, in the order of their declaration.
static_assert(std::size(ValueTypes) == size_t(ValueType::Handler) + 1);

// The type's number is the row's index: Positive is the third type, number 2, and finds the third
// row. The static_assert guards only the number of rows; their order is checked by the Q_ASSERT,
// which release builds normally leave out.
const ValueTypeRow &rowOf(ValueType type)
{
    const ValueTypeRow &row = ValueTypes[size_t(type)];
    Q_ASSERT(row.type == type);
    return row;
}

QString oneOf(const QStringList &names)
{
    return QStringLiteral("expected one of %1").arg(names.join(QLatin1StringView(", ")));
}

// What every window has, which no definition fills: the class that every
// window class derives from.
const QMetaObject &everyWindow()
{
    return *formClassEntry().metaObject;
}

// The fields that a window class declares itself, beyond what every window has.
int fieldIndex(const QMetaObject &formClass, const QString &name)
{
    // Qt numbers inherited properties before a class's own, so an index below the base's count,
    // such as that of objectName, is no field. A name that is not found gives -1 and is turned
    // away by the same test.
    const int index = formClass.indexOfProperty(name.toUtf8().constData());
    if (index < everyWindow().propertyCount())
        return -1;
    // Only a pointer to a QObject class can hold a control, so a property of another type, such as
    // an int, is not a field.
    return formClass.property(index).metaType().flags() & QMetaType::PointerToQObject ? index : -1;
}

// Carries the window class and file name through one check. A method that returns has found no
// fault, so the steps after it may rely on what it checked.
class Checker
{
public:
    Checker(const QMetaObject &formClass, const QString &file) : m_form(formClass), m_file(file) {}

    CheckedForm check(const ObjectNode &root);

private:
    std::vector<CheckedControl> checkControls(const ObjectNode &root);
    // The loader refuses a definition that leaves a declared field unfilled.
    void checkEveryFieldFilled(const ObjectNode &root,
                               const std::vector<CheckedControl> &controls) const;
    // Being noreturn, it lets callers go on to use a pointer or index right after the test that
    // refuses a bad one.
    [[noreturn]] void fail(Position position, const QString &message) const;
    // Refuses a name already met in the same list, saying where it was
    // first; the message takes the name, then that line and column.
    void refuseRepeat(std::map<QString, Position> &met, const QString &name, Position position,
                      const QString &message) const;
    CheckedControl checkControl(const ObjectNode &node);
    int checkField(const ObjectNode &node) const;
    std::vector<CheckedProperty> checkProperties(const ObjectNode &node, const ClassEntry &entry,
                                                 const QString &className);
    Setting checkValue(const Property &property, const PropertyEntry &entry,
                       const QString &className) const;
    int checkHandler(const Value &value) const;

    // Held by reference, so the meta-object must outlive the checker.
    const QMetaObject &m_form;
    QString m_file;
};

CheckedForm Checker::check(const ObjectNode &root)
{
    // The names must be equal; a definition for a base or derived class is refused too.
    if (root.className != QLatin1StringView(m_form.className()))
        fail(root.classPosition, QStringLiteral("the definition is of class '%1', not '%2'")
                                     .arg(root.className, QLatin1StringView(m_form.className())));
    // The properties are looked up in the entry shared by all windows, but messages name the
    // definition's own class. The controls stay empty until the next line.
    CheckedForm checked{root.name, checkProperties(root, formClassEntry(), root.className), {}};
    checked.controls = checkControls(root);
    checkEveryFieldFilled(root, checked.controls);
    return checked;
}

std::vector<CheckedControl> Checker::checkControls(const ObjectNode &root)
{
    std::vector<CheckedControl> controls;
    std::map<QString, Position> names;
    for (const ObjectNode &child : root.children) {
        // This comes before checkField(), which uses the control's class entry without testing for
        // null. It also means that a fault in a control's class or properties is reported ahead of
        // a repeated name.
        CheckedControl control = checkControl(child);
        // Fields are found by object name, so refusing a repeated name also keeps two controls
        // from filling the same field.
        refuseRepeat(names, child.name, child.position,
                     QStringLiteral("duplicate object name '%1', first used at %2:%3"));
        control.field = checkField(child);
        controls.push_back(std::move(control));
    }
    return controls;
}

void Checker::checkEveryFieldFilled(const ObjectNode &root,
                                    const std::vector<CheckedControl> &controls) const
{
    std::set<int> filled;
    for (const CheckedControl &control : controls)
        filled.insert(control.field);
    // Starts past the inherited properties. If the base has 60 and the class adds two object
    // pointers, 60 and 61 are looked at; when the controls filled only 60, field 61 is reported.
    // The error takes the window's position, as the absent object has none.
    for (int i = everyWindow().propertyCount(); i < m_form.propertyCount(); ++i) {
        const QMetaProperty field = m_form.property(i);
        if ((field.metaType().flags() & QMetaType::PointerToQObject) && !filled.count(i))
            fail(root.position, QStringLiteral("field '%1' of %2 has no object in the definition")
                                    .arg(QLatin1StringView(field.name()), root.className));
    }
}

void Checker::fail(Position position, const QString &message) const
{
    // Caught in checkDefinition(), which returns it as a value.
    throw FormError{m_file, position, message};
}

void Checker::refuseRepeat(std::map<QString, Position> &met, const QString &name, Position position,
                           const QString &message) const
{
    // emplace() leaves an existing entry alone, so on a repeat 'earlier' still holds the first
    // position. A name at 5:3 that comes back at 12:3 is reported at 12:3, with 5:3 in the text.
    const auto [earlier, fresh] = met.emplace(name, position);
    if (!fresh)
        fail(position, message.arg(name).arg(earlier->second.line).arg(earlier->second.column));
}

CheckedControl Checker::checkControl(const ObjectNode &node)
{
    const ClassEntry *entry = findControlClass(node.className);
    if (!entry) {
        QStringList known;
        for (const ClassEntry *control : controlClasses())
            known << QLatin1StringView(control->name);
        fail(node.classPosition,
             QStringLiteral("unknown class '%1'; %2").arg(node.className, oneOf(known)));
    }
    // Controls lie directly in the window, one level deep; the error points at the first nested
    // object.
    if (!node.children.empty())
        fail(node.children.front().position,
             QStringLiteral("a %1 cannot hold other objects").arg(node.className));
    // The -1 is a placeholder until checkControls() stores the field's index.
    return {node.name, entry, -1, checkProperties(node, *entry, node.className)};
}

int Checker::checkField(const ObjectNode &node) const
{
    const int index = fieldIndex(m_form, node.name);
    if (index < 0)
        fail(node.position, QStringLiteral("%1 has no field '%2'")
                                .arg(QLatin1StringView(m_form.className()), node.name));
    // Null when the field's type gives Qt no meta-object to compare with; the field is then
    // refused and its class shown as "?".
    const QMetaObject *fieldClass = m_form.property(index).metaType().metaObject();
    const ClassEntry *entry = findControlClass(node.className);
    // inherits() also accepts the class itself, so a field may be declared as the control's class
    // or one of its bases. The builder's write to the field depends on this.
    if (!fieldClass || !entry->metaObject->inherits(fieldClass))
        fail(node.classPosition,
             QStringLiteral("field '%1' of %2 is a %3, not a %4")
                 .arg(node.name, QLatin1StringView(m_form.className()),
                      QLatin1StringView(fieldClass ? fieldClass->className() : "?"),
                      node.className));
    return index;
}

std::vector<CheckedProperty>
Checker::checkProperties(const ObjectNode &node, const ClassEntry &entry, const QString &className)
{
    std::vector<CheckedProperty> checked;
    checked.reserve(node.properties.size());
    std::map<QString, Position> seen;
    for (const Property &property : node.properties) {
        // The entry is kept by pointer in the result, so the registry's tables must outlive the
        // CheckedForm.
        const PropertyEntry *known = entry.findProperty(property.name);
        if (!known)
            fail(property.position,
                 QStringLiteral("unknown property '%1' of %2").arg(property.name, className));
        refuseRepeat(seen, property.name, property.position,
                     QStringLiteral("property '%1' is set twice, first at %2:%3"));
        checked.push_back({known, checkValue(property, *known, className)});
    }
    return checked;
}

Setting Checker::checkValue(const Property &property, const PropertyEntry &entry,
                            const QString &className) const
{
    const Value &value = property.value;
    const ValueTypeRow &row = rowOf(entry.type);
    // Takes the value to blame as an argument, since that may be the whole value or one that its
    // reading points to.
    const auto wrongValue = [&](const Value &wrong) {
        fail(wrong.position, QStringLiteral("property '%1' of %2 expects %3, not %4")
                                 .arg(property.name, className, QLatin1StringView(row.expectation),
                                      describe(wrong)));
    };
    // The kind is tested first, so that the range test sees only real integers. A Count of -1 has
    // the right kind but fails the range, giving "expects an integer of 0 or more, not -1".
    if (value.kind != row.kind || (row.inRange && !row.inRange(value.integer)))
        wrongValue(value);
    if (!row.read)
        return HandlerMethod{checkHandler(value)};
    Reading reading = row.read(value);
    // The reading points at the name it did not accept, so the error has that name's own position.
    // For a Boolean, the name Maybe gives "expects True or False, not 'Maybe'"; for a colour, it
    // gives "unknown colour 'Maybe'" and the list of accepted names.
    if (const auto *unknown = std::get_if<const Value *>(&reading)) {
        if (!row.unknownName)
            wrongValue(**unknown);
        fail((*unknown)->position,
             QStringLiteral("unknown %1 '%2'; %3")
                 .arg(QLatin1StringView(row.unknownName), (*unknown)->text, oneOf(row.names())));
    }
    return std::move(std::get<Setting>(reading));
}

int Checker::checkHandler(const Value &value) const
{
    // The index found here is what the setter receives, so the name is not looked up again when
    // the button is clicked.
    const int method = findHandler(m_form, value.text);
    if (method < 0)
        fail(value.position, QStringLiteral("%1 has no handler '%2(TObject *Sender)'")
                                 .arg(QLatin1StringView(m_form.className()), value.text));
    return method;
}

} // namespace

// A handler is a slot or an invokable method of the window class itself
// that takes the sender and returns nothing.
int findHandler(const QMetaObject &formClass, const QString &name)
{
    const QByteArray wanted = name.toUtf8();
    // Starting past the base's methods keeps inherited slots from serving as handlers. The index
    // counts from the start of all methods, inherited ones included, as QMetaObject::method()
    // expects.
    for (int i = everyWindow().methodCount(); i < formClass.methodCount(); ++i) {
        const QMetaMethod method = formClass.method(i);
        // The parameter must be exactly QObject *, so a slot taking a derived pointer does not
        // match. An overload that fails the test is passed over and the search goes on.
        if (method.name() == wanted && method.parameterCount() == 1 &&
            method.parameterMetaType(0) == QMetaType::fromType<QObject *>() &&
            method.returnMetaType() == QMetaType::fromType<void>() &&
            method.methodType() != QMetaMethod::Signal)
            return i;
    }
    return -1;
}

CheckResult checkDefinition(const ObjectNode &root, const QMetaObject &formClass,
                            const QString &file)
{
    // Only a FormError becomes a result; any other exception passes through to the caller.
    try {
        return Checker(formClass, file).check(root);
    } catch (const FormError &error) {
        return error;
    }
}

std::optional<FormError> checkForm(const ObjectNode &root, const QMetaObject &formClass,
                                   const QString &file)
{
    // Runs the same full check as a load, then drops the converted form and keeps only the error.
    auto result = checkDefinition(root, formClass, file);
    if (auto *error = std::get_if<FormError>(&result))
        return std::move(*error);
    return std::nullopt;
}

std::optional<FormError> checkForm(QByteArrayView source, const QMetaObject &formClass,
                                   const QString &file)
{
    // A syntax error ends it here, so faults in classes or values show up only once the text can
    // be parsed.
    auto read = formdef::readForm(source, file);
    if (auto *error = std::get_if<FormError>(&read))
        return *error;
    return checkForm(std::get<ObjectNode>(read), formClass, file);
}

} // namespace platform
