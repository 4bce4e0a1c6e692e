#pragma once

#include "MemoLines.h"

#include <QKeySequence>
#include <QPalette>
#include <QTextCursor>
#include <QVariant>

#include <utility>

class QInputMethodEvent;
class QKeyEvent;
class QMouseEvent;
class QPainter;
class TMemo;

// The memo in long mode: while its text holds a paragraph too long for Qt
// to lay out on every key, the memo draws the lines in view itself, moves
// the caret by characters, words and lines, maps the mouse to characters
// and answers the input method, with the same results as Qt's field. What
// it keeps for that is here: which line is at the top of the view, the x
// the caret keeps going up and down, where a drag started and where the
// caret stands in an unfinished word. The text stays in the memo's
// document, which Qt's field edits.
class MemoLongMode : private MemoLines
{
public:
    MemoLongMode(TMemo &memo, MemoLayout *layout);

    void paint();

    // The keys that move the caret or delete by characters and words,
    // which Qt would work out on the whole paragraph's layout; gives
    // whether the key was one of them.
    bool keyPress(QKeyEvent *event);
    // A key Qt's field took changed the text or the caret, and with that
    // the x that Up and Down keep is gone.
    void forgetGoal() { m_goalAt = -1; }

    // The mouse: presses and double clicks of the left button, any move
    // and release.
    void mousePress(QMouseEvent *event);
    void mouseMove(QMouseEvent *event);
    void mouseRelease(QMouseEvent *event);
    void mouseDoubleClick(QMouseEvent *event);

    void inputMethodEvent(QInputMethodEvent *event);
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const;

    // The wrapped line the caret is on, as its start in the document and
    // its length; where the caret is drawn, in the text area's coordinates;
    // which character is at a point of it; where a character stands, or an
    // empty rectangle while it is out of view.
    std::pair<int, int> caretLine() const;
    QRect caretRect() const;
    int positionAt(const QPoint &point) const;
    QRect characterRect(int offset) const;

private:
    // What of the memo the mode reads and sets.
    QTextCursor textCursor() const;
    void setTextCursor(const QTextCursor &cursor);
    QWidget *viewport() const;
    const QPalette &palette() const;
    bool isReadOnly() const;

    int visibleLines() const;
    // Scrolls as far as needed to show the caret's line; done before the
    // lines in view are drawn or asked about.
    void keepCaretInView() const;
    Line topLine() const;
    void drawLine(QPainter &painter, const Line &line, qreal y) const;
    int laidOutCaret() const;

    // A key's move of the cursor; gives the x the caret keeps while it
    // goes on up or down, or -1.
    using Move = qreal (MemoLongMode::*)(QTextCursor &cursor, QTextCursor::MoveMode mode) const;
    // A key and its move, which selects with the key that says so.
    struct KeyMove
    {
        QKeySequence::StandardKey key;
        Move move;
        bool select;
    };
    static const KeyMove KeyMoves[];
    bool moveKey(QKeyEvent *event);
    bool deleteKey(QKeyEvent *event);
    qreal toNextCharacter(QTextCursor &cursor, QTextCursor::MoveMode mode) const;
    qreal toPreviousCharacter(QTextCursor &cursor, QTextCursor::MoveMode mode) const;
    qreal toNextWord(QTextCursor &cursor, QTextCursor::MoveMode mode) const;
    qreal toPreviousWord(QTextCursor &cursor, QTextCursor::MoveMode mode) const;
    qreal toStartOfLine(QTextCursor &cursor, QTextCursor::MoveMode mode) const;
    qreal toEndOfLine(QTextCursor &cursor, QTextCursor::MoveMode mode) const;
    qreal toStartOfBlock(QTextCursor &cursor, QTextCursor::MoveMode mode) const;
    qreal toEndOfBlock(QTextCursor &cursor, QTextCursor::MoveMode mode) const;
    qreal toStart(QTextCursor &cursor, QTextCursor::MoveMode mode) const;
    qreal toEnd(QTextCursor &cursor, QTextCursor::MoveMode mode) const;
    qreal toNextLine(QTextCursor &cursor, QTextCursor::MoveMode mode) const;
    qreal toPreviousLine(QTextCursor &cursor, QTextCursor::MoveMode mode) const;
    qreal toNextPage(QTextCursor &cursor, QTextCursor::MoveMode mode) const;
    qreal toPreviousPage(QTextCursor &cursor, QTextCursor::MoveMode mode) const;
    qreal byLine(QTextCursor &cursor, QTextCursor::MoveMode mode, bool down) const;
    qreal byPage(QTextCursor &cursor, QTextCursor::MoveMode mode, bool down) const;
    qreal goalAt(int position) const { return m_goalAt == position ? m_goalX : -1; }
    bool moveVertically(QTextCursor &cursor, QTextCursor::MoveMode mode, bool down, qreal &x) const;
    void setCursorKeepingGoal(const QTextCursor &cursor, qreal x);
    int nextPosition(int position, bool word) const;
    int previousPosition(int position, bool word) const;

    std::pair<int, int> wordAt(int position) const;

    TMemo &m_memo;
    // Where the first line in view starts in the document.
    mutable int m_topAt = 0;
    // The x the caret keeps while it goes up and down, and where it was.
    qreal m_goalX = -1;
    int m_goalAt = -1;
    int m_anchor = 0;
    // Where the caret stands in an input method's unfinished word, which
    // the document's layout keeps (MemoLayout::preedit).
    int m_preeditCursor = 0;
};
