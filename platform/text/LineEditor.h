#pragma once

#include "CaretSteps.h"

#include <QString>

#include <cstdint>
#include <vector>

// The editing of one line of text without laying it out: the text, the
// caret, the selection and an undo history. Qt's own line field lays its
// whole text out again after every change, which a text of a million
// characters cannot afford; this does the same editing at a cost that
// grows with the size of the change, not with the length of the text.
//
// Changes are recorded and grouped for undo the way Qt's line field groups
// them: a run of typed characters, a run of Backspaces or a run of Deletes
// is undone at once, a removed selection goes with what replaced it, and a
// move of the caret ends a run. Caret movement by characters and words
// follows Qt's rules, worked out on a short stretch around the caret.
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
    void selectAll() { select(0, int(m_text.size())); }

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

    bool isUndoAvailable() const { return m_undoState > 0; }
    bool isRedoAvailable() const { return m_undoState < int(m_history.size()); }
    void undo();
    void redo();
    // Ends the current run of changes, as a move of the caret does.
    void separate() { m_separator = true; }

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
    // The kinds of change and their order matter: undo and redo group
    // neighbouring records by comparing their kinds, as Qt's field does.
    enum Kind : std::uint8_t
    {
        Separator,
        Inserted,
        RemovedBackward,
        RemovedForward,
        RemovedSelection,
        DeletedSelection,
        SelectionSet
    };
    // One change of a run of characters side by side. Qt's field records a
    // change a character at a time; a run of records of one kind is never
    // split by undo or redo, so one record stands for the whole run here,
    // and a paste of millions of characters costs one record, not millions.
    struct Record
    {
        Kind kind;
        // Where the characters stand, and how many there are.
        int position;
        int length = 0;
        // The caret that undoing a deleted selection leaves; the caret of a
        // separator or of a selection set.
        int cursor = 0;
        int selStart = -1;
        int selEnd = -1;
        // The characters that are out of the text: the removed ones while
        // the change is in effect, the inserted ones once it is undone.
        QString characters = {};
    };

    Record &add(Record record);
    // The last record, if the next change of the kind may join it.
    Record *runToExtend(Kind kind);
    void deselect() { m_selStart = m_selEnd = 0; }
    void removeOne(bool backward);

    QString m_text;
    int m_cursor = 0;
    int m_selStart = 0;
    int m_selEnd = 0;
    std::vector<Record> m_history;
    int m_undoState = 0;
    bool m_separator = false;
};
