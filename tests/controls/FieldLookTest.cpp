// How the controls look, read from their pixels: the classic sunken edge of
// the text fields, the raised bevel of the buttons with the default
// button's frame and the dotted focus rectangle on the focused one, the
// labels' height, the single-line field's text in the middle, and the
// one-line memo showing the caret's line and nothing of the others.

#include "LayerForm.h"
#include "TApplication.h"
#include "UiTest.h"

#include <QImage>
#include <QMenu>
#include <QTextBlock>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace {

class FieldLookTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Application->CreateForm(form);
        form->Show();
        ASSERT_TRUE(uitest::waitActive(form));
        // Out of the fields, so that no blinking caret gets into the pictures.
        form->Button1->setFocus();
    }

    TLayerForm *form = nullptr;
};

QImage picture(QWidget *widget)
{
    return widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The colour every pixel of a band has, or nothing when they differ.
std::optional<QColor> bandColour(const QImage &image, const QRect &band)
{
    const QRgb first = image.pixel(band.topLeft());
    for (int y = band.top(); y <= band.bottom(); ++y)
        for (int x = band.left(); x <= band.right(); ++x)
            if (image.pixel(x, y) != first)
                return std::nullopt;
    return QColor(first);
}

// The colours of the classic desktop's 3-D edges and faces.
const QColor White(0xff, 0xff, 0xff), Face(0xc0, 0xc0, 0xc0), Grey(0x80, 0x80, 0x80),
    Black(0x00, 0x00, 0x00);

struct Band
{
    std::string name;
    QRect where;
    QColor colour;
};

// A one-pixel ring this far inside a control of the given size: its top and
// left lines in one colour, its bottom and right ones in another, drawn
// over the ends of the first two, as the classic desktop draws its edges.
std::vector<Band> ring(const char *name, const QSize &size, int inset, const QColor &upper,
                       const QColor &lower)
{
    const int w = size.width() - 2 * inset, h = size.height() - 2 * inset;
    const int far = inset + w - 1, bottom = inset + h - 1;
    const std::string n(name);
    return {{n + " top", QRect(inset, inset, w - 1, 1), upper},
            {n + " left", QRect(inset, inset, 1, h - 1), upper},
            {n + " bottom", QRect(inset, bottom, w, 1), lower},
            {n + " right", QRect(far, inset, 1, h), lower}};
}

void expectBands(const QImage &image, const std::vector<std::vector<Band>> &rings)
{
    for (const auto &bands : rings)
        for (const Band &band : bands) {
            const auto colour = bandColour(image, band.where);
            ASSERT_TRUE(colour) << band.name << " is not of one colour";
            EXPECT_EQ(colour->name().toStdString(), band.colour.name().toStdString()) << band.name;
        }
}

// The classic sunken edge, two pixels at any resolution: dark grey and
// black above and left, white and the face colour below and right.
std::vector<std::vector<Band>> sunkenEdge(const QSize &size)
{
    return {ring("outer", size, 0, Grey, White), ring("inner", size, 1, Black, Face)};
}

TEST_F(FieldLookTest, BothFieldsHaveTheClassicSunkenEdge)
{
    for (QWidget *field :
         {static_cast<QWidget *>(form->Edit1), static_cast<QWidget *>(form->Memo1)}) {
        SCOPED_TRACE(field->objectName().toStdString());
        const QImage image = picture(field);
        expectBands(image, sunkenEdge(image.size()));
        // Empty, the field is white right up to its edge.
        const auto inside = bandColour(image, image.rect().adjusted(2, 2, -2, -2));
        ASSERT_TRUE(inside);
        EXPECT_EQ(inside->name(), White.name());
    }
}

// A button's raised bevel: white and the face colour above and left, black
// and dark grey below and right. The focused button is the window's
// default button, framed in black, its bevel a pixel inside the frame.
TEST_F(FieldLookTest, ButtonsHaveTheRaisedBevelAndTheFocusedOneTheDefaultFrame)
{
    const QImage plain = picture(form->Button2);
    expectBands(plain, {ring("outer", plain.size(), 0, White, Black),
                        ring("inner", plain.size(), 1, Face, Grey)});
    const QImage focused = picture(form->Button1);
    expectBands(focused, {ring("default frame", focused.size(), 0, Black, Black),
                          ring("outer", focused.size(), 1, White, Black),
                          ring("inner", focused.size(), 2, Face, Grey)});
}

// The focus rectangle is dotted, every other pixel in the colour that
// inverts the face, four pixels inside the focused button's edges; the
// other button has none.
TEST_F(FieldLookTest, TheFocusedButtonShowsTheDottedFocusRectangle)
{
    const QRgb dot = qRgb(0x3f, 0x3f, 0x3f);
    const QImage focused = picture(form->Button1);
    const QRect focus = focused.rect().adjusted(4, 4, -4, -4);
    const struct
    {
        const char *name;
        QPoint from, step;
        int length;
    } lines[] = {
        {"top", focus.topLeft(), {1, 0}, focus.width()},
        {"bottom", focus.bottomLeft(), {1, 0}, focus.width()},
        {"left", focus.topLeft(), {0, 1}, focus.height()},
        {"right", focus.topRight(), {0, 1}, focus.height()},
    };
    for (const auto &line : lines) {
        SCOPED_TRACE(line.name);
        const bool firstIsDot = focused.pixel(line.from) == dot;
        for (int i = 0; i < line.length; ++i) {
            const QPoint p = line.from + i * line.step;
            const QRgb expected = (i % 2 == 0) == firstIsDot ? dot : Face.rgb();
            ASSERT_EQ(QColor(focused.pixel(p)).name().toStdString(),
                      QColor(expected).name().toStdString())
                << "at " << p.x() << "," << p.y();
        }
    }
    const QImage plain = picture(form->Button2);
    const auto row = bandColour(plain, QRect(4, 4, plain.width() - 8, 1));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->name(), Face.name());
}

// A label is as high as the design's text height, 13 pixels at 96 dpi, the
// field's measure, whatever the line height of the font that stands in; its
// caption is drawn inside it.
TEST_F(FieldLookTest, ALabelIsAsHighAsTheDesignsTextHeightAndHoldsItsCaption)
{
    TLabel *label = form->Label1;
    EXPECT_EQ(label->height(), 13);
    QImage image(label->width(), label->height() + 10, QImage::Format_RGB32);
    image.fill(Qt::red);
    label->render(&image);
    const auto below = bandColour(image, QRect(0, label->height(), image.width(), 10));
    ASSERT_TRUE(below);
    EXPECT_EQ(below->name(), QColor(Qt::red).name());
    int ink = 0;
    for (int y = 0; y < label->height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ink += qGray(image.pixel(x, y)) < 100;
    EXPECT_GT(ink, 20);
}

// Qt's own menus take the same look: the field's context menu has the
// classic menu's raised edge, the face colour and white inside the black
// and dark grey, in the face colour and the windows' font.
TEST_F(FieldLookTest, TheFieldsContextMenuHasTheClassicLook)
{
    std::unique_ptr<QMenu> menu(form->Edit1->createStandardContextMenu());
    menu->ensurePolished();
    menu->adjustSize();
    const QImage image = picture(menu.get());
    expectBands(image, {ring("outer", image.size(), 0, Face, Black),
                        ring("inner", image.size(), 1, White, Grey)});
    EXPECT_EQ(menu->palette().color(QPalette::Window).name().toStdString(),
              Face.name().toStdString());
    EXPECT_EQ(menu->fontInfo().pixelSize(), form->fontInfo().pixelSize());
    EXPECT_EQ(menu->fontInfo().family(), form->fontInfo().family());
}

// The rows between the first and the last that hold ink, text colour or
// anything darker than the background.
std::pair<int, int> inkRows(const QImage &image, const QRect &area)
{
    int first = -1, last = -1;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (qGray(image.pixel(x, y)) < 160) {
                if (first < 0)
                    first = y;
                last = y;
            }
    return {first, last};
}

// A long text is drawn by the field itself rather than by Qt's; the edge
// is the same.
TEST_F(FieldLookTest, TheEdgeStaysWhenTheFieldDrawsALongTextItself)
{
    form->Edit1->setText(QString(100000, u'ж'));
    const QImage image = picture(form->Edit1);
    expectBands(image, sunkenEdge(image.size()));
    EXPECT_GE(inkRows(image, image.rect().adjusted(2, 2, -2, -2)).first, 0);
}

// The line is found from a letter that reaches its top and one that
// reaches its bottom, each alone: Qt places a text whose letters reach
// past the line's height together, with full hinting "ЙЁру" does, a pixel
// higher than any other.
TEST_F(FieldLookTest, TheSingleLineFieldShowsItsTextInTheMiddle)
{
    const QRect inside = form->Edit1->rect().adjusted(2, 2, -2, -2);
    form->Edit1->setText(QStringLiteral("Й"));
    const int top = inkRows(picture(form->Edit1), inside).first;
    form->Edit1->setText(QStringLiteral("у"));
    const int bottom = inkRows(picture(form->Edit1), inside).second;
    ASSERT_GE(top, inside.top());
    ASSERT_GE(bottom, top);
    const int above = top - inside.top();
    const int below = inside.bottom() - bottom;
    EXPECT_LE(std::abs(above - below), 1) << above << " rows above the text, " << below << " below";
}

struct MemoCase
{
    const char *name;
    const char *text;
    int caretLine;
};

void PrintTo(const MemoCase &c, std::ostream *out)
{
    *out << c.name;
}

class MemoLineTest : public FieldLookTest, public ::testing::WithParamInterface<MemoCase>
{};

// The memo with the caret on a line looks exactly as a memo holding that
// line alone: nothing of the lines around it shows, and the line sits where
// a first line does, whichever line it is.
TEST_P(MemoLineTest, ShowsTheCaretsLineAloneWhereTheFirstLineWouldBe)
{
    const MemoCase &c = GetParam();
    TMemo *memo = form->Memo1;
    const QStringList lines = QString::fromUtf8(c.text).split(u'\n');
    memo->setPlainText(lines.join(u'\n'));
    QTextCursor cursor(memo->document()->findBlockByNumber(c.caretLine));
    memo->setTextCursor(cursor);
    memo->ensureCursorVisible();
    const QImage shown = picture(memo);

    TMemo alone(memo->parentWidget());
    alone.setGeometry(memo->geometry());
    alone.setPlainText(lines[c.caretLine]);
    alone.show();
    EXPECT_EQ(shown, picture(&alone));
    // The picture holds the text at all: a memo showing nothing would pass
    // the comparison too.
    EXPECT_GE(inkRows(shown, shown.rect().adjusted(2, 2, -2, -2)).first, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, MemoLineTest,
                         ::testing::Values(MemoCase{"FirstOfThree", "one\ntwo\nthree", 0},
                                           MemoCase{"MiddleOfThree", "one\ntwo\nthree", 1},
                                           MemoCase{"LastOfThree", "one\ntwo\nthree", 2},
                                           MemoCase{"TallLettersAroundALowOne", "ЙЁ\nааа\nЙЁ", 1},
                                           MemoCase{"DescendersAboveACapital", "рру\nДЙ", 1},
                                           MemoCase{"AfterManyLines",
                                                    "1\n2\n3\n4\n5\n6\n7\n8\n9\nдесять", 9}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(FieldLookTest, TheOneLineMemoFollowsTheCaretAsTheUserTypes)
{
    TMemo *memo = form->Memo1;
    memo->setFocus(Qt::TabFocusReason);
    uitest::type(QStringLiteral("one"));
    uitest::press(form, Qt::Key_Return);
    uitest::type(QStringLiteral("two"));
    uitest::press(form, Qt::Key_Return);
    uitest::type(QStringLiteral("three"));
    uitest::press(form, Qt::Key_Up);
    // The caret's line is at the top of the text area, which holds no more
    // than one line and the pixel below it that is never drawn on.
    EXPECT_EQ(memo->cursorForPosition(QPoint(0, 0)).block().text(), QStringLiteral("two"));
    EXPECT_EQ(memo->viewport()->height(), memo->lineHeight() + 1);
}

} // namespace
