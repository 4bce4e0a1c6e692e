#pragma once

#include "SyntaxTree.h"

#include <QByteArrayView>
#include <QString>

#include <optional>

namespace formdef {

// Thrown inside the reader only; the reader's entry point turns it into a
// FormError, so no exception ever leaves it.
struct SyntaxError
{
    Position position;
    QString message;
};

struct Token
{
    enum class Kind
    {
        Identifier,
        Integer,
        String,
        Symbol,
        EndOfFile
    };

    Kind kind = Kind::EndOfFile;
    Position position;
    // Identifier name, string contents, or the symbol character.
    QString text;
    qint64 integer = 0;

    bool isSymbol(QChar c) const { return kind == Kind::Symbol && text.front() == c; }
    bool isKeyword(QLatin1StringView word) const
    {
        return kind == Kind::Identifier && text.compare(word, Qt::CaseInsensitive) == 0;
    }
    // How the token is quoted in messages: 'Caption', 12, string 'abc', end of file.
    QString describe() const;
};

// Returns the position of the first byte that is not part of valid UTF-8, or
// nothing if the whole text is valid.
std::optional<Position> findInvalidUtf8(QByteArrayView bytes);

class Lexer
{
public:
    // The text must already be decoded; see findInvalidUtf8.
    explicit Lexer(QStringView text);

    Token next();

private:
    QChar peek(qsizetype ahead = 0) const;
    void advance();
    void skipSpaceAndComments();
    Token identifier();
    Token integer();
    Token string();
    void quotedPiece(QString &out);
    void charCodePiece(QString &out);

    QStringView m_text;
    qsizetype m_index = 0;
    Position m_position{1, 1};
};

} // namespace formdef
