/*
 * Splits decoded form text into tokens, one for each call of next(), and separately checks raw
 * bytes for valid UTF-8. next() skips blanks and // comments, then chooses a scanner by the first
 * character it meets. The scanners move only through advance(), which keeps the index and the line
 * and column in step. Malformed input is thrown as a SyntaxError with its position; at the end of
 * the text next() returns EndOfFile however often it is called.
 */
#include "Lexer.h"

#include <utility>

namespace formdef {

namespace {

// The minus sign is a token of its own, so 2147483648 has to pass here for -2147483648 to be
// readable. The parser, which knows the sign, does the exact range check.
constexpr qint64 IntegerLimit = 2147483648LL; // one past the largest 32-bit integer

// Only ASCII letters count: a Cyrillic letter outside a string or comment ends up as an unexpected
// character in next().
bool isIdentifierStart(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_';
}

bool isIdentifierPart(QChar c)
{
    return isIdentifierStart(c) || (c >= u'0' && c <= u'9');
}

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

} // namespace

QString Token::describe() const
{
    switch (kind) {
    case Kind::Identifier:
        return QStringLiteral("'%1'").arg(text);
    case Kind::Integer:
        return QString::number(integer);
    case Kind::String:
        return QStringLiteral("string '%1'")
            .arg(text.size() > 20 ? text.left(20) + QStringLiteral("...") : text);
    case Kind::Symbol:
        return QStringLiteral("'%1'").arg(text);
    case Kind::EndOfFile:
        break;
    }
    return QStringLiteral("end of file");
}

namespace {

// The length of the UTF-8 sequence at the start of the bytes and the
// character it encodes, or a length of 0 where it is no valid UTF-8.
std::pair<int, char32_t> decodeUtf8(const unsigned char *data, qsizetype size)
{
    // At least one byte must be left, which the loop in findInvalidUtf8 ensures.
    const unsigned char lead = data[0];
    int length = 0;
    char32_t codePoint = 0;
    if (lead < 0x80) {
        length = 1;
        codePoint = lead;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        codePoint = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        codePoint = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        codePoint = lead & 0x07;
    } else {
        return {0, 0};
    }
    if (length > size)
        return {0, 0};
    for (int k = 1; k < length; ++k) {
        if ((data[k] & 0xC0) != 0x80)
            return {0, 0};
        // Each continuation byte adds six bits. For D0 96 the lead gives 0x10, and (0x10 << 6) |
        // 0x16 is 0x416, the letter Ж.
        codePoint = (codePoint << 6) | (data[k] & 0x3F);
    }
    // Overlong forms, UTF-16 surrogates and values past U+10FFFF are not UTF-8.
    static constexpr char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    // The table is indexed by sequence length. E0 80 80, for example, decodes to 0 in three bytes,
    // below 0x800, and is refused.
    if (codePoint < smallest[length] || (codePoint >= 0xD800 && codePoint <= 0xDFFF) ||
        codePoint > 0x10FFFF)
        return {0, 0};
    return {length, codePoint};
}

} // namespace

std::optional<Position> findInvalidUtf8(QByteArrayView bytes)
{
    Position position{1, 1};
    const auto *data = reinterpret_cast<const unsigned char *>(bytes.data());
    const qsizetype size = bytes.size();
    for (qsizetype i = 0; i < size;) {
        const auto [length, codePoint] = decodeUtf8(data + i, size - i);
        if (length == 0)
            return position;
        // Counts as Lexer::advance does, one column for each character however many bytes it
        // takes, so that positions from both agree.
        if (codePoint == u'\n') {
            ++position.line;
            position.column = 1;
        } else {
            ++position.column;
        }
        i += length;
    }
    return std::nullopt;
}

Lexer::Lexer(QStringView text) : m_text(text) {}

// Past the end this gives a null QChar, which matches none of the character tests, so looking
// ahead needs no bounds check. A U+0000 in the text looks the same, which is why the loops compare
// m_index instead.
QChar Lexer::peek(qsizetype ahead) const
{
    const qsizetype at = m_index + ahead;
    return at < m_text.size() ? m_text[at] : QChar();
}

// Must not be called at the end of the text, since it reads the character without a check.
void Lexer::advance()
{
    const QChar c = m_text[m_index++];
    if (c == u'\n') {
        ++m_position.line;
        m_position.column = 1;
    } else if (!c.isLowSurrogate()) {
        // The second half of a surrogate pair is the same character on screen.
        ++m_position.column;
    }
}

void Lexer::skipSpaceAndComments()
{
    while (m_index < m_text.size()) {
        const QChar c = peek();
        if (c == u' ' || c == u'\t' || c == u'\r' || c == u'\n') {
            advance();
        } else if (c == u'/' && peek(1) == u'/') {
            // The line break is left for the outer loop, which skips it as a blank.
            while (m_index < m_text.size() && peek() != u'\n')
                advance();
        } else {
            return;
        }
    }
}

Token Lexer::next()
{
    skipSpaceAndComments();
    if (m_index >= m_text.size())
        return Token{Token::Kind::EndOfFile, m_position, {}, 0};
    const QChar c = peek();
    if (isIdentifierStart(c))
        return identifier();
    if (isDigit(c))
        return integer();
    if (c == u'\'' || c == u'#')
        return string();
    // Signs, '+' and '.' come out as plain symbols; negative numbers, joined strings and dotted
    // names are put together by the parser.
    if (QStringView(u":=[](),+-.").contains(c)) {
        Token token{Token::Kind::Symbol, m_position, QString(c), 0};
        advance();
        return token;
    }
    // A character that cannot be printed is shown by its code, such as U+0007.
    const QString shown =
        c.isPrint() ? QString(c)
                    : QStringLiteral("U+%1").arg(c.unicode(), 4, 16, QChar(u'0')).toUpper();
    throw SyntaxError{m_position, QStringLiteral("unexpected character '%1'").arg(shown)};
}

Token Lexer::identifier()
{
    Token token{Token::Kind::Identifier, m_position, {}, 0};
    const qsizetype start = m_index;
    while (m_index < m_text.size() && isIdentifierPart(peek()))
        advance();
    token.text = m_text.sliced(start, m_index - start).toString();
    return token;
}

Token Lexer::integer()
{
    Token token{Token::Kind::Integer, m_position, {}, 0};
    const qsizetype start = m_index;
    while (m_index < m_text.size() && isDigit(peek())) {
        token.integer = token.integer * 10 + (peek().unicode() - u'0');
        // Checking after every digit keeps the value small enough that the next multiplication
        // cannot overflow, however many digits follow.
        if (token.integer > IntegerLimit)
            throw SyntaxError{token.position, QStringLiteral("integer is too large")};
        advance();
    }
    // Without this, 12px would silently split into the number 12 and the name px.
    if (isIdentifierStart(peek()))
        throw SyntaxError{m_position,
                          QStringLiteral("unexpected character '%1' in a number").arg(peek())};
    token.text = m_text.sliced(start, m_index - start).toString();
    return token;
}

// A string is a run of 'quoted' pieces and #code characters with nothing
// between them, as in 'Line'#13#10'next'.
Token Lexer::string()
{
    // next() has already seen a quote or '#', so at least one piece is read. A blank ends the
    // token: 'a' 'b' is two strings.
    Token token{Token::Kind::String, m_position, {}, 0};
    while (m_index < m_text.size()) {
        if (peek() == u'\'')
            quotedPiece(token.text);
        else if (peek() == u'#')
            charCodePiece(token.text);
        else
            break;
    }
    return token;
}

void Lexer::quotedPiece(QString &out)
{
    const Position start = m_position;
    advance();
    for (;;) {
        // A string cannot run over a line end. The error points at the opening quote, where the
        // mistake is easier to find than where the line stops.
        if (m_index >= m_text.size() || peek() == u'\n' || peek() == u'\r')
            throw SyntaxError{start, QStringLiteral("unterminated string")};
        if (peek() == u'\'') {
            advance();
            // A doubled quote stands for one quote: 'it''s' reads as it's. Here the first of the
            // two is already passed, and the second falls through to be appended.
            if (peek() != u'\'')
                return;
        }
        out += peek();
        advance();
    }
}

void Lexer::charCodePiece(QString &out)
{
    const Position start = m_position;
    advance();
    qint64 code = 0;
    int digits = 0;
    // '$' after '#' switches to hexadecimal, so #$41 and #65 both give A.
    const bool hex = peek() == u'$';
    if (hex)
        advance();
    for (;; ++digits) {
        const QChar c = peek();
        int digit = -1;
        if (isDigit(c))
            digit = c.unicode() - u'0';
        else if (hex && c.toLower() >= u'a' && c.toLower() <= u'f')
            digit = c.toLower().unicode() - u'a' + 10;
        if (digit < 0)
            break;
        code = code * (hex ? 16 : 10) + digit;
        if (code > 0x10FFFF)
            throw SyntaxError{start, QStringLiteral("character code is out of range")};
        advance();
    }
    if (digits == 0)
        throw SyntaxError{start, QStringLiteral("expected a character code after '#'")};
    // A character above U+FFFF must be written as one code, such as #$1F600, not as two surrogate
    // halves.
    if (code >= 0xD800 && code <= 0xDFFF)
        throw SyntaxError{start,
                          QStringLiteral("character code #%1 is a lone surrogate").arg(code)};
    const char32_t codePoint = char32_t(code);
    out += QString::fromUcs4(&codePoint, 1);
}

} // namespace formdef
