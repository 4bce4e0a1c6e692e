// Keys as a person presses them, for tests that give the same sequence to
// one of our fields and to Qt's own and compare what each is left with.

#pragma once

#include <QString>
#include <QTest>
#include <QWidget>

#include <vector>

namespace keys {

// One key; a text of its own for typed characters.
struct Key
{
    Qt::Key key;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    // Left empty for keys that are not typed characters; press chooses how to send the key by it.
    QString text = {};
};

using Keys = std::vector<Key>;

// Makes one key per UTF-16 unit, so "ab" gives two keys, and a character outside the basic plane
// gives two as well, one for each surrogate. Key_unknown leaves the text alone to say what is
// typed.
inline Keys typed(const QString &text)
{
    Keys keys;
    for (const QChar c : text)
        keys.push_back({Qt::Key_unknown, Qt::NoModifier, QString(c)});
    return keys;
}

// Takes the left side by value and appends to that copy, so named sequences can be reused:
// typed("ab") + times(2, Left) gives a, b, Left, Left.
inline Keys operator+(Keys a, const Keys &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// n must not be negative, as the cast would turn it into a huge count; 0 gives an empty sequence.
inline Keys times(int n, Key key)
{
    return Keys(std::size_t(n), key);
}

// Sends to the field itself rather than through its window. A typed character must go with its
// text, since its key code names no character.
inline void press(QWidget *field, const Key &key)
{
    if (key.text.isEmpty())
        QTest::keyClick(field, key.key, key.modifiers);
    else
        QTest::sendKeyEvent(QTest::Click, field, key.key, key.text, key.modifiers);
}

inline const Key Undo{Qt::Key_Z, Qt::ControlModifier};
inline const Key Redo{Qt::Key_Y, Qt::ControlModifier};
// Has a text of its own, so press sends it as it does typed characters.
inline const Key Enter{Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r")};
inline const Key Left{Qt::Key_Left};
inline const Key Right{Qt::Key_Right};
inline const Key Up{Qt::Key_Up};
inline const Key Down{Qt::Key_Down};
inline const Key ShiftLeft{Qt::Key_Left, Qt::ShiftModifier};
inline const Key ShiftRight{Qt::Key_Right, Qt::ShiftModifier};
inline const Key WordLeft{Qt::Key_Left, Qt::ControlModifier};
inline const Key WordRight{Qt::Key_Right, Qt::ControlModifier};
inline const Key SelectWordLeft{Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier};
inline const Key SelectWordRight{Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier};
inline const Key Backspace{Qt::Key_Backspace};
inline const Key Delete{Qt::Key_Delete};
inline const Key WordBackspace{Qt::Key_Backspace, Qt::ControlModifier};
inline const Key WordDelete{Qt::Key_Delete, Qt::ControlModifier};
inline const Key Home{Qt::Key_Home};
inline const Key End{Qt::Key_End};
inline const Key ShiftEnd{Qt::Key_End, Qt::ShiftModifier};
inline const Key ShiftHome{Qt::Key_Home, Qt::ShiftModifier};
inline const Key PageUp{Qt::Key_PageUp};
inline const Key PageDown{Qt::Key_PageDown};
inline const Key ShiftPageDown{Qt::Key_PageDown, Qt::ShiftModifier};
inline const Key ShiftUp{Qt::Key_Up, Qt::ShiftModifier};
inline const Key ShiftDown{Qt::Key_Down, Qt::ShiftModifier};
// With Ctrl, Home and End go to the ends of the whole text, not of the line.
inline const Key TextStart{Qt::Key_Home, Qt::ControlModifier};
inline const Key TextEnd{Qt::Key_End, Qt::ControlModifier};
inline const Key SelectAll{Qt::Key_A, Qt::ControlModifier};
inline const Key Copy{Qt::Key_C, Qt::ControlModifier};
inline const Key Cut{Qt::Key_X, Qt::ControlModifier};
inline const Key Paste{Qt::Key_V, Qt::ControlModifier};

} // namespace keys
