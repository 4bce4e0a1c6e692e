#pragma once

#include "SyntaxTree.h"
#include "WindowDesign.h"

#include <QPalette>
#include <QString>
#include <QStringList>

#include <array>
#include <span>
#include <utility>
#include <variant>
#include <vector>

class QMetaObject;
class QWidget;

namespace platform {

// What a property's value must look like; the form checker has one row for
// each, so every class reports a wrong value the same way.
enum class ValueType
{
    Integer,
    Count,    // an integer that is 0 or more
    Positive, // an integer that is 1 or more
    NonZero,
    Text,
    StringList,
    Boolean,
    Colour,
    FontStyles,
    Handler,
};

// A set of font styles: bit i stands for the i-th of fontStyleNames().
struct FontStyles
{
    unsigned bits = 0;
};

// A handler, by the index of its method in the window class.
struct HandlerMethod
{
    int index = -1;
};

// A value as its setter takes it. The checker makes it while it checks the
// definition, so no setter reads the definition's text again.
using Setting =
    std::variant<int, bool, QString, QStringList, QPalette::ColorRole, FontStyles, HandlerMethod>;

// What a value of the right kind of syntax reads as: its setting, or else
// the name in it that is none of the accepted ones.
using Reading = std::variant<Setting, const formdef::Value *>;

Reading readInteger(const formdef::Value &value);
Reading readText(const formdef::Value &value);
Reading readLines(const formdef::Value &value);
Reading readBoolean(const formdef::Value &value);
Reading readColour(const formdef::Value &value);
Reading readFontStyles(const formdef::Value &value);

// State shared by the property setters while one window is being built.
struct BuildContext
{
    // Screen and design resolution; positions and sizes scale by their ratio.
    int screenDpi = 96;
    int designDpi = 96;
    // The settings of the window itself, collected before anything is built.
    WindowDesign design;
    // The controls that take the focus, each with its place in the tab
    // order: the TabOrder it was given, or else its place among them.
    std::vector<std::pair<QWidget *, int>> tabStops;
    std::vector<std::pair<QWidget *, int>> clickHandlers;

    int scale(int designPixels) const;
    void addTabStop(QWidget *control);
    void setTabOrder(QWidget *control, int place);
    // The tab stops by their places; equal places keep the order of creation.
    std::vector<QWidget *> tabOrder() const;
};

struct PropertyEntry
{
    const char *name;
    ValueType type;
    void (*apply)(QWidget &target, const Setting &value, BuildContext &context);
};

struct ClassEntry
{
    const char *name;
    const QMetaObject *metaObject;
    // Groups of properties, so that the ones every control shares are listed once.
    std::array<std::span<const PropertyEntry>, 3> properties;
    // Creates the control inside the window's client area; null for windows.
    QWidget *(*create)(QWidget *parent) = nullptr;
    // Runs once every property is set, like a control's Loaded step.
    void (*loaded)(QWidget &control, const BuildContext &context) = nullptr;

    const PropertyEntry *findProperty(QStringView propertyName) const;
};

// The names that a colour or a font style property accepts.
QStringList colourNames();
QStringList fontStyleNames();

// The control classes a form definition may create, and the window class.
std::span<const ClassEntry *const> controlClasses();
const ClassEntry *findControlClass(QStringView className);
const ClassEntry &formClassEntry();

} // namespace platform
