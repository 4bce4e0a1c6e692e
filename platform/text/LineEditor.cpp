#include "LineEditor.h"

#include <algorithm>
#include <utility>

void LineEditor::reset(const QString &text)
{
    m_text = text;
    m_cursor = int(m_text.size());
    deselect();
    m_history.clear();
    m_undoState = 0;
    m_separator = false;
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

LineEditor::Record &LineEditor::add(Record record)
{
    m_history.erase(m_history.begin() + m_undoState, m_history.end());
    if (m_separator && !m_history.empty() && m_history.back().kind != Separator)
        m_history.push_back({Separator, m_cursor, 0, 0, m_selStart, m_selEnd});
    m_separator = false;
    m_history.push_back(std::move(record));
    m_undoState = int(m_history.size());
    return m_history.back();
}

LineEditor::Record *LineEditor::runToExtend(Kind kind)
{
    if (m_separator || m_history.empty() || m_undoState != int(m_history.size()))
        return nullptr;
    Record &last = m_history.back();
    return last.kind == kind ? &last : nullptr;
}

void LineEditor::removeSelection()
{
    if (!hasSelection())
        return;
    separate();
    add({SelectionSet, m_cursor, 0, 0, m_selStart, m_selEnd});
    // Undo puts the caret back where it was when it was inside the
    // selection, and at the end of the selection otherwise.
    const int length = m_selEnd - m_selStart;
    const bool inside = m_selStart <= m_cursor && m_cursor < m_selEnd;
    add({inside ? DeletedSelection : RemovedSelection, m_selStart, length, m_cursor, -1, -1,
         m_text.mid(m_selStart, length)});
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
    const int length = int(text.size());
    m_text.insert(at, text);
    // Qt's field records a separator due before an insertion with the caret
    // already past the first character inserted, and redo puts it there.
    m_cursor = at + 1;
    Record *run = runToExtend(Inserted);
    if (run && run->position + run->length == at)
        run->length += length;
    else
        add({Inserted, at, length});
    m_cursor = at + length;
}

void LineEditor::paste(const QString &text)
{
    if (text.isEmpty() && !hasSelection())
        return;
    separate();
    insert(text);
    separate();
}

// Removes the character at the caret, recording it as removed by
// Backspace (the caret was after it) or by Delete.
void LineEditor::removeOne(bool backward)
{
    if (m_cursor >= int(m_text.size()))
        return;
    const QChar removed = m_text.at(m_cursor);
    m_text.remove(m_cursor, 1);
    const Kind kind = backward ? RemovedBackward : RemovedForward;
    Record *run = runToExtend(kind);
    if (run && backward && run->position == m_cursor + 1) {
        run->position = m_cursor;
        run->characters.prepend(removed);
        ++run->length;
    } else if (run && !backward && run->position == m_cursor) {
        run->characters.append(removed);
        ++run->length;
    } else {
        add({kind, m_cursor, 1, 0, -1, -1, QString(removed)});
    }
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
    --m_cursor;
    if (m_cursor > 0 && m_text.at(m_cursor).isLowSurrogate() &&
        m_text.at(m_cursor - 1).isHighSurrogate()) {
        removeOne(true);
        --m_cursor;
    }
    removeOne(true);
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
    for (int n = nextPosition(m_cursor, Unit::Character) - m_cursor; n > 0; --n)
        removeOne(false);
}

// Undo and redo walk the history record by record and stop between two
// neighbours of different kinds, with the selection records (removed
// selections and the selection they restore) joining whatever follows them.
void LineEditor::undo()
{
    if (!isUndoAvailable())
        return;
    deselect();
    while (m_undoState > 0) {
        Record &record = m_history[--m_undoState];
        switch (record.kind) {
        case Inserted:
            record.characters = m_text.mid(record.position, record.length);
            m_text.remove(record.position, record.length);
            m_cursor = record.position;
            break;
        case SelectionSet:
            m_selStart = record.selStart;
            m_selEnd = record.selEnd;
            m_cursor = record.position;
            break;
        case RemovedBackward:
        case RemovedSelection:
            m_text.insert(record.position, std::exchange(record.characters, QString()));
            m_cursor = record.position + record.length;
            break;
        case RemovedForward:
            m_text.insert(record.position, std::exchange(record.characters, QString()));
            m_cursor = record.position;
            break;
        case DeletedSelection:
            m_text.insert(record.position, std::exchange(record.characters, QString()));
            m_cursor = record.cursor;
            break;
        case Separator:
            continue;
        }
        if (m_undoState > 0) {
            const Kind next = m_history[m_undoState - 1].kind;
            if (next != record.kind && next < RemovedSelection &&
                (record.kind < RemovedSelection || next == Separator))
                break;
        }
    }
    separate();
}

void LineEditor::redo()
{
    if (!isRedoAvailable())
        return;
    deselect();
    while (m_undoState < int(m_history.size())) {
        Record &record = m_history[m_undoState++];
        switch (record.kind) {
        case Inserted:
            m_text.insert(record.position, std::exchange(record.characters, QString()));
            m_cursor = record.position + record.length;
            break;
        case SelectionSet:
        case Separator:
            m_selStart = record.selStart;
            m_selEnd = record.selEnd;
            m_cursor = record.position;
            break;
        case RemovedBackward:
        case RemovedForward:
        case RemovedSelection:
        case DeletedSelection:
            record.characters = m_text.mid(record.position, record.length);
            m_text.remove(record.position, record.length);
            m_selStart = record.selStart;
            m_selEnd = record.selEnd;
            m_cursor = record.position;
            break;
        }
        if (m_undoState < int(m_history.size())) {
            const Kind next = m_history[m_undoState].kind;
            if (next != record.kind && record.kind < RemovedSelection && next != Separator &&
                (next < RemovedSelection || record.kind == Separator))
                break;
        }
    }
    // A record's selection of -1 stands for none, as in Qt's field.
    if (m_selStart < 0 || m_selEnd <= m_selStart)
        deselect();
    // A separator is recorded while the first change after it is, when an
    // insertion has already moved the caret past its first character; a
    // redo that ends on one after the last character leaves Qt's caret past
    // the end of the text. Here it stays at the end.
    m_cursor = std::min(m_cursor, int(m_text.size()));
}
