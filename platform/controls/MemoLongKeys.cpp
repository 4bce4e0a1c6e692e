#include "MemoLongMode.h"

#include "CaretSteps.h"
#include "MemoLayout.h"
#include "TMemo.h"

#include <QKeyEvent>
#include <QTextDocument>

#include <algorithm>

namespace {

// A caret moves by characters and words as Qt's layout counts them on the
// whole paragraph, which is read a stretch around the caret at a time.
platform::caret::Stretch stretchOf(const QTextBlock &block)
{
    return [block](int start, int count) { return MemoLines::textOf(block, start, count); };
}

platform::caret::Step stepOf(bool word)
{
    return word ? platform::caret::Step::Word : platform::caret::Step::Character;
}

} // namespace

// In the order Qt's field takes them: selecting all and copying first, as
// they are also the field's keys while it is read-only.
bool MemoLongMode::keyPress(QKeyEvent *event)
{
    return clipboardKey(event) || moveKey(event) || (!isReadOnly() && editKey(event));
}

// The keys that move the caret, as Qt's field maps them, each to its move.
const MemoLongMode::KeyMove MemoLongMode::KeyMoves[] = {
    {QKeySequence::MoveToNextChar, &MemoLongMode::toNextCharacter, false},
    {QKeySequence::MoveToPreviousChar, &MemoLongMode::toPreviousCharacter, false},
    {QKeySequence::SelectNextChar, &MemoLongMode::toNextCharacter, true},
    {QKeySequence::SelectPreviousChar, &MemoLongMode::toPreviousCharacter, true},
    {QKeySequence::MoveToNextWord, &MemoLongMode::toNextWord, false},
    {QKeySequence::MoveToPreviousWord, &MemoLongMode::toPreviousWord, false},
    {QKeySequence::SelectNextWord, &MemoLongMode::toNextWord, true},
    {QKeySequence::SelectPreviousWord, &MemoLongMode::toPreviousWord, true},
    {QKeySequence::MoveToStartOfLine, &MemoLongMode::toStartOfLine, false},
    {QKeySequence::MoveToEndOfLine, &MemoLongMode::toEndOfLine, false},
    {QKeySequence::SelectStartOfLine, &MemoLongMode::toStartOfLine, true},
    {QKeySequence::SelectEndOfLine, &MemoLongMode::toEndOfLine, true},
    {QKeySequence::MoveToStartOfBlock, &MemoLongMode::toStartOfBlock, false},
    {QKeySequence::MoveToEndOfBlock, &MemoLongMode::toEndOfBlock, false},
    {QKeySequence::SelectStartOfBlock, &MemoLongMode::toStartOfBlock, true},
    {QKeySequence::SelectEndOfBlock, &MemoLongMode::toEndOfBlock, true},
    {QKeySequence::MoveToStartOfDocument, &MemoLongMode::toStart, false},
    {QKeySequence::MoveToEndOfDocument, &MemoLongMode::toEnd, false},
    {QKeySequence::SelectStartOfDocument, &MemoLongMode::toStart, true},
    {QKeySequence::SelectEndOfDocument, &MemoLongMode::toEnd, true},
    {QKeySequence::MoveToNextLine, &MemoLongMode::toNextLine, false},
    {QKeySequence::MoveToPreviousLine, &MemoLongMode::toPreviousLine, false},
    {QKeySequence::SelectNextLine, &MemoLongMode::toNextLine, true},
    {QKeySequence::SelectPreviousLine, &MemoLongMode::toPreviousLine, true},
    {QKeySequence::MoveToNextPage, &MemoLongMode::toNextPage, false},
    {QKeySequence::MoveToPreviousPage, &MemoLongMode::toPreviousPage, false},
    {QKeySequence::SelectNextPage, &MemoLongMode::toNextPage, true},
    {QKeySequence::SelectPreviousPage, &MemoLongMode::toPreviousPage, true},
};

// The moves that Qt works out on the whole paragraph's layout are done
// here; returns whether the key was one of them. A key that stands for
// more than one takes the first.
bool MemoLongMode::moveKey(QKeyEvent *event)
{
    for (const KeyMove &m : KeyMoves) {
        if (event == m.key) {
            Caret cursor = m_caret;
            const qreal x = (this->*m.move)(cursor, m.select ? QTextCursor::KeepAnchor
                                                             : QTextCursor::MoveAnchor);
            setCursorKeepingGoal(cursor, x);
            return true;
        }
    }
    return false;
}

// Right and Left without Shift take the caret to the end of a selection
// the way they point, as in Qt's field.
qreal MemoLongMode::toNextCharacter(Caret &cursor, QTextCursor::MoveMode mode) const
{
    const bool collapse = mode == QTextCursor::MoveAnchor && cursor.hasSelection();
    cursor.setPosition(collapse ? cursor.selectionEnd() : nextPosition(cursor.position(), false),
                       mode);
    return -1;
}

qreal MemoLongMode::toPreviousCharacter(Caret &cursor, QTextCursor::MoveMode mode) const
{
    const bool collapse = mode == QTextCursor::MoveAnchor && cursor.hasSelection();
    cursor.setPosition(
        collapse ? cursor.selectionStart() : previousPosition(cursor.position(), false), mode);
    return -1;
}

qreal MemoLongMode::toNextWord(Caret &cursor, QTextCursor::MoveMode mode) const
{
    cursor.setPosition(nextPosition(cursor.position(), true), mode);
    return -1;
}

qreal MemoLongMode::toPreviousWord(Caret &cursor, QTextCursor::MoveMode mode) const
{
    cursor.setPosition(previousPosition(cursor.position(), true), mode);
    return -1;
}

qreal MemoLongMode::toStartOfLine(Caret &cursor, QTextCursor::MoveMode mode) const
{
    const Line line = lineAt(cursor.position());
    cursor.setPosition(line.block.position() + m_layout->fromLaidOut(line.block, lineStartOf(line)),
                       mode);
    return -1;
}

qreal MemoLongMode::toEndOfLine(Caret &cursor, QTextCursor::MoveMode mode) const
{
    cursor.setPosition(endOfLine(lineAt(cursor.position())), mode);
    return -1;
}

qreal MemoLongMode::toStartOfBlock(Caret &cursor, QTextCursor::MoveMode mode) const
{
    cursor.setPosition(lineAt(cursor.position()).block.position(), mode);
    return -1;
}

qreal MemoLongMode::toEndOfBlock(Caret &cursor, QTextCursor::MoveMode mode) const
{
    const QTextBlock block = lineAt(cursor.position()).block;
    cursor.setPosition(block.position() + block.length() - 1, mode);
    return -1;
}

qreal MemoLongMode::toStart(Caret &cursor, QTextCursor::MoveMode mode) const
{
    cursor.setPosition(0, mode);
    return -1;
}

qreal MemoLongMode::toEnd(Caret &cursor, QTextCursor::MoveMode mode) const
{
    cursor.setPosition(document()->characterCount() - 1, mode);
    return -1;
}

qreal MemoLongMode::toNextLine(Caret &cursor, QTextCursor::MoveMode mode) const
{
    return byLine(cursor, mode, true);
}

qreal MemoLongMode::toPreviousLine(Caret &cursor, QTextCursor::MoveMode mode) const
{
    return byLine(cursor, mode, false);
}

qreal MemoLongMode::toNextPage(Caret &cursor, QTextCursor::MoveMode mode) const
{
    return byPage(cursor, mode, true);
}

qreal MemoLongMode::toPreviousPage(Caret &cursor, QTextCursor::MoveMode mode) const
{
    return byPage(cursor, mode, false);
}

// Selecting up from the first line or down from the last goes to the start
// or the end of the text, as in Qt's field.
qreal MemoLongMode::byLine(Caret &cursor, QTextCursor::MoveMode mode, bool down) const
{
    Line beyond = lineAt(cursor.position());
    if (mode == QTextCursor::KeepAnchor && !(down ? next(beyond) : previous(beyond))) {
        cursor.setPosition(down ? document()->characterCount() - 1 : 0, mode);
        return -1;
    }
    qreal x = goalAt(cursor.position());
    moveVertically(cursor, mode, down, x);
    return x;
}

// The page keys as Qt's field takes them: the view goes on by as many
// lines as it shows, and the caret with it, at the same x.
qreal MemoLongMode::byPage(Caret &cursor, QTextCursor::MoveMode mode, bool down) const
{
    qreal x = goalAt(cursor.position());
    for (int i = visibleLines(); i > 0; --i) {
        if (!moveVertically(cursor, mode, down, x))
            break;
    }
    return x;
}

// Up and Down as Qt's cursor moves: to the same x on the line above or
// below, kept while the caret goes on up or down.
bool MemoLongMode::moveVertically(Caret &cursor, QTextCursor::MoveMode mode, bool down,
                                  qreal &x) const
{
    const int position = cursor.position();
    Line line = lineAt(position);
    if (x < 0) {
        LaidOut here;
        layOut(line, here);
        x = here.line.cursorToX(laidOutPlace(position) - here.base);
    }
    if (!(down ? next(line) : previous(line)))
        return false;
    LaidOut there;
    layOut(line, there);
    const int at = placeAtX(line, there, x);
    cursor.setPosition(line.block.position() + m_layout->fromLaidOut(line.block, at), mode);
    return true;
}

void MemoLongMode::setCursorKeepingGoal(const Caret &cursor, qreal x)
{
    setCaret(cursor);
    m_goalX = x;
    m_goalAt = x < 0 ? -1 : cursor.position();
}

// The keys that delete by characters or words, which Qt's cursor would
// count on the whole paragraph's layout. Each erases the selection if
// there is one.
bool MemoLongMode::deleteKey(QKeyEvent *event)
{
    Caret cursor = m_caret;
    const int position = cursor.position();
    const bool selected = cursor.hasSelection();
    // One character erased merges with the erasing before it.
    bool single = false;
    // Backspace with Shift is still Backspace, as in Qt's field.
    if (event->key() == Qt::Key_Backspace && !(event->modifiers() & ~Qt::ShiftModifier)) {
        single = !selected;
        if (!selected)
            cursor.setPosition(previousCharacter(position), QTextCursor::KeepAnchor);
    } else if (event == QKeySequence::Delete) {
        single = !selected;
        if (!selected)
            cursor.setPosition(nextPosition(position, false), QTextCursor::KeepAnchor);
    } else if (event == QKeySequence::DeleteEndOfWord) {
        if (!selected)
            cursor.setPosition(nextPosition(position, true), QTextCursor::KeepAnchor);
    } else if (event == QKeySequence::DeleteStartOfWord) {
        if (!selected)
            cursor.setPosition(previousPosition(position, true), QTextCursor::KeepAnchor);
    } else if (event == QKeySequence::DeleteEndOfLine) {
        // To the end of the paragraph, or past it when the caret is on its
        // last character, as in Qt's field; a selection keeps its anchor.
        const QTextBlock block = document()->findBlock(position);
        const int end = block.position() + block.length() - 1;
        cursor.setPosition(position == end - 1 ? nextPosition(position, false) : end,
                           QTextCursor::KeepAnchor);
        erase(cursor, false);
        return true;
    } else {
        return false;
    }
    erase(cursor, single);
    return true;
}

int MemoLongMode::nextPosition(int position, bool word) const
{
    const QTextBlock block = document()->findBlock(position);
    const int at = position - block.position();
    const int length = block.length() - 1;
    // Past the end of a paragraph comes the start of the next, as in Qt.
    if (at >= length)
        return block.next().isValid() ? position + 1 : position;
    return block.position() + platform::caret::next(stretchOf(block), length, at, stepOf(word));
}

// Before the start of a paragraph comes the end of the one before.
int MemoLongMode::previousPosition(int position, bool word) const
{
    const QTextBlock block = document()->findBlock(position);
    const int at = position - block.position();
    if (at <= 0)
        return std::max(0, position - 1);
    const int length = block.length() - 1;
    return block.position() + platform::caret::previous(stretchOf(block), length, at, stepOf(word));
}
