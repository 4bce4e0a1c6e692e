#include "EditLongMode.h"

#include "LongText.h"
#include "TEdit.h"

#include <QGuiApplication>
#include <QInputMethodEvent>

#include <algorithm>

int EditLongMode::anchorOf(const QLineEdit &edit)
{
    if (!edit.hasSelectedText())
        return edit.cursorPosition();
    return edit.cursorPosition() == edit.selectionStart() ? edit.selectionEnd()
                                                          : edit.selectionStart();
}

EditLongMode::EditLongMode(TEdit &edit, const QString &text)
    : m_edit(edit), m_hints(edit.inputMethodHints())
{
    m_editor.reset(text);
    m_editor.select(anchorOf(edit), edit.cursorPosition());
}

// Qt's field keeps the text but shows none of it; the hints and the input
// method attribute that its "no echo" mode changes for passwords are put back,
// since this is no password.
void EditLongMode::begin()
{
    m_edit.setEchoMode(QLineEdit::NoEcho);
    m_edit.setInputMethodHints(m_hints);
    m_edit.setAttribute(Qt::WA_InputMethodEnabled, !m_edit.isReadOnly());
}

void EditLongMode::end()
{
    m_edit.setEchoMode(QLineEdit::Normal);
    m_edit.setInputMethodHints(m_hints);
}

void EditLongMode::endRun()
{
    if (!m_applying)
        m_editor.separate();
}

bool EditLongMode::writable() const
{
    return !m_edit.isReadOnly();
}

void EditLongMode::takeSelection()
{
    const int cursor = m_edit.cursorPosition();
    const int anchor = anchorOf(m_edit);
    if (cursor == m_editor.cursor() && anchor == m_editor.anchor())
        return;
    if (cursor != m_editor.cursor())
        m_editor.separate();
    m_editor.select(anchor, cursor);
}

void EditLongMode::apply(bool edited)
{
    m_applying = true;
    const bool changed = m_edit.text() != m_editor.text();
    if (changed)
        m_edit.setText(m_editor.text());
    const int anchor = m_editor.anchor();
    if (m_editor.hasSelection())
        m_edit.setSelection(anchor, m_editor.cursor() - anchor);
    else
        m_edit.setCursorPosition(m_editor.cursor());
    m_applying = false;
    if (changed && edited)
        emit m_edit.textEdited(m_editor.text());
    m_edit.update();
}

void EditLongMode::copySelection(const LineEditor &editor, QClipboard::Mode mode)
{
    if (editor.hasSelection())
        QGuiApplication::clipboard()->setText(editor.selectedText(), mode);
}

void EditLongMode::carryOver(const QString &before, int anchor, int cursor)
{
    const QString &after = m_edit.text();
    qsizetype head = 0;
    const qsizetype shorter = std::min(before.size(), after.size());
    while (head < shorter && before[head] == after[head])
        ++head;
    qsizetype tail = 0;
    while (tail < shorter - head &&
           before[before.size() - 1 - tail] == after[after.size() - 1 - tail])
        ++tail;
    const int caret = m_edit.cursorPosition();
    m_editor.reset(before);
    m_editor.select(anchor, cursor);
    m_editor.separate();
    m_editor.select(int(head), int(before.size() - tail));
    m_editor.insert(after.mid(head, after.size() - tail - head));
    m_editor.separate();
    m_editor.moveCursor(caret, false);
}

void EditLongMode::paste(const QString &text)
{
    change([&](LineEditor &e) { e.paste(text); });
}

void EditLongMode::replaceRange(int start, int end, const QString &text)
{
    change([&](LineEditor &e) {
        e.separate();
        e.select(start, end);
        e.insert(text);
        e.separate();
    });
}

// Committed text replaces the selection or the given stretch next to the
// caret, as in Qt's field; text still being composed is not part of the
// text and is left to the input method to show.
void EditLongMode::inputMethodEvent(QInputMethodEvent *event)
{
    const bool input = !event->commitString().isEmpty() || event->replacementLength() > 0;
    change(
        [&](LineEditor &e) {
            if (input && writable()) {
                // The selection goes first; the stretch to replace is then
                // taken with the caret at its start, where undo puts it back.
                e.removeSelection();
                if (event->replacementLength() > 0) {
                    const int start = std::max(0, e.cursor() + event->replacementStart());
                    e.select(start + event->replacementLength(), start);
                }
                e.insert(event->commitString());
            }
            for (const QInputMethodEvent::Attribute &a : event->attributes()) {
                if (a.type == QInputMethodEvent::Selection)
                    e.select(a.start, a.start + a.length);
            }
        },
        input);
    event->accept();
}

// An input method sees the stretch of text around the caret rather than all
// of it: that is what it may ask for, and a million characters would be
// copied on every key.
QVariant EditLongMode::inputMethodQuery(Qt::InputMethodQuery query) const
{
    constexpr int Around = platform::longtext::InputMethodContext;
    const int cursor = m_editor.cursor();
    const int start = std::max(0, cursor - Around);
    switch (query) {
    case Qt::ImSurroundingText:
        return m_editor.text().mid(start, cursor - start + Around);
    case Qt::ImCursorPosition:
        return cursor - start;
    case Qt::ImAnchorPosition:
        return std::clamp(m_editor.anchor() - start, 0, cursor - start + Around);
    case Qt::ImCurrentSelection:
        return m_editor.selectedText();
    case Qt::ImTextBeforeCursor:
        return m_editor.text().mid(start, cursor - start);
    case Qt::ImTextAfterCursor:
        return m_editor.text().mid(cursor, Around);
    case Qt::ImHints:
        return int(m_hints);
    case Qt::ImEnabled:
        return m_edit.isEnabled() && !m_edit.isReadOnly();
    default:
        return QVariant();
    }
}
