#include "TMemo.h"

#include "MemoLayout.h"
#include "MemoLongMode.h"

#include <QFocusEvent>
#include <QTextDocument>

// Who keeps the caret: Qt's field, or long mode while the text holds a
// long paragraph. Long mode takes the caret over as it begins and hands it
// back as it ends; in between Qt's field hears nothing of the caret or of
// the focus, and its caret does not blink, since anything that asks it
// where its caret is would have it lay out the caret's whole paragraph.

void TMemo::followDocument(QTextDocument *doc)
{
    connect(doc, &QTextDocument::contentsChange, this, &TMemo::moveCaretWithChange);
    // A change made by someone else may begin long mode, which takes the
    // caret from Qt's field there and then; it ends long mode only once the
    // change is over, since Qt's field may be in the middle of it.
    connect(doc, &QTextDocument::contentsChanged, this, [this] {
        if (m_changing || m_long->isEditing())
            return;
        if (m_layout->hasLongParagraph())
            followMode();
        else if (m_longKeepsCaret)
            QMetaObject::invokeMethod(
                this, [this] { followMode(); }, Qt::QueuedConnection);
    });
    for (QObject *child : children()) {
        if (child->inherits("QWidgetTextControl"))
            m_control = child;
    }
    if (m_control)
        m_control->installEventFilter(this);
}

QTextCursor TMemo::textCursor() const
{
    return m_longKeepsCaret ? m_long->textCursor() : QPlainTextEdit::textCursor();
}

std::pair<int, int> TMemo::anchorAndCaret() const
{
    if (m_longKeepsCaret)
        return {m_long->caret().anchor(), m_long->caret().position()};
    const QTextCursor cursor = QPlainTextEdit::textCursor();
    return {cursor.anchor(), cursor.position()};
}

void TMemo::select(int anchor, int caret)
{
    if (m_longKeepsCaret) {
        m_long->setCaret({anchor, caret});
        m_long->forgetGoal();
        return;
    }
    QTextCursor cursor = QPlainTextEdit::textCursor();
    cursor.setPosition(anchor);
    cursor.setPosition(caret, QTextCursor::KeepAnchor);
    QPlainTextEdit::doSetTextCursor(cursor);
}

void TMemo::doSetTextCursor(const QTextCursor &cursor)
{
    if (m_longKeepsCaret)
        m_long->setCaret({cursor.anchor(), cursor.position()});
    else
        QPlainTextEdit::doSetTextCursor(cursor);
}

// Qt's field puts its caret at the start of the new text, and long mode
// begins or ends from there.
void TMemo::setPlainText(const QString &text)
{
    m_changing = true;
    QPlainTextEdit::setPlainText(text);
    m_changing = false;
    if (m_longKeepsCaret)
        m_long->setCaret({});
    const QTextCursor start = QPlainTextEdit::textCursor();
    followMode(&start);
}

// Long mode lasts while a paragraph is long.
void TMemo::followMode(const QTextCursor *caret)
{
    const bool wanted = m_layout->hasLongParagraph();
    if (wanted == m_longKeepsCaret)
        return;
    if (wanted) {
        takeCaret(caret);
        return;
    }
    m_longKeepsCaret = false;
    QPlainTextEdit::doSetTextCursor(m_long->textCursor());
    tellControlOfFocus();
    if (inLongMode() != m_describedInLongMode)
        renewAccessibility();
}

void TMemo::takeCaret(const QTextCursor *caret)
{
    const QTextCursor from = caret ? *caret : QPlainTextEdit::textCursor();
    m_longKeepsCaret = true;
    m_long->setCaret({from.anchor(), from.position()});
    m_long->forgetGoal();
    m_long->endRun();
    viewport()->update();
    if (inLongMode() != m_describedInLongMode)
        renewAccessibility();
}

// A change that someone else makes while long mode keeps the caret moves
// it as it would move a text cursor: a caret after the change moves with
// the text after it, and one inside what changed goes to its end.
void TMemo::moveCaretWithChange(int from, int removed, int added)
{
    if (!m_longKeepsCaret || m_changing || m_long->isEditing())
        return;
    const auto moved = [&](int at) {
        if (at < from)
            return at;
        return at >= from + removed ? at - removed + added : from + added;
    };
    const MemoLongMode::Caret &caret = m_long->caret();
    m_long->setCaret({moved(caret.anchor()), moved(caret.position())});
    m_long->endRun();
}

void TMemo::tellControlOfFocus()
{
    if (hasFocus() == m_controlFocused)
        return;
    m_controlFocused = hasFocus();
    QFocusEvent event(m_controlFocused ? QEvent::FocusIn : QEvent::FocusOut, Qt::OtherFocusReason);
    if (m_controlFocused)
        QPlainTextEdit::focusInEvent(&event);
    else
        QPlainTextEdit::focusOutEvent(&event);
}

void TMemo::focusInEvent(QFocusEvent *event)
{
    if (m_longKeepsCaret) {
        QAbstractScrollArea::focusInEvent(event);
        viewport()->update();
        return;
    }
    QPlainTextEdit::focusInEvent(event);
    m_controlFocused = true;
}

void TMemo::focusOutEvent(QFocusEvent *event)
{
    if (m_longKeepsCaret) {
        QAbstractScrollArea::focusOutEvent(event);
        viewport()->update();
        return;
    }
    QPlainTextEdit::focusOutEvent(event);
    m_controlFocused = false;
}

bool TMemo::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_control && m_longKeepsCaret && event->type() == QEvent::Timer)
        return true;
    return QPlainTextEdit::eventFilter(watched, event);
}

void TMemo::changeText(const std::function<void(QTextCursor &)> &change)
{
    QTextCursor cursor = QPlainTextEdit::textCursor();
    m_changing = true;
    cursor.beginEditBlock();
    change(cursor);
    cursor.endEditBlock();
    m_changing = false;
    if (m_layout->hasLongParagraph()) {
        followMode(&cursor);
        return;
    }
    QPlainTextEdit::doSetTextCursor(cursor);
    ensureCursorVisible();
}
