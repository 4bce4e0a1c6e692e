#include "EditHistory.h"

#include <algorithm>
#include <utility>

namespace {

using Kind = EditHistory::Kind;

// The caret once the run is undone, by its first edit, the last one undone;
// or once it is redone, by its last edit.
template <class Edit> int caretBeforeRun(Kind kind, const Edit &first)
{
    return kind == Kind::ErasingBackward ? first.position + first.length : first.position;
}

template <class Edit> int caretAfterRun(Kind kind, const Edit &last)
{
    return kind == Kind::Typing ? last.position + last.length : last.position;
}

// Whether the edit goes on from the last one of its kind in the same place:
// typing after what was typed, Backspace before what it erased, Delete
// where it erased.
template <class Edit> bool goesOn(Kind kind, const Edit &last, const Edit &next)
{
    switch (kind) {
    case Kind::Typing:
        return last.position + last.length == next.position;
    case Kind::ErasingBackward:
        return next.position + next.length == last.position;
    case Kind::ErasingForward:
        return next.position == last.position;
    }
    return false;
}

} // namespace

void EditHistory::clear()
{
    m_groups.clear();
    m_done = 0;
    m_separated = false;
}

EditHistory::Group &EditHistory::groupFor(std::optional<Kind> kind, const CaretPlace &now)
{
    // A new edit forgets whatever was undone.
    m_groups.resize(m_done);
    if (!m_separated && !m_groups.empty() && kind) {
        Group &last = m_groups.back();
        if (!last.kind || last.kind == kind)
            return last;
    }
    if (m_separated && !m_groups.empty() && !m_groups.back().endedAt)
        m_groups.back().endedAt = now;
    m_separated = false;
    m_groups.emplace_back();
    m_done = m_groups.size();
    return m_groups.back();
}

void EditHistory::add(Kind kind, Edit edit, const CaretPlace &now)
{
    Group &group = groupFor(kind, now);
    group.kind = kind;
    if (group.run.empty() || !goesOn(kind, group.run.back(), edit)) {
        group.run.push_back(std::move(edit));
        return;
    }
    Edit &last = group.run.back();
    if (kind == Kind::ErasingBackward) {
        last.position = edit.position;
        last.outside.prepend(edit.outside);
    } else if (kind == Kind::ErasingForward) {
        last.outside.append(edit.outside);
    }
    last.length += edit.length;
}

void EditHistory::typed(int position, int length, const CaretPlace &now)
{
    add(Kind::Typing, {position, length}, now);
}

void EditHistory::erased(Kind kind, int position, const QString &characters, const CaretPlace &now)
{
    add(kind, {position, int(characters.size()), characters}, now);
}

void EditHistory::selectionRemoved(const CaretPlace &selection, const QString &characters)
{
    separate();
    Group &group = groupFor(std::nullopt, selection);
    group.selection = selection;
    group.removedSelection = Edit{selection.selStart, int(characters.size()), characters};
}

CaretPlace EditHistory::undo(QString &text)
{
    Group &group = m_groups[--m_done];
    m_separated = true;
    for (auto edit = group.run.rbegin(); edit != group.run.rend(); ++edit) {
        if (group.kind == Kind::Typing) {
            edit->outside = text.mid(edit->position, edit->length);
            text.remove(edit->position, edit->length);
        } else {
            text.insert(edit->position, std::exchange(edit->outside, QString()));
        }
    }
    if (Edit *removed = group.removedSelection ? &*group.removedSelection : nullptr)
        text.insert(removed->position, std::exchange(removed->outside, QString()));
    if (group.selection)
        return *group.selection;
    return {caretBeforeRun(*group.kind, group.run.front())};
}

CaretPlace EditHistory::redo(QString &text)
{
    Group &group = m_groups[m_done++];
    m_separated = true;
    if (Edit *removed = group.removedSelection ? &*group.removedSelection : nullptr) {
        removed->outside = text.mid(removed->position, removed->length);
        text.remove(removed->position, removed->length);
    }
    for (Edit &edit : group.run) {
        if (group.kind == Kind::Typing) {
            text.insert(edit.position, std::exchange(edit.outside, QString()));
        } else {
            edit.outside = text.mid(edit.position, edit.length);
            text.remove(edit.position, edit.length);
        }
    }
    CaretPlace at;
    if (group.endedAt)
        at = *group.endedAt;
    else if (!group.run.empty())
        at.cursor = caretAfterRun(*group.kind, group.run.back());
    else
        at.cursor = group.removedSelection->position;
    if (at.selEnd <= at.selStart)
        at.selStart = at.selEnd = 0;
    // A group ended by a move may leave the caret one past where the next
    // group's typing began (see LineEditor::insert), which at the end of
    // the text is past the end in Qt's field; here it stays at the end.
    at.cursor = std::min(at.cursor, int(text.size()));
    return at;
}
