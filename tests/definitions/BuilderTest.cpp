// The builder on the test windows: fields, values, tab order, handlers, the
// sizes that follow the font, and scaling to the screen's resolution.

#include "FormBuilder.h"
#include "TestForm.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <utility>

namespace {

// The lines that go inside the window and inside each of its controls.
struct Pieces
{
    const char *form = "";
    const char *button = "";
    const char *edit = "";
    const char *label = "";
    const char *memo = "";
};

// A complete definition of TTestForm: every field gets its object.
QByteArray testFormDefinition(const Pieces &pieces)
{
    return QStringLiteral("object TestForm: TTestForm\n%1\n"
                          "  object Button1: TButton\n%2\n  end\n"
                          "  object Edit1: TEdit\n%3\n  end\n"
                          "  object Label1: TLabel\n%4\n  end\n"
                          "  object Memo1: TMemo\n%5\n  end\n"
                          "end\n")
        .arg(QString::fromUtf8(pieces.form), QString::fromUtf8(pieces.button),
             QString::fromUtf8(pieces.edit), QString::fromUtf8(pieces.label),
             QString::fromUtf8(pieces.memo))
        .toUtf8();
}

testing::AssertionResult loads(TForm &form, const QByteArray &source)
{
    if (const auto error = platform::FormBuilder::load(form, source, QStringLiteral("test.form")))
        return testing::AssertionFailure() << error->toString().toStdString();
    return testing::AssertionSuccess();
}

std::vector<std::string> namesOf(const std::vector<QWidget *> &widgets)
{
    std::vector<std::string> names;
    for (const QWidget *widget : widgets)
        names.push_back(widget->objectName().toStdString());
    return names;
}

// The columns, from the left edge of a label, that its caption inks when
// the label is drawn with room to spare on the right: a caption cut off at
// the label's width inks columns past it.
std::pair<int, int> inkedColumns(QWidget &label)
{
    const QSize size = label.size();
    label.resize(size.width() + 60, size.height());
    const QImage drawn = label.grab().toImage();
    label.resize(size);
    const QRgb background = drawn.pixel(drawn.width() - 1, 0);
    int first = -1, last = -1;
    for (int x = 0; x < drawn.width(); ++x)
        for (int y = 0; y < drawn.height(); ++y)
            if (drawn.pixel(x, y) != background) {
                first = first < 0 ? x : first;
                last = x;
            }
    return {first, last};
}

// Where Tab goes from a control by Qt's own focus chain, which runs round the
// whole window and holds widgets that take no focus as well.
QWidget *nextTabStopInFocusChain(QWidget *control)
{
    QWidget *next = control->nextInFocusChain();
    while (next != control && !(next->focusPolicy() & Qt::TabFocus))
        next = next->nextInFocusChain();
    return next;
}

TEST(Builder, FillsEveryFieldWithTheControlOfItsName)
{
    TTestForm form;
    ASSERT_TRUE(loads(form, testFormDefinition({})));
    const std::pair<const char *, QWidget *> fields[] = {{"Button1", form.Button1},
                                                         {"Edit1", form.Edit1},
                                                         {"Label1", form.Label1},
                                                         {"Memo1", form.Memo1}};
    for (const auto &[name, field] : fields) {
        SCOPED_TRACE(name);
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field, form.findChild<QWidget *>(QLatin1StringView(name)));
        EXPECT_EQ(field->window(), &form);
    }
}

TEST(Builder, AppliesTheValuesOfTheDefinition)
{
    TTestForm form;
    ASSERT_TRUE(loads(form, testFormDefinition({
                                .form = "Caption = 'Назначение старост'\n"
                                        "Font.Style = [fsBold, fsItalic]",
                                .button = "Caption = 'Главное ' + 'меню'",
                                .edit = "Text = 'Иванов И.И.'",
                                .memo = "Lines.Strings = ('первая' 'вторая')",
                            })));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Назначение старост"));
    EXPECT_TRUE(form.font().bold());
    EXPECT_TRUE(form.font().italic());
    EXPECT_FALSE(form.font().underline());
    EXPECT_TRUE(form.Button1->font().bold());
    EXPECT_EQ(form.Button1->text(), QStringLiteral("Главное меню"));
    EXPECT_EQ(form.Edit1->text(), QStringLiteral("Иванов И.И."));
    EXPECT_EQ(form.Memo1->toPlainText(), QStringLiteral("первая\nвторая"));
}

TEST(Builder, FailedLoadLeavesTheWindowUntouched)
{
    TTestForm form;
    form.setWindowTitle(QStringLiteral("before"));
    // Everything is right except the last control, which the check sees last.
    const QByteArray source = testFormDefinition({
        .form = "Caption = 'after'\nLeft = 5\nWidth = 500",
        .button = "Caption = 'OK'\nOnClick = Button1Click",
        .edit = "TabOrder = 0",
        .label = "Caption = 'Группа:'",
        .memo = "TabOrder = 1\nColor = clWindow",
    });
    const auto error = platform::FormBuilder::load(form, source, QStringLiteral("test.form"));
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->message.toStdString(), "unknown property 'Color' of TMemo");

    EXPECT_TRUE(form.findChildren<TButton *>().isEmpty());
    EXPECT_TRUE(form.findChildren<TEdit *>().isEmpty());
    EXPECT_TRUE(form.findChildren<TLabel *>().isEmpty());
    EXPECT_TRUE(form.findChildren<TMemo *>().isEmpty());
    EXPECT_EQ(form.Button1, nullptr);
    EXPECT_EQ(form.Edit1, nullptr);
    EXPECT_EQ(form.Label1, nullptr);
    EXPECT_EQ(form.Memo1, nullptr);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("before"));
    EXPECT_EQ(form.design().bounds, TForm::Design().bounds);
    EXPECT_TRUE(form.design().caption.isEmpty());
    EXPECT_TRUE(form.tabStops().empty());
}

struct TabOrderCase
{
    const char *name;
    // The TabOrder of Button1, Button2 and Button3, created in that order;
    // -1 leaves it unset.
    int tabOrder[3];
    std::vector<std::string> expected;
};

void PrintTo(const TabOrderCase &tabOrderCase, std::ostream *out)
{
    *out << tabOrderCase.name;
}

class TabOrderTest : public testing::TestWithParam<TabOrderCase>
{};

TEST_P(TabOrderTest, FollowsTheTabOrderNumbers)
{
    QByteArray source = "object Form: TThreeButtonForm\n";
    for (int i = 0; i < 3; ++i) {
        source += "  object Button" + QByteArray::number(i + 1) + ": TButton\n";
        if (GetParam().tabOrder[i] >= 0)
            source += "    TabOrder = " + QByteArray::number(GetParam().tabOrder[i]) + '\n';
        source += "  end\n";
    }
    source += "end\n";

    TThreeButtonForm form;
    ASSERT_TRUE(loads(form, source));
    const auto &stops = form.tabStops();
    EXPECT_EQ(namesOf(stops), GetParam().expected);
    // Qt's own focus chain runs the same way round.
    for (size_t i = 0; i < stops.size(); ++i)
        EXPECT_EQ(nextTabStopInFocusChain(stops[i]), stops[(i + 1) % stops.size()]) << i;
}

const TabOrderCase TabOrderCases[] = {
    {"Unset", {-1, -1, -1}, {"Button1", "Button2", "Button3"}},
    {"ByTheNumbers", {2, 0, 1}, {"Button2", "Button3", "Button1"}},
    {"Reversed", {2, 1, 0}, {"Button3", "Button2", "Button1"}},
    {"BeyondTheCountGoesLast", {0, 9, 1}, {"Button1", "Button3", "Button2"}},
    {"UnsetAfterSetOnesIsAppended", {1, 0, -1}, {"Button2", "Button1", "Button3"}},
};

INSTANTIATE_TEST_SUITE_P(Cases, TabOrderTest, testing::ValuesIn(TabOrderCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(Builder, LabelsAreNoTabStops)
{
    TTestForm form;
    ASSERT_TRUE(loads(form, testFormDefinition({
                                .button = "TabOrder = 2",
                                .edit = "TabOrder = 0",
                                .memo = "TabOrder = 1",
                            })));
    EXPECT_EQ(namesOf(form.tabStops()), (std::vector<std::string>{"Edit1", "Memo1", "Button1"}));
}

TEST(Builder, ClickCallsTheHandlerWithTheButtonAsSender)
{
    TTestForm form;
    ASSERT_TRUE(loads(form, testFormDefinition({.button = "OnClick = Button1Click"})));
    form.Button1->click();
    EXPECT_EQ(form.clicks, 1);
    EXPECT_EQ(form.lastSender, form.Button1);
}

TEST(Builder, ButtonWithoutOnClickCallsNothing)
{
    TTestForm form;
    ASSERT_TRUE(loads(form, testFormDefinition({})));
    form.Button1->click();
    EXPECT_EQ(form.clicks, 0);
}

struct LabelSizeCase
{
    const char *name;
    const char *form;
    const char *label;
    // The width, or nothing for the caption's own.
    std::optional<int> width;
    int height;
};

// A label is as high as the design's text height, scaled, like a field,
// whatever its stored height and the line height of the font standing in
// for the design's. It keeps the width the design measured its caption at,
// scaled, and takes the caption's own where that is wider or none is given:
// the caption is never cut off, and the label, which paints its background,
// reaches no further than its caption, so it covers nothing to its right.
TEST(Builder, LabelTakesTheDesignsTextHeightAndCaptionWidth)
{
    const char *liberation = "Font.Name = 'Liberation Sans'\nFont.Height = -11\nTextHeight = 13";
    const LabelSizeCase cases[] = {
        {"the design's width", liberation, "Caption = 'Ф.И.О:'\nWidth = 36\nHeight = 90", 36, 13},
        {"a caption wider than designed", liberation,
         "Caption = 'Форма обучения:'\nWidth = 5\nHeight = 2", std::nullopt, 13},
        {"no width", liberation, "Caption = 'Группа:'", std::nullopt, 13},
        {"a taller line than designed",
         "Font.Name = 'DejaVu Sans'\nFont.Height = -12\nTextHeight = 13",
         "Caption = 'Ф.И.О:'\nWidth = 36", std::nullopt, 13},
        {"a larger design font", "Font.Name = 'DejaVu Sans'\nFont.Height = -24\nTextHeight = 29",
         "Caption = 'Ф.И.О:'\nWidth = 90", 90, 29},
        // Designed at 72 dpi for the offscreen screen's 96: 4/3 of each.
        {"another design resolution",
         "Font.Name = 'Liberation Sans'\nFont.Height = -8\nTextHeight = 10\nPixelsPerInch = 72",
         "Caption = 'Ф.И.О:'\nWidth = 36", 48, 13},
    };
    for (const LabelSizeCase &c : cases) {
        SCOPED_TRACE(c.name);
        TTestForm form;
        ASSERT_TRUE(loads(form, testFormDefinition({.form = c.form, .label = c.label})));
        const auto [first, last] = inkedColumns(*form.Label1);
        ASSERT_GE(first, 0) << "the caption is drawn";
        EXPECT_LT(last, form.Label1->width()) << "the caption is whole";
        if (c.width) {
            ASSERT_LT(last + 1, *c.width) << "the caption is narrower than designed";
            EXPECT_EQ(form.Label1->width(), *c.width);
        } else {
            // A glyph's ink may stop a pixel or two short of its advance.
            EXPECT_LE(form.Label1->width(), last + 1 + 3) << "the label ends with its caption";
        }
        EXPECT_EQ(form.Label1->height(), c.height);
    }
}

struct EditHeightCase
{
    const char *name;
    const char *form;
    // The line height of the font that the case stands in with, to show
    // that it really differs from the design's text height.
    int lineHeight;
    int height;
};

// The height follows the design's text height, not the definition's Height
// and not the line height of whichever font stands in for the design's.
TEST(Builder, EditHeightIsTheDesignTextHeightPlusTheBorder)
{
    const EditHeightCase cases[] = {
        {"shorter lines", "Font.Name = 'Liberation Sans'\nFont.Height = -11\nTextHeight = 13", 12,
         21},
        {"equal lines", "Font.Name = 'DejaVu Sans'\nFont.Height = -11\nTextHeight = 13", 13, 21},
        {"much shorter lines",
         "Font.Name = 'Liberation Sans Narrow'\nFont.Height = -10\nTextHeight = 13", 11, 21},
        {"a larger design font", "Font.Name = 'DejaVu Sans'\nFont.Height = -24\nTextHeight = 29",
         28, 37},
    };
    for (const EditHeightCase &c : cases) {
        SCOPED_TRACE(c.name);
        TTestForm form;
        ASSERT_TRUE(loads(form, testFormDefinition({.form = c.form, .edit = "Height = 100"})));
        ASSERT_EQ(QFontMetrics(form.Edit1->font()).height(), c.lineHeight);
        EXPECT_EQ(form.Edit1->height(), c.height);
    }
}

struct ScaleCase
{
    const char *name;
    int pixelsPerInch;
    QRect button;
    int fontPixels;
    int editHeight;
};

void PrintTo(const ScaleCase &scaleCase, std::ostream *out)
{
    *out << scaleCase.name;
}

class ScaleTest : public testing::TestWithParam<ScaleCase>
{};

// The offscreen screen has 96 dots per inch; the definitions below were
// designed at other resolutions.
TEST_P(ScaleTest, ScalesTheContentsButNotTheWindowBounds)
{
    ASSERT_EQ(std::lround(QGuiApplication::primaryScreen()->logicalDotsPerInchY()), 96);
    const QByteArray form = "Left = 100\nTop = 50\nWidth = 300\nHeight = 200\n"
                            "Font.Height = -11\nPixelsPerInch = " +
                            QByteArray::number(GetParam().pixelsPerInch);
    TTestForm window;
    ASSERT_TRUE(loads(window, testFormDefinition({
                                  .form = form.constData(),
                                  .button = "Left = 10\nTop = 20\nWidth = 30\nHeight = 40",
                              })));
    EXPECT_EQ(window.Button1->geometry(), GetParam().button);
    EXPECT_EQ(window.font().pixelSize(), GetParam().fontPixels);
    EXPECT_EQ(window.Edit1->height(), GetParam().editHeight);
    EXPECT_EQ(window.design().bounds, QRect(100, 50, 300, 200));
}

const ScaleCase ScaleCases[] = {
    {"SameResolution", 96, QRect(10, 20, 30, 40), 11, 21},
    {"LowerDesignResolution", 48, QRect(20, 40, 60, 80), 22, 42},
    // 5.5 pixels of font, and 6.5 of text height, round away from zero.
    {"HigherDesignResolution", 192, QRect(5, 10, 15, 20), 6, 11},
};

INSTANTIATE_TEST_SUITE_P(Cases, ScaleTest, testing::ValuesIn(ScaleCases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
