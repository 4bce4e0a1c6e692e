#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

// Where the caret is and what is selected: the selection runs from start
// to end, and is empty while end is not after start.
struct CaretPlace
{
    int cursor = 0;
    int selStart = 0;
    int selEnd = 0;
};

// The undo history of a line of text, as groups of edits: one undo takes
// back one group, one redo makes it again. The line field of Qt draws the
// lines between groups as follows, and so does this:
//
// - Characters typed side by side form one group, and so do characters
//   erased by Backspace, or by Delete, one after another. An edit of
//   another of these three kinds begins a new group.
// - A selection taken away, by typing over it or erasing it, begins a new
//   group, which goes on with the typing or erasing that follows at once.
// - A move of the caret, an undo or a redo, or the caller's say-so, ends
//   the group: the next edit begins a new one whatever its kind.
//
// Undoing a group leaves the caret where the group began: before what was
// typed, after what Backspace erased, at what Delete erased, or with the
// selection that was taken away selected again. Redoing it leaves the
// caret after the last of its edits, except that a group ended by a move
// leaves the caret and the selection as they were when the next group
// began, as Qt's field does.
//
// The history holds only the characters that are out of the text: an edit
// that is in effect keeps what it took away, and one that is undone what it
// had put in, so that a paste of millions of characters costs one copy of
// them, not two.
class EditHistory
{
public:
    enum class Kind : std::uint8_t
    {
        Typing,
        ErasingBackward,
        ErasingForward
    };

    void clear();
    // Ends the current group; the next edit begins a new one.
    void separate() { m_separated = true; }

    bool canUndo() const { return m_done > 0; }
    bool canRedo() const { return m_done < m_groups.size(); }

    // Records an edit already made to the text: characters typed at the
    // position, or the given characters erased from there. `now` is the
    // caret and selection that a group ended before this edit will leave
    // when it is redone.
    void typed(int position, int length, const CaretPlace &now);
    void erased(Kind kind, int position, const QString &characters, const CaretPlace &now);
    // Records the selection, with the caret where it is, taken away.
    void selectionRemoved(const CaretPlace &selection, const QString &characters);

    // Takes back the last group done, or makes again the first one undone,
    // in the text; returns where that leaves the caret and the selection.
    CaretPlace undo(QString &text);
    CaretPlace redo(QString &text);

private:
    // Characters put in at a position, or taken away from there; `outside`
    // holds them while they are not in the text.
    struct Edit
    {
        int position;
        int length;
        QString outside = {};
    };
    struct Group
    {
        // The selection taken away as the group began, if any.
        std::optional<CaretPlace> selection;
        std::optional<Edit> removedSelection;
        // The typing or erasing after it, and its kind. A run is one edit
        // while it stays in one place, as typing and erasing do; it is only
        // split if the caret is set elsewhere without a move.
        std::optional<Kind> kind;
        std::vector<Edit> run;
        // What a redo leaves, once a move has ended the group.
        std::optional<CaretPlace> endedAt;
    };

    // The group an edit of the kind joins: the last one done, unless it is
    // ended, or of another kind; otherwise a new group after it.
    Group &groupFor(std::optional<Kind> kind, const CaretPlace &now);
    void add(Kind kind, Edit edit, const CaretPlace &now);

    std::vector<Group> m_groups;
    // How many groups are in effect; the ones after them are undone.
    std::size_t m_done = 0;
    bool m_separated = false;
};
