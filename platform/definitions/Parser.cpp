/*
 * Reads a form definition by recursive descent into a tree of ObjectNode. readForm checks and
 * decodes the bytes, then runs a Parser whose methods each consume one construct, from a file down
 * to single values, deciding by the one token held in m_current. The first error, from the lexer
 * or the parser, is thrown as a SyntaxError and ends the reading; readForm catches it and returns
 * it as a FormError with the file name. No partial tree is returned.
 */
#include "Parser.h"

#include "Lexer.h"

namespace formdef {

namespace {

constexpr qint64 SmallestInteger = -2147483648LL;
constexpr qint64 LargestInteger = 2147483647LL;
// A window holds controls and a control holds nothing, so only a faulty
// definition nests deeper than this. Refusing it early keeps the reading,
// which recurses into each object, from running out of stack.
constexpr int DeepestNesting = 32;

// Between calls m_current holds the first token not yet consumed, and take() is the only way past
// it. A parser serves one text once: after an error m_depth is not wound back.
class Parser
{
public:
    // The lexer keeps only a view, so the text must outlive the parser.
    explicit Parser(QStringView text);

    ObjectNode parseFile();

private:
    ObjectNode parseObject();
    Property parseProperty();
    Value parseValue();
    Value parseString();
    Value parseSet();
    Value parseList();
    Token take();
    Token expectSymbol(QChar symbol, QStringView context);
    Token expectIdentifier(QStringView what);
    [[noreturn]] void fail(const Token &token, const QString &expected) const;

    Lexer m_lexer;
    Token m_current;
    // How many objects enclose the one being read.
    int m_depth = 0;
};

} // namespace

ReadResult readForm(QByteArrayView source, const QString &fileName)
{
    // The byte order mark is no character of the text, so every position,
    // that of a bad byte included, counts from after it.
    if (source.startsWith("\xEF\xBB\xBF"))
        source = source.sliced(3);
    // This has to come before decoding, because QString::fromUtf8 replaces bad bytes instead of
    // reporting them.
    if (const auto bad = findInvalidUtf8(source))
        return FormError{fileName, *bad, QStringLiteral("invalid UTF-8")};
    const QString text = QString::fromUtf8(source);
    // The constructor belongs inside the try as well: it reads the first token, which can already
    // throw.
    try {
        Parser parser(text);
        return parser.parseFile();
    } catch (const SyntaxError &error) {
        return FormError{fileName, error.position, error.message};
    }
}

Parser::Parser(QStringView text) : m_lexer(text)
{
    m_current = m_lexer.next();
}

Token Parser::take()
{
    // The following token is read at once, so a lexical error in it is thrown before the caller
    // gets the taken one.
    Token taken = std::move(m_current);
    m_current = m_lexer.next();
    return taken;
}

void Parser::fail(const Token &token, const QString &expected) const
{
    throw SyntaxError{token.position,
                      QStringLiteral("expected %1 but found %2").arg(expected, token.describe())};
}

Token Parser::expectSymbol(QChar symbol, QStringView context)
{
    if (!m_current.isSymbol(symbol))
        fail(m_current, QStringLiteral("'%1' %2").arg(symbol).arg(context));
    return take();
}

Token Parser::expectIdentifier(QStringView what)
{
    if (m_current.kind != Token::Kind::Identifier)
        fail(m_current, what.toString());
    return take();
}

ObjectNode Parser::parseFile()
{
    // parseObject takes its first token unchecked, so the keyword has to be tested before each
    // call.
    if (!m_current.isKeyword(QLatin1StringView("object")))
        fail(m_current, QStringLiteral("'object'"));
    ObjectNode root = parseObject();
    // Anything after the closing 'end' is refused, a second object included.
    if (m_current.kind != Token::Kind::EndOfFile)
        throw SyntaxError{m_current.position,
                          QStringLiteral("unexpected %1 after the end of object '%2'")
                              .arg(m_current.describe(), root.name)};
    return root;
}

ObjectNode Parser::parseObject()
{
    ObjectNode node;
    // m_depth counts the objects already open, so 32 levels are accepted and the 33rd is refused
    // at its 'object' keyword.
    if (m_depth == DeepestNesting)
        throw SyntaxError{
            m_current.position,
            QStringLiteral("objects are nested more than %1 deep").arg(DeepestNesting)};
    ++m_depth;
    node.position = take().position; // 'object'
    const Token name = expectIdentifier(u"an object name after 'object'");
    node.name = name.text;
    expectSymbol(u':', QStringLiteral("after object name '%1'").arg(node.name));
    const Token className = expectIdentifier(u"a class name");
    node.className = className.text;
    node.classPosition = className.position;

    for (;;) {
        // Both keywords are tested before the general identifier case, in any letter case, so no
        // property name can begin with the word end or object. After a dot they are ordinary
        // names.
        if (m_current.isKeyword(QLatin1StringView("end"))) {
            take();
            --m_depth;
            return node;
        }
        if (m_current.isKeyword(QLatin1StringView("object"))) {
            node.children.push_back(parseObject());
        } else if (m_current.kind == Token::Kind::Identifier) {
            node.properties.push_back(parseProperty());
        } else if (m_current.kind == Token::Kind::EndOfFile) {
            // The error lies at the end of the text, so the message also names where the unclosed
            // object began.
            throw SyntaxError{m_current.position,
                              QStringLiteral("missing 'end' of object '%1' opened at %2:%3")
                                  .arg(node.name)
                                  .arg(node.position.line)
                                  .arg(node.position.column)};
        } else {
            fail(m_current,
                 QStringLiteral("a property, 'object' or 'end' in object '%1'").arg(node.name));
        }
    }
}

Property Parser::parseProperty()
{
    Property property;
    property.position = m_current.position;
    property.name = take().text;
    // The lexer drops blanks, so "Font . Height" is stored as "Font.Height" too. The position
    // stays that of the first part.
    while (m_current.isSymbol(u'.')) {
        take();
        property.name += u'.' + expectIdentifier(u"a name after '.'").text;
    }
    expectSymbol(u'=', QStringLiteral("after property name '%1'").arg(property.name));
    property.value = parseValue();
    return property;
}

Value Parser::parseValue()
{
    Value value;
    value.position = m_current.position;
    if (m_current.isSymbol(u'-') || m_current.kind == Token::Kind::Integer) {
        const bool negative = m_current.isSymbol(u'-');
        if (negative)
            take();
        if (m_current.kind != Token::Kind::Integer)
            fail(m_current, QStringLiteral("a number after '-'"));
        value.kind = Value::Kind::Integer;
        // The lexer passes numbers up to 2147483648. With a minus that becomes the smallest
        // integer and is accepted; without one it is one too large and fails the check below.
        value.integer = negative ? -take().integer : take().integer;
        if (value.integer < SmallestInteger || value.integer > LargestInteger)
            throw SyntaxError{value.position, QStringLiteral("integer is out of range")};
        return value;
    }
    if (m_current.kind == Token::Kind::String)
        return parseString();
    if (m_current.kind == Token::Kind::Identifier) {
        value.kind = Value::Kind::Identifier;
        value.text = take().text;
        return value;
    }
    if (m_current.isSymbol(u'['))
        return parseSet();
    if (m_current.isSymbol(u'('))
        return parseList();
    // fail() never returns, so no path leaves this function without a value.
    fail(m_current, QStringLiteral("a value"));
}

// Long texts are split into pieces joined by '+', possibly across lines.
Value Parser::parseString()
{
    // The joined pieces become one value at the position of the first: 'ab' + 'cd' is the string
    // abcd.
    Value value;
    value.kind = Value::Kind::String;
    value.position = m_current.position;
    value.text = take().text;
    while (m_current.isSymbol(u'+')) {
        take();
        if (m_current.kind != Token::Kind::String)
            fail(m_current, QStringLiteral("a string after '+'"));
        value.text += take().text;
    }
    return value;
}

Value Parser::parseSet()
{
    Value value;
    value.kind = Value::Kind::Set;
    value.position = take().position; // '['
    // The empty set is handled before the loop, which demands a name on every round; [a,] is
    // therefore an error.
    if (m_current.isSymbol(u']')) {
        take();
        return value;
    }
    for (;;) {
        const Token item = expectIdentifier(u"a name in the set");
        // Names are kept in source order, repeated ones included.
        value.items.push_back(Value{Value::Kind::Identifier, item.position, 0, item.text, {}});
        if (m_current.isSymbol(u']')) {
            take();
            return value;
        }
        expectSymbol(u',', u"or ']' in the set");
    }
}

Value Parser::parseList()
{
    Value value;
    value.kind = Value::Kind::List;
    value.position = take().position; // '('
    while (!m_current.isSymbol(u')')) {
        // The end of the text is no string either, so an unclosed list fails here instead of
        // looping.
        if (m_current.kind != Token::Kind::String)
            fail(m_current, QStringLiteral("a string or ')' in the list"));
        // Items have no comma between them, and '+' binds first: ('a' + 'b' 'c') holds two
        // strings, ab and c.
        value.items.push_back(parseString());
    }
    take();
    return value;
}

} // namespace formdef
