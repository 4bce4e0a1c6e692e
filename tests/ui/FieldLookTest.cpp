// How the text fields look, read from their pixels: the sunken border, the
// single-line field's text in the middle, and the one-line memo showing the
// caret's line and nothing of the others.

#include "LayerForm.h"
#include "SunkenBorder.h"
#include "TApplication.h"
#include "UiTest.h"

#include <QImage>
#include <QStyle>
#include <QStyleFactory>
#include <QTextBlock>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

class FieldLookTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Application->CreateForm(form);
        form->Show();
        ASSERT_TRUE(uitest::waitActive(form));
        // Out of focus, so that no blinking caret gets into the pictures.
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

struct Band
{
    const char *name;
    QRect (*where)(const QRect &field);
    QColor colour;
};

// The classic sunken border at 96 dpi: one pixel per ring, the far corners
// in the lower colour.
const Band Bands[] = {
    {"outer top", [](const QRect &r) { return QRect(0, 0, r.width() - 1, 1); },
     SunkenBorder::Shadow},
    {"outer left", [](const QRect &r) { return QRect(0, 0, 1, r.height() - 1); },
     SunkenBorder::Shadow},
    {"outer bottom", [](const QRect &r) { return QRect(0, r.height() - 1, r.width(), 1); },
     SunkenBorder::Highlight},
    {"outer right", [](const QRect &r) { return QRect(r.width() - 1, 0, 1, r.height()); },
     SunkenBorder::Highlight},
    {"inner top", [](const QRect &r) { return QRect(1, 1, r.width() - 3, 1); },
     SunkenBorder::DarkShadow},
    {"inner left", [](const QRect &r) { return QRect(1, 1, 1, r.height() - 3); },
     SunkenBorder::DarkShadow},
    {"inner bottom", [](const QRect &r) { return QRect(1, r.height() - 2, r.width() - 2, 1); },
     SunkenBorder::Light},
    {"inner right", [](const QRect &r) { return QRect(r.width() - 2, 1, 1, r.height() - 2); },
     SunkenBorder::Light},
};

// The program's own style, and one that draws its frames quite differently.
TEST_F(FieldLookTest, BothFieldsHaveTheClassicSunkenBorderWhateverTheStyle)
{
    for (const char *styleName : {"Fusion", "Windows"}) {
        std::unique_ptr<QStyle> style(QStyleFactory::create(QLatin1StringView(styleName)));
        ASSERT_TRUE(style) << styleName;
        for (QWidget *field :
             {static_cast<QWidget *>(form->Edit1), static_cast<QWidget *>(form->Memo1)}) {
            SCOPED_TRACE(std::string(styleName) + " " + field->objectName().toStdString());
            field->setStyle(style.get());
            const QImage image = picture(field);
            for (const Band &band : Bands) {
                const auto colour = bandColour(image, band.where(image.rect()));
                ASSERT_TRUE(colour) << band.name << " is not of one colour";
                EXPECT_EQ(colour->name(), band.colour.name()) << band.name;
            }
            // Empty, the field is the window colour right up to the border.
            const auto inside = bandColour(image, image.rect().adjusted(2, 2, -2, -2));
            ASSERT_TRUE(inside);
            EXPECT_EQ(inside->name(), field->palette().color(QPalette::Base).name());
            field->setStyle(nullptr);
        }
    }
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

// A long text is drawn by the field itself rather than by Qt's; the border
// is the same.
TEST_F(FieldLookTest, TheBorderStaysWhenTheFieldDrawsALongTextItself)
{
    form->Edit1->setText(QString(100000, u'ж'));
    const QImage image = picture(form->Edit1);
    for (const Band &band : Bands) {
        const auto colour = bandColour(image, band.where(image.rect()));
        ASSERT_TRUE(colour) << band.name << " is not of one colour";
        EXPECT_EQ(colour->name(), band.colour.name()) << band.name;
    }
    EXPECT_GE(inkRows(image, image.rect().adjusted(2, 2, -2, -2)).first, 0);
}

TEST_F(FieldLookTest, TheSingleLineFieldShowsItsTextInTheMiddle)
{
    // Letters that reach from the top of the line to the bottom of it.
    form->Edit1->setText(QStringLiteral("ЙЁру"));
    const QImage image = picture(form->Edit1);
    const QRect inside = image.rect().adjusted(2, 2, -2, -2);
    const auto [top, bottom] = inkRows(image, inside);
    ASSERT_GE(top, inside.top());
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
    // than one line.
    EXPECT_EQ(memo->cursorForPosition(QPoint(0, 0)).block().text(), QStringLiteral("two"));
    EXPECT_EQ(memo->viewport()->height(), memo->lineHeight());
}

} // namespace
