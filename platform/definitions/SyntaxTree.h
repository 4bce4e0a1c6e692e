#pragma once

#include <QString>

#include <vector>

namespace formdef {

// Lines and columns count from 1; columns count characters, not bytes, so
// that a position points where an editor shows it in Cyrillic text.
struct Position
{
    int line = 0;
    int column = 0;
};

struct Value
{
    enum class Kind
    {
        Integer,
        String,
        Identifier,
        Set,
        List
    };

    Kind kind = Kind::Integer;
    Position position;
    qint64 integer = 0;
    // The text of a string or the name of an identifier.
    QString text;
    // The identifiers of a set or the strings of a list, each with its position.
    std::vector<Value> items;
};

struct Property
{
    // A dotted name such as "Font.Height" is one property.
    QString name;
    Position position;
    Value value;
};

struct ObjectNode
{
    QString name;
    QString className;
    Position position;
    Position classPosition;
    std::vector<Property> properties;
    std::vector<ObjectNode> children;
};

} // namespace formdef
