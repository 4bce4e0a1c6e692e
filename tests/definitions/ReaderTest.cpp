// The reader on its own: what it makes of good text, and where it places an
// error in text that is not plain ASCII.

#include "Parser.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

using formdef::ObjectNode;
using formdef::Value;

// A one-line picture of a tree, so that a case states its whole result.
QString show(const Value &value)
{
    // Rendered before the kind is known, since both bracketed kinds need them; nested lists come
    // out right through the recursion.
    QStringList items;
    for (const Value &item : value.items)
        items << show(item);
    switch (value.kind) {
    case Value::Kind::Integer:
        return QString::number(value.integer);
    case Value::Kind::String:
        return u'"' + value.text + u'"';
    case Value::Kind::Identifier:
        return value.text;
    case Value::Kind::Set:
        return u'[' + items.join(QStringLiteral(", ")) + u']';
    case Value::Kind::List:
        return u'(' + items.join(u' ') + u')';
    }
    // The switch has no default, so a compiler can warn when a new kind lacks a case; a kind
    // without one would show as empty text.
    return {};
}

// Goes depth first and puts the properties before the children, so a tree's picture does not tell
// how the two were interleaved in the source.
QString show(const ObjectNode &node)
{
    QStringList parts;
    for (const auto &property : node.properties)
        parts << property.name + QStringLiteral(" = ") + show(property.value);
    for (const auto &child : node.children)
        parts << show(child);
    // One call takes all three texts, so a "%1" inside a caption is not replaced again. A node
    // with nothing in it ends in "{}", without inner spaces.
    return QStringLiteral("%1: %2 {%3}")
        .arg(node.name, node.className,
             parts.isEmpty() ? QString() : u' ' + parts.join(QStringLiteral("; ")) + u' ');
}

// The source is given as raw bytes and the expected tree as UTF-16, in the notation of show().
struct GoodCase
{
    const char *name;
    const char *source;
    const char16_t *tree;
};

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of the
// type. Without it a failure would print the struct's bytes, which are mere pointers.
void PrintTo(const GoodCase &goodCase, std::ostream *out)
{
    *out << goodCase.name;
}

class GoodSourceTest : public testing::TestWithParam<GoodCase>
{};

TEST_P(GoodSourceTest, ReadsTheTree)
{
    const auto read = formdef::readForm(GetParam().source, QStringLiteral("good.form"));
    const auto *error = std::get_if<formdef::FormError>(&read);
    // Stops here on an error, because std::get below would throw. The message is evaluated only on
    // failure, when the pointer is not null.
    ASSERT_EQ(error, nullptr) << error->toString().toStdString();
    EXPECT_EQ(show(std::get<ObjectNode>(read)).toStdString(),
              QString::fromUtf16(GetParam().tree).toStdString());
}

// In the hexadecimal case #$41 is A, #$62 is b, the quoted piece adds c, and #$1F600 needs two
// UTF-16 units in the QString.
const GoodCase GoodCases[] = {
    {"DoubledQuote", "object F: T\n  Caption = 'It''s'\nend\n", u"F: T { Caption = \"It's\" }"},
    {"DecimalCharacterCodes", "object F: T\n  Caption = #1060#1048#1054\nend\n",
     u"F: T { Caption = \"ФИО\" }"},
    {"HexCharacterCodesBesideAQuotedPiece", "object F: T\n  Caption = #$41#$62'c'#$1F600\nend\n",
     u"F: T { Caption = \"Abc😀\" }"},
    {"PiecesJoinedAcrossLines",
     "object F: T\n  Caption = 'Сформировать ' +\n    'студенческие' + ' группы'\nend\n",
     u"F: T { Caption = \"Сформировать студенческие группы\" }"},
    {"ListOfStrings", "object M: TMemo\n  Lines.Strings = (\n    'a'\n    'b')\nend\n",
     u"M: TMemo { Lines.Strings = (\"a\" \"b\") }"},
    {"SetOfNames", "object F: T\n  Font.Style = [fsBold]\n  X = [ ]\n  Y = [a, b]\nend\n",
     u"F: T { Font.Style = [fsBold]; X = []; Y = [a, b] }"},
    {"KeywordsInAnyCase", "OBJECT F: T\n  Object B: TButton\n  END\neNd\n",
     u"F: T { B: TButton {} }"},
    {"ByteOrderMark", "\xEF\xBB\xBFobject F: T\n  Left = -11\nend\n", u"F: T { Left = -11 }"},
    {"CommentsAndWindowsLineEnds", "// saved on Windows\r\nobject F: T // the window\r\nend\r\n",
     u"F: T {}"},
};

// The name becomes part of the test's name, so it must be unique in the table and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, GoodSourceTest, testing::ValuesIn(GoodCases),
                         [](const auto &info) { return std::string(info.param.name); });

struct PositionCase
{
    const char *name;
    const char *source;
    const char16_t *message;
};

void PrintTo(const PositionCase &positionCase, std::ostream *out)
{
    *out << positionCase.name;
}

class PositionTest : public testing::TestWithParam<PositionCase>
{};

// Columns count characters as an editor shows them, not bytes or UTF-16 units.
TEST_P(PositionTest, CountsCharactersNotBytes)
{
    const auto read = formdef::readForm(GetParam().source, QStringLiteral("f.form"));
    const auto *error = std::get_if<formdef::FormError>(&read);
    // Must end the test when there is no error, since the next line dereferences the pointer.
    ASSERT_NE(error, nullptr) << "the text was accepted";
    EXPECT_EQ(error->toString().toStdString(),
              QString::fromUtf16(GetParam().message).toStdString());
}

// In the first case the opening quote is at column 13, the six letters take 14 to 19, the closing
// quote 20, and @ stands at 22; counting bytes would give 28. The emoji likewise takes one column,
// where UTF-16 would take two, and a byte order mark takes none. In a new case, text right after a
// \x escape must not begin with a hexadecimal digit, or the escape swallows it.
const PositionCase PositionCases[] = {
    {"LexerErrorAfterCyrillic", "object F: T\n  Caption = 'Привет' @\nend\n",
     u"f.form:2:22: unexpected character '@'"},
    {"ParserErrorAfterCyrillic", "object F: T\n  Caption = 'Имя' = 5\nend\n",
     u"f.form:2:19: expected a property, 'object' or 'end' in object 'F' but found '='"},
    {"InvalidByteAfterCyrillic", "object F: T\n  Caption = 'Привет\xC0'\nend\n",
     u"f.form:2:20: invalid UTF-8"},
    {"CharacterBeyondSixteenBits", "object F: T\n  Caption = '\xF0\x9F\x98\x80' @\nend\n",
     u"f.form:2:17: unexpected character '@'"},
    {"InvalidByteAfterCharacterBeyondSixteenBits",
     "object F: T\n  Caption = '\xF0\x9F\x98\x80\xFF'\nend\n", u"f.form:2:15: invalid UTF-8"},
    {"WindowsLineEnds", "object F: T\r\n  @\r\nend\r\n", u"f.form:2:3: unexpected character '@'"},
    {"ByteOrderMarkBeforeLexerError", "\xEF\xBB\xBF@", u"f.form:1:1: unexpected character '@'"},
    {"ByteOrderMarkBeforeInvalidByte", "\xEF\xBB\xBFobject\xFF", u"f.form:1:7: invalid UTF-8"},
};

INSTANTIATE_TEST_SUITE_P(Cases, PositionTest, testing::ValuesIn(PositionCases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
