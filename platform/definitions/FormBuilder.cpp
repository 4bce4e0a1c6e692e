/*
 * Turns a form definition into live widgets inside a TForm. Text is parsed into a tree, the tree
 * is checked in full, and only then does build() change the window. One BuildContext runs through
 * the whole build: the window's own properties fill its design, the controls add their tab stops
 * and click handlers, and the last steps read these back. The order matters, since the fonts need
 * the design and both resolutions before they can be scaled.
 */
#include "FormBuilder.h"

#include "ClassRegistry.h"
#include "ClassicLook.h"
#include "FormChecker.h"
#include "Handler.h"
#include "Parser.h"
#include "TEdit.h"
#include "TForm.h"
#include "TLabel.h"
#include "TMemo.h"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QMetaProperty>
#include <QScreen>

#include <algorithm>
#include <cmath>
#include <memory>

namespace platform {

using formdef::FormError;
using formdef::ObjectNode;

namespace {

int screenDpi()
{
    // Without a primary screen the result is 96, the same value that BuildContext starts with.
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? int(std::lround(screen->logicalDotsPerInchY())) : 96;
}

// A negative font height is the height of the characters themselves; a
// positive one is that of the whole line, internal leading included.
QFont designFont(const WindowDesign &design, const BuildContext &context)
{
    QFont font(design.fontName);
    font.setStyleHint(QFont::SansSerif);
    double pixels = context.scale(std::abs(design.fontHeight));
    if (design.fontHeight > 0) {
        QFont probe = font;
        probe.setPixelSize(100);
        const QFontMetricsF metrics(probe);
        pixels = pixels * 100 / (metrics.ascent() + metrics.descent());
    }
    // Qt refuses a pixel size of 0 or less, so a height that rounds to 0 becomes 1.
    font.setPixelSize(std::max(1, int(std::lround(pixels))));
    font.setBold(design.bold);
    font.setItalic(design.italic);
    font.setUnderline(design.underline);
    font.setStrikeOut(design.strikeOut);
    renderCrisply(font);
    return font;
}

QPalette designPalette(const WindowDesign &design)
{
    QPalette palette = QGuiApplication::palette();
    // A colour that the definition left unset is invalid and falls back to the application's
    // palette, whose other roles stay as they are.
    const QColor background =
        design.colour.isValid() ? design.colour : palette.color(QPalette::Button);
    const QColor text =
        design.fontColour.isValid() ? design.fontColour : palette.color(QPalette::Text);
    palette.setColor(QPalette::Window, background);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Text, text);
    return palette;
}

// Each text field is named by the label just above it. A label above
// several fields is the caption, for a screen reader, of the nearest one.
void labelFields(QWidget &client)
{
    const auto labels = client.findChildren<TLabel *>(Qt::FindDirectChildrenOnly);
    auto fields = client.findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    // From the bottom up, so that the nearest field is related last and keeps the label.
    std::stable_sort(fields.begin(), fields.end(), [](const QWidget *a, const QWidget *b) {
        return a->geometry().top() > b->geometry().top();
    });
    for (QWidget *field : fields) {
        if (!qobject_cast<TEdit *>(field) && !qobject_cast<TMemo *>(field))
            continue;
        TLabel *nearest = nullptr;
        for (TLabel *label : labels) {
            // QRect's bottom() is the last row inside it: a label at top 0 with height 20 ends at
            // 19, so a field at top 20 counts as below it. Sharing a single column is enough to
            // overlap.
            const QRect l = label->geometry();
            const QRect f = field->geometry();
            const bool above = l.bottom() < f.top();
            const bool overlaps = l.left() <= f.right() && f.left() <= l.right();
            if (above && overlaps && (!nearest || l.bottom() > nearest->geometry().bottom()))
                nearest = label;
        }
        if (nearest)
            nearest->labelField(field);
    }
}

// The window's own settings, and the resolutions that scale its contents.
void applyWindowDesign(TForm &form, const CheckedForm &checked, BuildContext &context)
{
    for (const auto &property : checked.properties)
        property.entry->apply(form, property.value, context);
    // Read after the properties have run, because pixelsPerInch is itself part of the design they
    // fill, wherever it stands in the definition.
    context.screenDpi = screenDpi();
    context.designDpi = context.design.pixelsPerInch;
}

// The widget inside the window that holds the controls, in the design's
// font and colours, as the window itself is.
std::unique_ptr<QWidget> makeClientArea(TForm &form, const BuildContext &context)
{
    const QFont font = designFont(context.design, context);
    const QPalette palette = designPalette(context.design);
    form.setFont(font);
    form.setPalette(palette);
    // The client has no parent yet, so the unique_ptr owns it until setContents() takes it over.
    auto client = std::make_unique<QWidget>();
    client->setFont(font);
    client->setPalette(palette);
    client->setAutoFillBackground(true);
    return client;
}

QWidget *buildControl(TForm &form, const CheckedControl &checked, QWidget &client,
                      BuildContext &context)
{
    QWidget *control = checked.entry->create(&client);
    control->setObjectName(checked.name);
    // Registered before the properties run, so that the control already has its automatic place
    // when a TabOrder among them replaces it.
    if (control->focusPolicy() & Qt::TabFocus)
        context.addTabStop(control);
    for (const auto &property : checked.properties)
        property.entry->apply(*control, property.value, context);
    if (checked.entry->loaded)
        checked.entry->loaded(*control, context);
    // The index comes from checkField(), which looked it up in the same window class and made sure
    // that the control's class fits the field's type.
    const QMetaProperty field = form.metaObject()->property(checked.field);
    field.write(&form, QVariant::fromValue(static_cast<QObject *>(control)));
    return control;
}

void buildControls(TForm &form, const CheckedForm &checked, QWidget &client, BuildContext &context)
{
    QSize extent(0, 0);
    for (const CheckedControl &control : checked.controls) {
        const QRect bounds = buildControl(form, control, client, context)->geometry();
        // right() and bottom() lie one short of the edge: a control at left 10 with width 80 has
        // right() 89 and needs a client 90 wide.
        extent = extent.expandedTo(QSize(bounds.right() + 1, bounds.bottom() + 1));
    }
    // Waits until every control has its final geometry, since a label may be created after the
    // field it names.
    labelFields(client);
    // A window made smaller than its controls scrolls rather than squeezing them.
    client.setMinimumSize(extent);
}

void connectHandlers(TForm &form, const BuildContext &context)
{
    for (const auto &handler : context.clickHandlers) {
        // The list holds plain QWidget pointers and the cast checks nothing, so whatever adds an
        // entry must pass a QAbstractButton.
        auto *button = static_cast<QAbstractButton *>(handler.first);
        const int method = handler.second;
        // The method and button are captured by value because the context ends with build().
        // Naming the form as receiver drops the connection when the form is destroyed.
        QObject::connect(button, &QAbstractButton::clicked, &form,
                         [&form, method, button] { invokeHandler(form, method, button); });
    }
}

} // namespace

std::optional<FormError> FormBuilder::load(TForm &form, QByteArrayView source, const QString &file)
{
    auto read = formdef::readForm(source, file);
    if (auto *error = std::get_if<FormError>(&read))
        return *error;
    return load(form, std::get<ObjectNode>(read), file);
}

std::optional<FormError> FormBuilder::load(TForm &form, const ObjectNode &root, const QString &file)
{
    // metaObject() is virtual, so this sees the fields of the window's actual class, but inside a
    // base class constructor it would see only that base.
    const CheckResult result = checkDefinition(root, *form.metaObject(), file);
    if (const auto *error = std::get_if<FormError>(&result))
        return *error;
    build(form, std::get<CheckedForm>(result));
    return std::nullopt;
}

void FormBuilder::build(TForm &form, const CheckedForm &checked)
{
    BuildContext context;
    applyWindowDesign(form, checked, context);
    auto client = makeClientArea(form, context);
    buildControls(form, checked, *client, context);
    connectHandlers(form, context);
    form.setObjectName(checked.name);
    form.setWindowTitle(context.design.caption);
    // Handed over last, when the controls exist and each tab stop has its final place.
    form.setContents(context.design, std::move(client), context.tabOrder());
}

} // namespace platform
