#include "MemoLongMode.h"

#include "LongText.h"
#include "TMemo.h"

#include <QClipboard>
#include <QDropEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QTextDocument>
#include <QTextDocumentFragment>

#include <algorithm>

// Every change the mode makes goes through a text cursor inside an edit
// block, where Qt's cursor leaves its x to be worked out later instead of
// laying out the whole paragraph for it. The cursor stands where the change
// begins as the block begins: Qt notes a cursor standing elsewhere, and
// Undo would put the caret back there, where Qt's field puts it where the
// change was. An edit block
// also makes each change one step of the undo history; where Qt's field
// would have merged a change with the one before, the mode joins the block
// before instead, so that Undo takes back the same as in Qt's field.
void MemoLongMode::edit(const std::function<void(QTextCursor &)> &change, Run run,
                        bool typingGoesOn)
{
    const Caret before = m_caret;
    const bool join = goesOn(run);
    QTextCursor cursor = cursorOver(Caret(m_caret.selectionEnd(), m_caret.selectionStart()));
    m_editing = true;
    if (join)
        cursor.joinPreviousEditBlock();
    else
        cursor.beginEditBlock();
    change(cursor);
    const Caret after(cursor.anchor(), cursor.position());
    cursor.endEditBlock();
    m_editing = false;
    if (join && run.kind == Run::Typing)
        run.from = m_run.from;
    if (join && run.kind == Run::Erasing) {
        // Erasing on forwards keeps where the run began and what was
        // before it; erasing backwards keeps what came after it.
        if (run.from == m_run.from)
            run.joinsBefore = m_run.joinsBefore;
        else
            run.joinsAfter = m_run.joinsAfter;
    }
    m_run = typingGoesOn ? Run{Run::Typing, run.kind == Run::Typing ? run.from : after.position(),
                               after.position()}
                         : run;
    changed(before, after);
}

// After a change of the text: the caret where the change left it, no x
// kept for Up and Down, and perhaps the end of long mode.
void MemoLongMode::changed(const Caret &before, const Caret &after)
{
    m_caret = after;
    m_goalAt = -1;
    caretChanged(before);
    m_memo.followMode();
}

void MemoLongMode::edit(const std::function<void(QTextCursor &)> &change)
{
    edit(change, Run{}, false);
    m_insertedFrom = m_insertedTo = 0;
}

bool MemoLongMode::goesOn(const Run &run) const
{
    if (run.kind == Run::None || run.kind != m_run.kind)
        return false;
    if (run.kind == Run::Typing)
        return run.from == m_run.to;
    // Erasing backwards ends where the last erasing was; forwards starts there.
    return (run.to == m_run.from && m_run.joinsBefore) ||
           (run.from == m_run.from && m_run.joinsAfter);
}

// Whether two characters next to each other are stored one after the other:
// both in the text the last typing or paste put in, or both outside it, in
// one paragraph.
bool MemoLongMode::storedTogether(int first, int second) const
{
    const QTextBlock block = document()->findBlock(first);
    if (first < block.position() || second >= block.position() + block.length() - 1)
        return false;
    const auto inserted = [this](int at) { return at >= m_insertedFrom && at < m_insertedTo; };
    return inserted(first) == inserted(second);
}

// Keeps the text the last typing or paste put in where it now stands.
void MemoLongMode::insertedOrErased(int from, int removed, int added)
{
    const auto moved = [&](int at) {
        if (at <= from)
            return at;
        return at >= from + removed ? at - removed + added : from;
    };
    m_insertedFrom = moved(m_insertedFrom);
    m_insertedTo = moved(m_insertedTo);
}

// A character erased by Backspace or Delete without a selection merges with
// the erasing before it; anything else erased is a step of its own.
void MemoLongMode::erase(const Caret &range, bool single)
{
    if (!range.hasSelection())
        return;
    const int start = range.selectionStart();
    const int end = range.selectionEnd();
    if (single && editsAsQtDoes(0)) {
        const bool backwards = range.position() < range.anchor();
        editAsQtDoes([backwards](QTextCursor &cursor) {
            if (backwards)
                cursor.deletePreviousChar();
            else
                cursor.deleteChar();
        });
        insertedOrErased(start, end - start, 0);
        return;
    }
    Run run;
    if (single)
        run = Run{Run::Erasing, start, end, start > 0 && storedTogether(start - 1, start),
                  storedTogether(end - 1, end)};
    m_caret = range;
    edit([](QTextCursor &cursor) { cursor.removeSelectedText(); }, run, false);
    insertedOrErased(start, end - start, 0);
}

bool MemoLongMode::editsAsQtDoes(int added) const
{
    const QTextBlock block = document()->findBlock(m_caret.position());
    return block.length() - 1 + added <= platform::longtext::LongestEditedAsQtDoes;
}

// Typing and erasing a character in a paragraph of moderate length are
// Qt's own steps, outside any edit block, which Qt's undo history merges
// with the like steps before and after them, Qt's field's among them.
void MemoLongMode::editAsQtDoes(const std::function<void(QTextCursor &)> &change)
{
    const Caret before = m_caret;
    QTextCursor cursor = textCursor();
    m_editing = true;
    change(cursor);
    m_editing = false;
    m_run = {};
    changed(before, Caret(cursor.anchor(), cursor.position()));
}

// Before a character comes the one before it, both halves of a character
// outside the basic plane, as Qt's Backspace takes it.
int MemoLongMode::previousCharacter(int position) const
{
    if (position <= 0)
        return 0;
    const QTextDocument *doc = document();
    if (position >= 2 && doc->characterAt(position - 1).isLowSurrogate() &&
        doc->characterAt(position - 2).isHighSurrogate())
        return position - 2;
    return position - 1;
}

// Typing goes on with the typing before it, and with a paste or typing
// over a selection, as Qt's undo history merges a typed character with
// an insertion right before it.
void MemoLongMode::typeText(const QString &text)
{
    const auto isBreak = [](QChar c) {
        return c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator;
    };
    const bool single = !m_caret.hasSelection() && std::none_of(text.begin(), text.end(), isBreak);
    const int from = m_caret.selectionStart();
    const bool goesOn = m_insertedTo == from && m_insertedTo > m_insertedFrom;
    if (single && editsAsQtDoes(int(text.size()))) {
        editAsQtDoes([&text](QTextCursor &cursor) { cursor.insertText(text); });
    } else {
        Run run;
        if (single)
            run = Run{Run::Typing, m_caret.position(), m_caret.position() + int(text.size())};
        const bool endsWithText = !text.isEmpty() && !isBreak(text.back());
        edit([&text](QTextCursor &cursor) { cursor.insertText(text); }, run, endsWithText);
    }
    m_insertedFrom = goesOn ? m_insertedFrom : from;
    m_insertedTo = m_caret.position();
}

// The keys that select all and copy, which the field takes even while it
// is read-only, and the other clipboard keys.
bool MemoLongMode::clipboardKey(QKeyEvent *event)
{
    if (event == QKeySequence::SelectAll) {
        selectAll();
        return true;
    }
    if (event == QKeySequence::Copy) {
        copySelection(QClipboard::Clipboard);
        return true;
    }
    if (isReadOnly())
        return false;
    if (event == QKeySequence::Cut) {
        if (m_caret.hasSelection()) {
            copySelection(QClipboard::Clipboard);
            erase(m_caret, false);
        }
        return true;
    }
    if (event == QKeySequence::Paste) {
        insert(QGuiApplication::clipboard()->mimeData(pastedFrom(event)));
        return true;
    }
    return false;
}

// Ctrl+Shift+Insert pastes the primary selection, where there is one, as
// in Qt's field; every other paste key the clipboard.
QClipboard::Mode MemoLongMode::pastedFrom(const QKeyEvent *event)
{
    if (QGuiApplication::clipboard()->supportsSelection() &&
        event->modifiers() == (Qt::ControlModifier | Qt::ShiftModifier) &&
        event->key() == Qt::Key_Insert)
        return QClipboard::Selection;
    return QClipboard::Clipboard;
}

void MemoLongMode::selectAll()
{
    setCaret(Caret(0, document()->characterCount() - 1));
    m_goalAt = -1;
    copySelection(QClipboard::Selection);
}

void MemoLongMode::copySelection(QClipboard::Mode mode) const
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!m_caret.hasSelection() ||
        (mode == QClipboard::Selection && !clipboard->supportsSelection()))
        return;
    clipboard->setText(
        plainTextBetween(document(), m_caret.selectionStart(), m_caret.selectionEnd()), mode);
}

bool MemoLongMode::undoKey(QKeyEvent *event)
{
    if (event == QKeySequence::Undo)
        undoOrRedo(true);
    else if (event == QKeySequence::Redo)
        undoOrRedo(false);
    else
        return false;
    return true;
}

// The caret goes where the change taken back or done again was, as in Qt's
// field; with nothing to take back, it stays.
void MemoLongMode::undoOrRedo(bool undo)
{
    QTextDocument *doc = document();
    if (!(undo ? doc->isUndoAvailable() : doc->isRedoAvailable()))
        return;
    const Caret before = m_caret;
    QTextCursor cursor = textCursor();
    m_editing = true;
    cursor.beginEditBlock();
    if (undo)
        doc->undo(&cursor);
    else
        doc->redo(&cursor);
    cursor.endEditBlock();
    m_editing = false;
    endRun();
    changed(before, Caret(cursor.anchor(), cursor.position()));
}

// The keys that change the text, in the order Qt's field tries them.
bool MemoLongMode::editKey(QKeyEvent *event)
{
    if (event == QKeySequence::InsertParagraphSeparator) {
        edit([](QTextCursor &cursor) { cursor.insertBlock(); });
        return true;
    }
    if (event == QKeySequence::InsertLineSeparator) {
        typeText(QString(QChar::LineSeparator));
        return true;
    }
    if (undoKey(event) || deleteKey(event))
        return true;
    // What Qt's field takes as typing: printable text, and not a key
    // pressed with Ctrl alone.
    const QString text = event->text();
    if (text.isEmpty())
        return false;
    const QChar first = text.front();
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    if (first.category() != QChar::Other_Format &&
        (modifiers == Qt::ControlModifier ||
         modifiers == (Qt::ShiftModifier | Qt::ControlModifier)))
        return false;
    const bool acceptable =
        first.category() == QChar::Other_Format || first.isPrint() ||
        first.category() == QChar::Other_PrivateUse ||
        (first.isHighSurrogate() && text.size() > 1 && text[1].isLowSurrogate());
    if (!acceptable)
        return false;
    typeText(text);
    return true;
}

// Plain text goes in as it is, its line ends starting paragraphs; a source
// with no text, or a clipboard that holds nothing, pastes nothing. In a
// paragraph of moderate length the text goes in as Qt's field pastes it.
// Qt's undo history takes back a paste as a step of its own, with the
// typing that follows it.
void MemoLongMode::insert(const QMimeData *source)
{
    if (!source || isReadOnly() || !source->hasText())
        return;
    const QString text = source->text();
    if (text.isEmpty())
        return;
    if (editsAsQtDoes(int(text.size()))) {
        editAsQtDoes([&text](QTextCursor &cursor) {
            cursor.insertFragment(QTextDocumentFragment::fromPlainText(text));
        });
        return;
    }
    m_run = {};
    typeText(text);
}

// A drop puts the text where it falls, as Qt's field does with text
// dragged in from elsewhere.
void MemoLongMode::drop(QDropEvent *event)
{
    if (isReadOnly() || !event->mimeData()->hasText()) {
        event->ignore();
        return;
    }
    const int at = positionAt(event->position().toPoint());
    setCaret(Caret(at, at));
    insert(event->mimeData());
    event->acceptProposedAction();
}
