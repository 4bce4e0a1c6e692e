#pragma once

#include "FormError.h"
#include "Lexer.h"
#include "SyntaxTree.h"

#include <QByteArrayView>

#include <variant>

namespace formdef {

using ReadResult = std::variant<ObjectNode, FormError>;

// Reads one form definition: a single top-level object. Syntax only; what
// the names mean is the builder's business.
ReadResult readForm(QByteArrayView source, const QString &fileName);

class Parser
{
public:
    explicit Parser(QStringView text);

    ObjectNode parseFile();

private:
    ObjectNode parseObject();
    Property parseProperty();
    Value parseValue();
    Value parseString();
    Value parseSet();
    Value parseList();
    const Token &take();
    const Token &expectSymbol(QChar symbol, QStringView context);
    const Token &expectIdentifier(QStringView what);
    [[noreturn]] void fail(const Token &token, const QString &expected) const;

    Lexer m_lexer;
    Token m_current;
    Token m_previous;
    // How many objects enclose the one being read.
    int m_depth = 0;
};

} // namespace formdef
