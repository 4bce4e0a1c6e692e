// The keys of the field in long mode, as Qt's line field takes them.

#include "EditLongMode.h"

#include "TEdit.h"

#include <QGuiApplication>
#include <QKeyEvent>

namespace {

// Whether Left and Right drop a selection at its end, as Qt's field does
// for every keyboard scheme but the Windows one; asked of Qt's field itself,
// since the scheme is the platform theme's.
bool selectionCollapsesOnMove()
{
    static const bool collapses = [] {
        QLineEdit probe(QStringLiteral("abc"));
        probe.setSelection(1, 1);
        QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
        QCoreApplication::sendEvent(&probe, &right);
        return probe.cursorPosition() == 2;
    }();
    return collapses;
}

// What Qt's field takes as typed text: printable characters and the like,
// but nothing typed with Control alone.
bool isTypedText(const QKeyEvent *event)
{
    const QString text = event->text();
    if (text.isEmpty())
        return false;
    const QChar c = text.front();
    if (c.category() == QChar::Other_Format)
        return true;
    if (event->modifiers() == Qt::ControlModifier ||
        event->modifiers() == (Qt::ShiftModifier | Qt::ControlModifier))
        return false;
    return c.isPrint() || c.category() == QChar::Other_PrivateUse ||
           (c.isHighSurrogate() && text.size() > 1 && text.at(1).isLowSurrogate());
}

using Unit = LineEditor::Unit;
using Key = QKeySequence::StandardKey;

void undo(LineEditor &e)
{
    e.undo();
}

void redo(LineEditor &e)
{
    e.redo();
}

void selectAll(LineEditor &e)
{
    e.selectAll();
}

void copy(LineEditor &e)
{
    EditLongMode::copySelection(e, QClipboard::Clipboard);
}

void paste(LineEditor &e)
{
    e.paste(QGuiApplication::clipboard()->text());
}

void cut(LineEditor &e)
{
    if (e.hasSelection()) {
        copy(e);
        e.removeForward();
    }
}

void cutToEnd(LineEditor &e)
{
    e.select(e.cursor(), int(e.text().size()));
    copy(e);
    e.removeForward();
}

void cutAll(LineEditor &e)
{
    e.selectAll();
    copy(e);
    e.removeForward();
}

void toStart(LineEditor &e)
{
    e.moveCursor(0, false);
}

void toEnd(LineEditor &e)
{
    e.moveCursor(int(e.text().size()), false);
}

void selectToStart(LineEditor &e)
{
    e.moveCursor(0, true);
}

void selectToEnd(LineEditor &e)
{
    e.moveCursor(int(e.text().size()), true);
}

void toNext(LineEditor &e, Unit unit, bool extend)
{
    e.moveCursor(e.nextPosition(e.cursor(), unit), extend);
}

void toPrevious(LineEditor &e, Unit unit, bool extend)
{
    e.moveCursor(e.previousPosition(e.cursor(), unit), extend);
}

// Left and Right with a selection, where it collapses, go to its end.
void toNextCharacter(LineEditor &e)
{
    if (e.hasSelection() && selectionCollapsesOnMove())
        e.moveCursor(e.selectionEnd(), false);
    else
        toNext(e, Unit::Character, false);
}

void toPreviousCharacter(LineEditor &e)
{
    if (e.hasSelection() && selectionCollapsesOnMove())
        e.moveCursor(e.selectionStart(), false);
    else
        toPrevious(e, Unit::Character, false);
}

template <Unit unit, bool extend> void toNextBy(LineEditor &e)
{
    toNext(e, unit, extend);
}

template <Unit unit, bool extend> void toPreviousBy(LineEditor &e)
{
    toPrevious(e, unit, extend);
}

void deleteForward(LineEditor &e)
{
    e.removeForward();
}

void deleteWordForward(LineEditor &e)
{
    e.removeForward(Unit::Word);
}

void deleteWordBackward(LineEditor &e)
{
    e.removeBackward(Unit::Word);
}

// What one or two standard keys do to the editor, and whether that changes
// the text, which a read-only field takes the key for but does not do.
struct KeyAction
{
    Key key;
    Key alike;
    void (*act)(LineEditor &e);
    bool edits;
};

constexpr Key None = QKeySequence::UnknownKey;

// The keys in the order Qt's field tries them: a platform's key bindings
// may give one key to more than one of them, and then the first is done.
const KeyAction KeyActions[] = {
    {QKeySequence::Undo, None, undo, true},
    {QKeySequence::Redo, None, redo, true},
    {QKeySequence::SelectAll, None, selectAll, false},
    {QKeySequence::Copy, None, copy, false},
    {QKeySequence::Paste, None, paste, true},
    {QKeySequence::Cut, None, cut, true},
    {QKeySequence::DeleteEndOfLine, None, cutToEnd, true},
    {QKeySequence::MoveToStartOfLine, QKeySequence::MoveToStartOfBlock, toStart, false},
    {QKeySequence::MoveToEndOfLine, QKeySequence::MoveToEndOfBlock, toEnd, false},
    {QKeySequence::SelectStartOfLine, QKeySequence::SelectStartOfBlock, selectToStart, false},
    {QKeySequence::SelectEndOfLine, QKeySequence::SelectEndOfBlock, selectToEnd, false},
    {QKeySequence::MoveToNextChar, None, toNextCharacter, false},
    {QKeySequence::SelectNextChar, None, toNextBy<Unit::Character, true>, false},
    {QKeySequence::MoveToPreviousChar, None, toPreviousCharacter, false},
    {QKeySequence::SelectPreviousChar, None, toPreviousBy<Unit::Character, true>, false},
    {QKeySequence::MoveToNextWord, None, toNextBy<Unit::Word, false>, false},
    {QKeySequence::MoveToPreviousWord, None, toPreviousBy<Unit::Word, false>, false},
    {QKeySequence::SelectNextWord, None, toNextBy<Unit::Word, true>, false},
    {QKeySequence::SelectPreviousWord, None, toPreviousBy<Unit::Word, true>, false},
    {QKeySequence::Delete, None, deleteForward, true},
    {QKeySequence::DeleteEndOfWord, None, deleteWordForward, true},
    {QKeySequence::DeleteStartOfWord, None, deleteWordBackward, true},
    {QKeySequence::DeleteCompleteLine, None, cutAll, true},
};

const KeyAction *actionFor(const QKeyEvent *event)
{
    for (const KeyAction &action : KeyActions) {
        if (event->matches(action.key) || (action.alike != None && event->matches(action.alike)))
            return &action;
    }
    return nullptr;
}

} // namespace

bool EditLongMode::keyPress(QKeyEvent *event)
{
    takeSelection();
    const bool taken = editKey(event);
    apply(true);
    return taken;
}

void EditLongMode::announceReturn()
{
    QGuiApplication::inputMethod()->commit();
    emit m_edit.returnPressed();
    emit m_edit.editingFinished();
}

// Enter and Return are announced and left to the window. Then the keys of
// the table, then Backspace by its key, whatever the modifiers, and last
// typed text; a read-only field takes the keys that would edit but does
// nothing. Whatever a key of the table or Backspace leaves selected is
// offered as the primary selection.
bool EditLongMode::editKey(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Enter || event->key() == Qt::Key_Return) {
        announceReturn();
        return false;
    }
    if (const KeyAction *action = actionFor(event)) {
        if (writable() || !action->edits)
            action->act(m_editor);
    } else if (event->key() == Qt::Key_Backspace) {
        // Qt's field takes Ctrl+Backspace, where it is no standard key, by
        // selecting to the start of the word and deleting forward, which at
        // the very start takes the next character.
        if (writable() && (event->modifiers() & Qt::ControlModifier)) {
            toPrevious(m_editor, Unit::Word, true);
            m_editor.removeForward();
        } else if (writable()) {
            m_editor.removeBackward();
        }
    } else if (writable() && isTypedText(event)) {
        m_editor.insert(event->text());
        return true;
    } else {
        return false;
    }
    if (QGuiApplication::clipboard()->supportsSelection())
        copySelection(m_editor, QClipboard::Selection);
    return true;
}
