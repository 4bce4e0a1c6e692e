#include "LineEditor.h"

#include <QTextLayout>

#include <algorithm>

namespace {

// How much text around a position is enough to find the next caret
// position: Qt's rules look at a few characters on either side, except
// that a word or a run of spaces may be long, in which case the stretch
// grows until it holds the answer.
constexpr int Context = 64;
constexpr int FirstStretch = 256;

QTextLayout::CursorMode modeOf(LineEditor::Unit unit)
{
    return unit == LineEditor::Unit::Word ? QTextLayout::SkipWords : QTextLayout::SkipCharacters;
}

} // namespace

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

void LineEditor::add(Kind kind, int position, char16_t character, int selStart, int selEnd)
{
    m_history.erase(m_history.begin() + m_undoState, m_history.end());
    if (m_separator && !m_history.empty() && m_history.back().kind != Separator)
        m_history.push_back({Separator, 0, m_cursor, m_selStart, m_selEnd});
    m_separator = false;
    m_history.push_back({kind, character, position, selStart, selEnd});
    m_undoState = int(m_history.size());
}

void LineEditor::removeSelection()
{
    if (!hasSelection())
        return;
    separate();
    add(SelectionSet, m_cursor, 0, m_selStart, m_selEnd);
    // Recorded one character at a time, in the order that lets undo put
    // the caret back where it was.
    if (m_selStart <= m_cursor && m_cursor < m_selEnd) {
        for (int i = m_cursor; i >= m_selStart; --i)
            add(DeletedSelection, i, m_text.at(i).unicode(), -1, 1);
        for (int i = m_selEnd - 1; i > m_cursor; --i)
            add(DeletedSelection, i - m_cursor + m_selStart - 1, m_text.at(i).unicode());
    } else {
        for (int i = m_selEnd - 1; i >= m_selStart; --i)
            add(RemovedSelection, i, m_text.at(i).unicode());
    }
    m_text.remove(m_selStart, m_selEnd - m_selStart);
    if (m_cursor > m_selStart)
        m_cursor -= std::min(m_cursor, m_selEnd) - m_selStart;
    deselect();
}

void LineEditor::insert(const QString &text)
{
    removeSelection();
    m_text.insert(m_cursor, text);
    for (const QChar c : text)
        add(Inserted, m_cursor++, c.unicode());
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
    add(backward ? RemovedBackward : RemovedForward, m_cursor, m_text.at(m_cursor).unicode());
    m_text.remove(m_cursor, 1);
}

void LineEditor::removeBackward(Unit unit)
{
    if (unit == Unit::Word && !hasSelection())
        moveCursor(previousPosition(m_cursor, Unit::Word), true);
    if (hasSelection()) {
        removeSelection();
        return;
    }
    if (unit == Unit::Word || m_cursor == 0)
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

void LineEditor::removeForward(Unit unit)
{
    if (unit == Unit::Word && !hasSelection())
        moveCursor(nextPosition(m_cursor, Unit::Word), true);
    if (hasSelection()) {
        removeSelection();
        return;
    }
    if (unit == Unit::Word)
        return;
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
        const Record &record = m_history[--m_undoState];
        switch (record.kind) {
        case Inserted:
            m_text.remove(record.position, 1);
            m_cursor = record.position;
            break;
        case SelectionSet:
            m_selStart = record.selStart;
            m_selEnd = record.selEnd;
            m_cursor = record.position;
            break;
        case RemovedBackward:
        case RemovedSelection:
            m_text.insert(record.position, QChar(record.character));
            m_cursor = record.position + 1;
            break;
        case RemovedForward:
        case DeletedSelection:
            m_text.insert(record.position, QChar(record.character));
            m_cursor = record.position;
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
        const Record &record = m_history[m_undoState++];
        switch (record.kind) {
        case Inserted:
            m_text.insert(record.position, QChar(record.character));
            m_cursor = record.position + 1;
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
            m_text.remove(record.position, 1);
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
    // A record's selection of -1 .. 1 stands for none, as in Qt's field.
    if (m_selStart < 0 || m_selEnd <= m_selStart)
        deselect();
    // A separator is recorded while the first change after it is, when an
    // insertion has already moved the caret past its first character; a
    // redo that ends on one after the last character leaves Qt's caret past
    // the end of the text. Here it stays at the end.
    m_cursor = std::min(m_cursor, int(m_text.size()));
}

int LineEditor::nextPosition(int position, Unit unit) const
{
    const int length = int(m_text.size());
    if (position >= length)
        return position;
    const int start = std::max(0, position - Context);
    for (qsizetype stretch = FirstStretch;; stretch *= 4) {
        const int end = int(std::min<qsizetype>(length, position + stretch));
        const QTextLayout layout(m_text.mid(start, end - start));
        const int next = start + layout.nextCursorPosition(position - start, modeOf(unit));
        if (next < end || end == length)
            return next;
    }
}

int LineEditor::previousPosition(int position, Unit unit) const
{
    if (position <= 0)
        return position;
    const int length = int(m_text.size());
    const int end = std::min(length, position + Context);
    for (qsizetype stretch = FirstStretch;; stretch *= 4) {
        const int start = int(std::max<qsizetype>(0, position - stretch));
        const QTextLayout layout(m_text.mid(start, end - start));
        const int previous = start + layout.previousCursorPosition(position - start, modeOf(unit));
        if (previous > start || start == 0)
            return previous;
    }
}
