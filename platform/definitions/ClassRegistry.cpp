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
#include <iterator>

namespace platform {

using formdef::Value;

int BuildContext::scale(int designPixels) const
{
    // Rounds half away from zero, as the platform's MulDiv does.
    return int(std::lround(double(designPixels) * screenDpi / designDpi));
}

void BuildContext::addTabStop(QWidget *control)
{
    tabStops.emplace_back(control, int(tabStops.size()));
}

void BuildContext::setTabOrder(QWidget *control, int place)
{
    for (auto &[stop, order] : tabStops)
        if (stop == control)
            order = place;
}

std::vector<QWidget *> BuildContext::tabOrder() const
{
    auto sorted = tabStops;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto &a, const auto &b) { return a.second < b.second; });
    std::vector<QWidget *> order;
    for (const auto &stop : sorted)
        order.push_back(stop.first);
    return order;
}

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

struct FontStyleName
{
    const char *name;
    bool WindowDesign::*member;
};

const FontStyleName FontStyleNames[] = {
    {"fsBold", &WindowDesign::bold},
    {"fsItalic", &WindowDesign::italic},
    {"fsUnderline", &WindowDesign::underline},
    {"fsStrikeOut", &WindowDesign::strikeOut},
};

} // namespace

QStringList colourNames()
{
    QStringList names;
    for (const auto &colour : ColourNames)
        names << QLatin1StringView(colour.name);
    return names;
}

QStringList fontStyleNames()
{
    QStringList names;
    for (const auto &style : FontStyleNames)
        names << QLatin1StringView(style.name);
    return names;
}

Reading readInteger(const Value &value)
{
    return Setting(int(value.integer));
}

Reading readText(const Value &value)
{
    return Setting(value.text);
}

Reading readLines(const Value &value)
{
    QStringList lines;
    for (const auto &item : value.items)
        lines << item.text;
    return Setting(lines);
}

// The only place that reads True and False, in any letter case.
Reading readBoolean(const Value &value)
{
    if (value.text.compare(QLatin1StringView("True"), Qt::CaseInsensitive) == 0)
        return Setting(true);
    if (value.text.compare(QLatin1StringView("False"), Qt::CaseInsensitive) == 0)
        return Setting(false);
    return &value;
}

Reading readColour(const Value &value)
{
    for (const auto &colour : ColourNames)
        if (value.text == QLatin1StringView(colour.name))
            return Setting(colour.role);
    return &value;
}

Reading readFontStyles(const Value &value)
{
    FontStyles styles;
    for (const Value &item : value.items) {
        const auto known = std::find_if(
            std::begin(FontStyleNames), std::end(FontStyleNames),
            [&](const FontStyleName &style) { return item.text == QLatin1StringView(style.name); });
        if (known == std::end(FontStyleNames))
            return &item;
        styles.bits |= 1u << (known - std::begin(FontStyleNames));
    }
    return Setting(styles);
}

namespace {

QString text(const Setting &value)
{
    return std::get<QString>(value);
}
int integer(const Setting &value)
{
    return std::get<int>(value);
}
QColor colour(const Setting &value)
{
    return QGuiApplication::palette().color(std::get<QPalette::ColorRole>(value));
}

const PropertyEntry BoundsProperties[] = {
    {"Left", ValueType::Integer,
     [](QWidget &w, const Setting &v, BuildContext &c) { w.move(c.scale(integer(v)), w.y()); }},
    {"Top", ValueType::Integer,
     [](QWidget &w, const Setting &v, BuildContext &c) { w.move(w.x(), c.scale(integer(v))); }},
    {"Width", ValueType::Count,
     [](QWidget &w, const Setting &v, BuildContext &c) {
         w.resize(c.scale(integer(v)), w.height());
     }},
    {"Height", ValueType::Count,
     [](QWidget &w, const Setting &v, BuildContext &c) {
         w.resize(w.width(), c.scale(integer(v)));
     }},
};

const PropertyEntry TabStopProperties[] = {
    {"TabOrder", ValueType::Count,
     [](QWidget &w, const Setting &v, BuildContext &c) { c.setTabOrder(&w, integer(v)); }},
};

// The text a button, a line field or a label shows.
template <class Control> void setText(QWidget &w, const Setting &v, BuildContext &)
{
    static_cast<Control &>(w).setText(text(v));
}

const PropertyEntry ButtonProperties[] = {
    {"Caption", ValueType::Text, &setText<TButton>},
    {"OnClick", ValueType::Handler,
     [](QWidget &w, const Setting &v, BuildContext &c) {
         c.clickHandlers.emplace_back(&w, std::get<HandlerMethod>(v).index);
     }},
};

const PropertyEntry EditProperties[] = {
    {"Text", ValueType::Text, &setText<TEdit>},
};

const PropertyEntry MemoProperties[] = {
    {"Lines.Strings", ValueType::StringList,
     [](QWidget &w, const Setting &v, BuildContext &) {
         static_cast<TMemo &>(w).setPlainText(std::get<QStringList>(v).join(u'\n'));
     }},
};

const PropertyEntry LabelProperties[] = {
    {"Caption", ValueType::Text, &setText<TLabel>},
};

// The window's own settings go into the design that the builder hands the
// window once its controls are built. Its position and size are outer ones
// in screen pixels and are never scaled: only its contents follow the
// screen's resolution.
const PropertyEntry FormProperties[] = {
    {"Left", ValueType::Integer,
     [](QWidget &, const Setting &v, BuildContext &c) { c.design.bounds.moveLeft(integer(v)); }},
    {"Top", ValueType::Integer,
     [](QWidget &, const Setting &v, BuildContext &c) { c.design.bounds.moveTop(integer(v)); }},
    {"Width", ValueType::Positive,
     [](QWidget &, const Setting &v, BuildContext &c) { c.design.bounds.setWidth(integer(v)); }},
    {"Height", ValueType::Positive,
     [](QWidget &, const Setting &v, BuildContext &c) { c.design.bounds.setHeight(integer(v)); }},
    {"Caption", ValueType::Text,
     [](QWidget &, const Setting &v, BuildContext &c) { c.design.caption = text(v); }},
    {"Color", ValueType::Colour,
     [](QWidget &, const Setting &v, BuildContext &c) { c.design.colour = colour(v); }},
    {"Font.Color", ValueType::Colour,
     [](QWidget &, const Setting &v, BuildContext &c) { c.design.fontColour = colour(v); }},
    {"Font.Height", ValueType::NonZero,
     [](QWidget &, const Setting &v, BuildContext &c) { c.design.fontHeight = integer(v); }},
    {"Font.Name", ValueType::Text,
     [](QWidget &, const Setting &v, BuildContext &c) { c.design.fontName = text(v); }},
    {"Font.Style", ValueType::FontStyles,
     [](QWidget &, const Setting &v, BuildContext &c) {
         const unsigned bits = std::get<FontStyles>(v).bits;
         for (size_t i = 0; i < std::size(FontStyleNames); ++i)
             c.design.*FontStyleNames[i].member = bits & (1u << i);
     }},
    {"PixelsPerInch", ValueType::Positive,
     [](QWidget &, const Setting &v, BuildContext &c) { c.design.pixelsPerInch = integer(v); }},
    // Records the design's text height; scaling follows the resolution alone.
    {"TextHeight", ValueType::Positive,
     [](QWidget &, const Setting &v, BuildContext &c) { c.design.textHeight = integer(v); }},
    {"Visible", ValueType::Boolean,
     [](QWidget &, const Setting &v, BuildContext &c) { c.design.visible = std::get<bool>(v); }},
};

template <class T> QWidget *create(QWidget *parent)
{
    return new T(parent);
}

// Like the platform's edit box, the height follows the design's font: its
// text height, scaled as everything else is, plus the sunken border and the
// space around the text (21 pixels at 96 dpi). The font standing in for the
// design's may be a pixel shorter or taller; that must not change it.
void editLoaded(QWidget &w, const BuildContext &c)
{
    w.resize(w.width(), c.scale(c.design.textHeight) + c.scale(8));
}

// A label is as high as the design's text height, scaled as the fields'
// is, whatever the line height of the font standing in for the design's.
// Its stored width is the width the design measured its caption at; the
// label keeps it, scaled, unless the caption is wider in the font that
// stands in, which must not cut it off.
void labelLoaded(QWidget &w, const BuildContext &c)
{
    const int text = QFontMetrics(w.font()).horizontalAdvance(static_cast<TLabel &>(w).text());
    w.resize(std::max(w.width(), text), c.scale(c.design.textHeight));
}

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
                           nullptr};
const ClassEntry LabelClass{"TLabel",
                            &TLabel::staticMetaObject,
                            {BoundsProperties, LabelProperties, {}},
                            &create<TLabel>,
                            &labelLoaded};
const ClassEntry FormClass{
    "TForm", &TForm::staticMetaObject, {FormProperties, {}, {}}, nullptr, nullptr};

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
