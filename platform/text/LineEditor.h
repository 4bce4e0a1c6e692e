#pragma once

#include "CaretSteps.h"
#include "EditHistory.h"

#include <QString>

// The editing of one line of text without laying it out: the text, the
// caret, the selection and an undo history. Qt's own line field lays its
// whole text out again after every change, which a text of a million
// characters cannot afford; this does the same editing at a cost that
// grows with the size of the change, not with the length of the text.
//
// Changes are grouped for undo the way Qt's line field groups them (see
// EditHistory), and the caret moves by characters and words by Qt's rules,
// worked out on a short stretch around the caret (see CaretSteps).
class LineEditor
{
public:
    using Unit = platform::caret::Step;

    // Replaces the text and forgets the history, with the caret at the end.
    void reset(const QString &text);

    const QString &text() const { return m_text; }
    int cursor() const { return m_cursor; }
    int selectionStart() const { return m_selStart; }
    int selectionEnd() const { return m_selEnd; }
    bool hasSelection() const { return m_selStart < m_selEnd; }
    // The end of the selection the caret is not at; the caret itself when
    // nothing is selected.
    int anchor() const;
    QString selectedText() const;

    // Moves the caret, extending the selection from its anchor or dropping
    // it; a move ends the current run of changes.
    void moveCursor(int position, bool extend);
    // Selects from start to end and places the caret at end, as Qt's
    // setSelection does with a signed length.
    void select(int start, int end);
    // Qt's field selects the whole text by taking the caret to the start
    // and then to the end, which, as any move, ends the run of changes,
    // even where the caret was at the end already; only in an empty text
    // does the caret stay where it is throughout.
    void selectAll()
    {
        if (!m_text.isEmpty())
            separate();
        select(0, int(m_text.size()));
    }

    // Replaces the selection, if any, with the text, as typing does.
    void insert(const QString &text);
    // Backspace and Delete: the selection if there is one, else one
    // character before or after the caret; by words, the selection grown by
    // a word before or after the caret.
    void removeBackward(Unit unit = Unit::Character);
    void removeForward(Unit unit = Unit::Character);
    // Removes the selection, if any, and nothing else.
    void removeSelection();
    // Pasting adds a change of its own, apart from any typing around it.
    void paste(const QString &text);

    bool isUndoAvailable() const { return m_history.canUndo(); }
    bool isRedoAvailable() const { return m_history.canRedo(); }
    void undo();
    void redo();
    // Ends the current run of changes, as a move of the caret does.
    void separate() { m_history.separate(); }

    // The caret position one character or one word after or before the
    // given one, as Qt's text layout counts them.
    int nextPosition(int position, Unit unit) const
    {
        return platform::caret::next(m_text, position, unit);
    }
    int previousPosition(int position, Unit unit) const
    {
        return platform::caret::previous(m_text, position, unit);
    }

private:
    CaretPlace place() const { return {m_cursor, m_selStart, m_selEnd}; }
    void moveTo(const CaretPlace &place);
    void deselect() { m_selStart = m_selEnd = 0; }
    // Takes count characters from the position, as Backspace or Delete.
    void erase(EditHistory::Kind kind, int position, int count);

    QString m_text;
    int m_cursor = 0;
    int m_selStart = 0;
    int m_selEnd = 0;
    EditHistory m_history;
};
