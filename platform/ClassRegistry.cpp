/*
 * Ties the class and property names of a form definition to the code that carries them out. Each
 * property entry pairs a name with the type of value it takes and a function that applies it,
 * either to the widget at once or to the BuildContext, which gathers tab places, click handlers
 * and the window's own design. These functions do not check their values, so a definition has to
 * pass checkForm first. The loaded functions need the properties applied before them, as they work
 * out sizes from the text and the design.
 */
#include "ClassRegistry.h"

#include "TButton.h"
#include "TEdit.h"
#include "TForm.h"
#include "TLabel.h"
#include "TMemo.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPalette>

#include <algorithm>
#include <cmath>

namespace platform {

using formdef::Value;

// Turns design pixels into screen pixels: with a designDpi of 96 and a screenDpi of 144, 21
// becomes 31.5 and so 32.
int BuildContext::scale(int designPixels) const
{
    // Rounds half away from zero, as the platform's MulDiv does.
    return int(std::lround(double(designPixels) * screenDpi / designDpi));
}

// The place given here is the number of controls added before, so a control whose definition sets
// no TabOrder still has one.
void BuildContext::addTabStop(QWidget *control)
{
    tabStops.emplace_back(control, int(tabStops.size()));
}

// Does nothing for a control that is not in the list, so addTabStop has to come before the
// control's TabOrder is applied. Two controls may end up with the same place; tabOrder settles
// that.
void BuildContext::setTabOrder(QWidget *control, int place)
{
    for (auto &[stop, order] : tabStops)
        if (stop == control)
            order = place;
}

std::vector<QWidget *> BuildContext::tabOrder() const
{
    auto sorted = tabStops;
    // The sort has to be stable so that controls with equal places keep the order they were added
    // in: A, B and C with places 1, 0 and 0 come out as B, C, A.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto &a, const auto &b) { return a.second < b.second; });
    std::vector<QWidget *> order;
    for (const auto &stop : sorted)
        order.push_back(stop.first);
    return order;
}

// Searches the groups in turn and returns the first entry whose name matches exactly, letter case
// included, or null. Groups that a class does not use are empty and are passed over.
const PropertyEntry *ClassEntry::findProperty(QStringView propertyName) const
{
    for (const auto &group : properties)
        for (const auto &property : group)
            if (propertyName == QLatin1StringView(property.name))
                return &property;
    return nullptr;
}

namespace {

struct ColourName
{
    const char *name;
    QPalette::ColorRole role;
};

// The system colours, taken from the palette of the running desktop.
const ColourName ColourNames[] = {
    {"clBtnFace", QPalette::Button},      {"clBtnText", QPalette::ButtonText},
    {"clWindow", QPalette::Base},         {"clWindowText", QPalette::Text},
    {"clHighlight", QPalette::Highlight}, {"clHighlightText", QPalette::HighlightedText},
};

const char *const FontStyleNames[] = {"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"};

} // namespace

// Gives the names without touching the palette, so that checkForm can use them where there is no
// display.
QStringList colourNames()
{
    QStringList names;
    for (const auto &colour : ColourNames)
        names << QLatin1StringView(colour.name);
    return names;
}

// Reads the palette at each call, so the result is the colour in force at that moment. The letter
// case has to match; an unknown name gives nullopt.
std::optional<QColor> colourByName(QStringView name)
{
    for (const auto &colour : ColourNames)
        if (name == QLatin1StringView(colour.name))
            return QGuiApplication::palette().color(colour.role);
    return std::nullopt;
}

QStringList fontStyleNames()
{
    QStringList names;
    for (const char *style : FontStyleNames)
        names << QLatin1StringView(style);
    return names;
}

namespace {

QString text(const Value &value)
{
    return value.text;
}
int integer(const Value &value)
{
    return int(value.integer);
}
// Anything but True, in any letter case, counts as false, a misspelling too, so the checker has to
// admit nothing but True and False.
bool boolean(const Value &value)
{
    return value.text.compare(QLatin1StringView("True"), Qt::CaseInsensitive) == 0;
}

// Each entry changes one number and reads its partner back from the widget (Left keeps y, Width
// keeps the height), so the four can be applied in any order.
const PropertyEntry BoundsProperties[] = {
    {"Left", ValueType::Integer,
     [](QWidget &w, const Value &v, BuildContext &c) { w.move(c.scale(integer(v)), w.y()); }},
    {"Top", ValueType::Integer,
     [](QWidget &w, const Value &v, BuildContext &c) { w.move(w.x(), c.scale(integer(v))); }},
    {"Width", ValueType::Count,
     [](QWidget &w, const Value &v, BuildContext &c) {
         w.resize(c.scale(integer(v)), w.height());
     }},
    {"Height", ValueType::Count,
     [](QWidget &w, const Value &v, BuildContext &c) { w.resize(w.width(), c.scale(integer(v))); }},
};

// The place goes into the context, not the widget: the final order is known only when each control
// has its place.
const PropertyEntry TabStopProperties[] = {
    {"TabOrder", ValueType::Count,
     [](QWidget &w, const Value &v, BuildContext &c) { c.setTabOrder(&w, integer(v)); }},
};

// OnClick only notes the button and the handler's name in the context; nothing is connected here.
const PropertyEntry ButtonProperties[] = {
    {"Caption", ValueType::Text,
     [](QWidget &w, const Value &v, BuildContext &) {
         static_cast<TButton &>(w).setText(text(v));
     }},
    {"OnClick", ValueType::Handler,
     [](QWidget &w, const Value &v, BuildContext &c) { c.clickHandlers.emplace_back(&w, v.text); }},
};

const PropertyEntry EditProperties[] = {
    {"Text", ValueType::Text,
     [](QWidget &w, const Value &v, BuildContext &) { static_cast<TEdit &>(w).setText(text(v)); }},
};

const PropertyEntry MemoProperties[] = {
    {"Lines.Strings", ValueType::StringList,
     [](QWidget &w, const Value &v, BuildContext &) {
         QStringList lines;
         for (const auto &item : v.items)
             lines << item.text;
         // Line breaks go between the items only: "a" and "b" give two lines with no empty third
         // one, and an empty list gives an empty memo.
         static_cast<TMemo &>(w).setPlainText(lines.join(u'\n'));
     }},
};

const PropertyEntry LabelProperties[] = {
    {"Caption", ValueType::Text,
     [](QWidget &w, const Value &v, BuildContext &) { static_cast<TLabel &>(w).setText(text(v)); }},
};

// The window's own settings go into the design that the builder hands the
// window once its controls are built. Its position and size are outer ones
// in screen pixels and are never scaled: only its contents follow the
// screen's resolution.
const PropertyEntry FormProperties[] = {
    {"Left", ValueType::Integer,
     [](QWidget &, const Value &v, BuildContext &c) { c.design.bounds.moveLeft(integer(v)); }},
    {"Top", ValueType::Integer,
     [](QWidget &, const Value &v, BuildContext &c) { c.design.bounds.moveTop(integer(v)); }},
    {"Width", ValueType::Positive,
     [](QWidget &, const Value &v, BuildContext &c) { c.design.bounds.setWidth(integer(v)); }},
    {"Height", ValueType::Positive,
     [](QWidget &, const Value &v, BuildContext &c) { c.design.bounds.setHeight(integer(v)); }},
    {"Caption", ValueType::Text,
     [](QWidget &, const Value &v, BuildContext &c) { c.design.caption = text(v); }},
    {"Color", ValueType::Colour,
     [](QWidget &, const Value &v, BuildContext &c) { c.design.colour = *colourByName(v.text); }},
    {"Font.Color", ValueType::Colour,
     [](QWidget &, const Value &v, BuildContext &c) {
         // The dereference relies on the checker having admitted only names from colourNames, for
         // each of which colourByName has a value.
         c.design.fontColour = *colourByName(v.text);
     }},
    {"Font.Height", ValueType::NonZero,
     [](QWidget &, const Value &v, BuildContext &c) { c.design.fontHeight = integer(v); }},
    {"Font.Name", ValueType::Text,
     [](QWidget &, const Value &v, BuildContext &c) { c.design.fontName = text(v); }},
    {"Font.Style", ValueType::FontStyles,
     [](QWidget &, const Value &v, BuildContext &c) {
         auto &d = c.design;
         // The set replaces the whole style, so all four flags are cleared first: [fsBold] leaves
         // bold alone on, and [] turns everything off.
         d.bold = d.italic = d.underline = d.strikeOut = false;
         for (const auto &item : v.items) {
             d.bold |= item.text == u"fsBold";
             d.italic |= item.text == u"fsItalic";
             d.underline |= item.text == u"fsUnderline";
             d.strikeOut |= item.text == u"fsStrikeOut";
         }
     }},
    {"PixelsPerInch", ValueType::Positive,
     [](QWidget &, const Value &v, BuildContext &c) { c.design.pixelsPerInch = integer(v); }},
    // Records the design's text height; scaling follows the resolution alone.
    {"TextHeight", ValueType::Positive,
     [](QWidget &, const Value &v, BuildContext &c) { c.design.textHeight = integer(v); }},
    {"Visible", ValueType::Boolean,
     [](QWidget &, const Value &v, BuildContext &c) { c.design.visible = boolean(v); }},
};

template <class T> QWidget *create(QWidget *parent)
{
    return new T(parent);
}

// The lines of the text fields' sunken border scale with the rest, but
// never below one pixel.
int borderLine(const BuildContext &c)
{
    // With a designDpi of 96, scale(1) is 2 at 144 dpi but 0 at 40 dpi, where the border would
    // vanish without the lower limit.
    return std::max(1, c.scale(1));
}

// Like the platform's edit box, the height follows the design's font: its
// text height, scaled as everything else is, plus the sunken border and the
// space around the text (21 pixels at 96 dpi). The font standing in for the
// design's may be a pixel shorter or taller; that must not change it.
void editLoaded(QWidget &w, const BuildContext &c)
{
    static_cast<TEdit &>(w).setBorderLine(borderLine(c));
    // Replaces the Height applied from the definition and keeps the width. The two parts are
    // rounded separately: a textHeight of 13 taken from 96 to 144 dpi gives 20 + 12 = 32.
    w.resize(w.width(), c.scale(c.design.textHeight) + c.scale(8));
}

void memoLoaded(QWidget &w, const BuildContext &c)
{
    static_cast<TMemo &>(w).setBorderLine(borderLine(c));
}

// Fits the label to its text, replacing the Width and Height applied from the definition. It
// measures with the font the widget has at this moment, so both the font and the caption must be
// in place before it runs.
void labelLoaded(QWidget &w, const BuildContext &)
{
    const QFontMetrics metrics(w.font());
    w.resize(metrics.horizontalAdvance(static_cast<TLabel &>(w).text()), metrics.height());
}

// The last two fields are the function that creates the control and the one that finishes it once
// its properties are applied; null means that no such step is needed.
const ClassEntry ButtonClass{"TButton",
                             &TButton::staticMetaObject,
                             {BoundsProperties, TabStopProperties, ButtonProperties},
                             &create<TButton>,
                             nullptr};
const ClassEntry EditClass{"TEdit",
                           &TEdit::staticMetaObject,
                           {BoundsProperties, TabStopProperties, EditProperties},
                           &create<TEdit>,
                           &editLoaded};
const ClassEntry MemoClass{"TMemo",
                           &TMemo::staticMetaObject,
                           {BoundsProperties, TabStopProperties, MemoProperties},
                           &create<TMemo>,
                           &memoLoaded};
const ClassEntry LabelClass{"TLabel",
                            &TLabel::staticMetaObject,
                            {BoundsProperties, LabelProperties, {}},
                            &create<TLabel>,
                            &labelLoaded};
// It has no create function and is left out of ControlClasses, so findControlClass does not know
// TForm and a definition cannot place a window inside another.
const ClassEntry FormClass{
    "TForm", &TForm::staticMetaObject, {FormProperties, {}, {}}, nullptr, nullptr};

// A control class has to be listed here to be found by name; the checker's message about unknown
// classes lists the same entries.
const ClassEntry *const ControlClasses[] = {&ButtonClass, &EditClass, &LabelClass, &MemoClass};

} // namespace

std::span<const ClassEntry *const> controlClasses()
{
    return ControlClasses;
}

const ClassEntry *findControlClass(QStringView className)
{
    for (const ClassEntry *entry : ControlClasses)
        if (className == QLatin1StringView(entry->name))
            return entry;
    return nullptr;
}

const ClassEntry &formClassEntry()
{
    return FormClass;
}

} // namespace platform
