#include "LineEditor.h"

#include <algorithm>

void LineEditor::reset(const QString &text)
{
    m_text = text;
    m_cursor = int(m_text.size());
    deselect();
    m_history.clear();
}

int LineEditor::anchor() const
{
    if (!hasSelection())
        return m_cursor;
    return m_cursor == m_selStart ? m_selEnd : m_selStart;
}

QString LineEditor::selectedText() const
{
    return m_text.mid(m_selStart, m_selEnd - m_selStart);
}

void LineEditor::moveCursor(int position, bool extend)
{
    position = std::clamp(position, 0, int(m_text.size()));
    if (position != m_cursor)
        separate();
    if (extend) {
        const int from = anchor();
        m_selStart = std::min(from, position);
        m_selEnd = std::max(from, position);
    } else {
        deselect();
    }
    m_cursor = position;
}

void LineEditor::select(int start, int end)
{
    start = std::clamp(start, 0, int(m_text.size()));
    end = std::clamp(end, 0, int(m_text.size()));
    m_selStart = std::min(start, end);
    m_selEnd = std::max(start, end);
    m_cursor = end;
}

void LineEditor::moveTo(const CaretPlace &place)
{
    m_cursor = place.cursor;
    m_selStart = place.selStart;
    m_selEnd = place.selEnd;
}

void LineEditor::removeSelection()
{
    if (!hasSelection())
        return;
    const int length = m_selEnd - m_selStart;
    m_history.selectionRemoved(place(), m_text.mid(m_selStart, length));
    m_text.remove(m_selStart, length);
    if (m_cursor > m_selStart)
        m_cursor -= std::min(m_cursor, m_selEnd) - m_selStart;
    deselect();
}

void LineEditor::insert(const QString &text)
{
    removeSelection();
    if (text.isEmpty())
        return;
    const int at = m_cursor;
    m_text.insert(at, text);
    // Qt's field has the caret past the first character inserted by the
    // time it ends the group before, and a redo of that group puts it there.
    m_history.typed(at, int(text.size()), {at + 1});
    m_cursor = at + int(text.size());
}

void LineEditor::paste(const QString &text)
{
    if (text.isEmpty() && !hasSelection())
        return;
    separate();
    insert(text);
    separate();
}

void LineEditor::erase(EditHistory::Kind kind, int position, int count)
{
    const QString erased = m_text.mid(position, count);
    m_text.remove(position, count);
    // Qt's field erases a code unit at a time, Backspace from the last one;
    // a group ended before is redone with the caret at the first one erased.
    const bool backward = kind == EditHistory::Kind::ErasingBackward;
    m_history.erased(kind, position, erased, {backward ? position + count - 1 : position});
    m_cursor = position;
}

void LineEditor::removeBackward(Unit unit)
{
    if (unit == Unit::Word) {
        moveCursor(previousPosition(m_cursor, Unit::Word), true);
        removeSelection();
        return;
    }
    if (hasSelection()) {
        removeSelection();
        return;
    }
    if (m_cursor == 0)
        return;
    // Backspace takes one code unit, or both halves of a surrogate pair;
    // Qt's field does the same rather than a whole character.
    int from = m_cursor - 1;
    if (from > 0 && m_text.at(from).isLowSurrogate() && m_text.at(from - 1).isHighSurrogate())
        --from;
    erase(EditHistory::Kind::ErasingBackward, from, m_cursor - from);
}

// Qt's field takes a word by growing the selection, if any, by a word from
// the caret, and then taking the selection.
void LineEditor::removeForward(Unit unit)
{
    if (unit == Unit::Word)
        moveCursor(nextPosition(m_cursor, Unit::Word), true);
    if (hasSelection()) {
        removeSelection();
        return;
    }
    const int count = nextPosition(m_cursor, Unit::Character) - m_cursor;
    if (count > 0)
        erase(EditHistory::Kind::ErasingForward, m_cursor, count);
}

void LineEditor::undo()
{
    if (m_history.canUndo())
        moveTo(m_history.undo(m_text));
}

void LineEditor::redo()
{
    if (m_history.canRedo())
        moveTo(m_history.redo(m_text));
}
