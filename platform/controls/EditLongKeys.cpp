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

} // namespace

// What a key does to the editor, and whether it changes the text, which a
// read-only field takes the key for but does not do.
struct EditLongMode::KeyAction
{
    QKeySequence::StandardKey key;
    void (*act)(EditLongMode &mode, LineEditor &e);
    bool edits;
};

// The keys in the order Qt's field tries them: a key may match more than
// one of them (Shift+Delete is Cut as well as a Delete, Ctrl+Backspace
// deletes a word), and the first match is the one done.
const EditLongMode::KeyAction EditLongMode::KeyActions[] = {
    {QKeySequence::Undo, [](EditLongMode &, LineEditor &e) { e.undo(); }, true},
    {QKeySequence::Redo, [](EditLongMode &, LineEditor &e) { e.redo(); }, true},
    {QKeySequence::SelectAll, [](EditLongMode &, LineEditor &e) { e.selectAll(); }, false},
    {QKeySequence::Copy,
     [](EditLongMode &m, LineEditor &) { m.copySelection(QClipboard::Clipboard); }, false},
    {QKeySequence::Paste,
     [](EditLongMode &, LineEditor &e) { e.paste(QGuiApplication::clipboard()->text()); }, true},
    {QKeySequence::Cut,
     [](EditLongMode &m, LineEditor &e) {
         if (e.hasSelection()) {
             m.copySelection(QClipboard::Clipboard);
             e.removeForward();
         }
     },
     true},
    {QKeySequence::DeleteEndOfLine,
     [](EditLongMode &m, LineEditor &e) {
         e.select(e.cursor(), int(e.text().size()));
         m.copySelection(QClipboard::Clipboard);
         e.removeForward();
     },
     true},
    {QKeySequence::MoveToStartOfLine, [](EditLongMode &, LineEditor &e) { e.moveCursor(0, false); },
     false},
    {QKeySequence::MoveToStartOfBlock,
     [](EditLongMode &, LineEditor &e) { e.moveCursor(0, false); }, false},
    {QKeySequence::MoveToEndOfLine,
     [](EditLongMode &, LineEditor &e) { e.moveCursor(int(e.text().size()), false); }, false},
    {QKeySequence::MoveToEndOfBlock,
     [](EditLongMode &, LineEditor &e) { e.moveCursor(int(e.text().size()), false); }, false},
    {QKeySequence::SelectStartOfLine, [](EditLongMode &, LineEditor &e) { e.moveCursor(0, true); },
     false},
    {QKeySequence::SelectStartOfBlock,
     [](EditLongMode &, LineEditor &e) { e.moveCursor(0, true); }, false},
    {QKeySequence::SelectEndOfLine,
     [](EditLongMode &, LineEditor &e) { e.moveCursor(int(e.text().size()), true); }, false},
    {QKeySequence::SelectEndOfBlock,
     [](EditLongMode &, LineEditor &e) { e.moveCursor(int(e.text().size()), true); }, false},
    {QKeySequence::MoveToNextChar, [](EditLongMode &, LineEditor &e) { toNextCharacter(e); },
     false},
    {QKeySequence::SelectNextChar,
     [](EditLongMode &, LineEditor &e) { toNext(e, Unit::Character, true); }, false},
    {QKeySequence::MoveToPreviousChar,
     [](EditLongMode &, LineEditor &e) { toPreviousCharacter(e); }, false},
    {QKeySequence::SelectPreviousChar,
     [](EditLongMode &, LineEditor &e) { toPrevious(e, Unit::Character, true); }, false},
    {QKeySequence::MoveToNextWord,
     [](EditLongMode &, LineEditor &e) { toNext(e, Unit::Word, false); }, false},
    {QKeySequence::MoveToPreviousWord,
     [](EditLongMode &, LineEditor &e) { toPrevious(e, Unit::Word, false); }, false},
    {QKeySequence::SelectNextWord,
     [](EditLongMode &, LineEditor &e) { toNext(e, Unit::Word, true); }, false},
    {QKeySequence::SelectPreviousWord,
     [](EditLongMode &, LineEditor &e) { toPrevious(e, Unit::Word, true); }, false},
    {QKeySequence::Delete, [](EditLongMode &, LineEditor &e) { e.removeForward(); }, true},
    {QKeySequence::DeleteEndOfWord,
     [](EditLongMode &, LineEditor &e) { e.removeForward(Unit::Word); }, true},
    {QKeySequence::DeleteStartOfWord,
     [](EditLongMode &, LineEditor &e) { e.removeBackward(Unit::Word); }, true},
    {QKeySequence::DeleteCompleteLine,
     [](EditLongMode &m, LineEditor &e) {
         e.selectAll();
         m.copySelection(QClipboard::Clipboard);
         e.removeForward();
     },
     true},
};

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
    const auto action = std::find_if(std::begin(KeyActions), std::end(KeyActions),
                                     [event](const KeyAction &a) { return event->matches(a.key); });
    if (action != std::end(KeyActions)) {
        if (writable() || !action->edits)
            action->act(*this, m_editor);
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
        copySelection(QClipboard::Selection);
    return true;
}
