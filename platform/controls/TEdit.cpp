#include "TEdit.h"

#include "LongText.h"
#include "TEditAccessible.h"

#include <QAccessible>
#include <QApplication>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleHints>
#include <QStyleOptionFrame>
#include <QTextLayout>

#include <algorithm>
#include <limits>

namespace {

constexpr int LongestTextQtDraws = platform::longtext::LongestQtLaysOut;

// The space Qt's field keeps between its contents rectangle and the text.
constexpr int HorizontalMargin = 2;
constexpr int VerticalMargin = 1;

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

int anchorOf(const QLineEdit &edit)
{
    if (!edit.hasSelectedText())
        return edit.cursorPosition();
    return edit.cursorPosition() == edit.selectionStart() ? edit.selectionEnd()
                                                          : edit.selectionStart();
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

// An action of Qt's own menu of a line field, by the name Qt gives it;
// Qt 6.4 names none of them, so then by its place in the menu, which is
// undo, redo, cut, copy, paste, delete and select all, separators aside.
QAction *standardAction(QMenu *menu, const char *name)
{
    if (auto *named = menu->findChild<QAction *>(QLatin1StringView(name)))
        return named;
    static const char *const order[] = {"edit-undo",  "edit-redo",   "edit-cut",  "edit-copy",
                                        "edit-paste", "edit-delete", "select-all"};
    QList<QAction *> actions;
    for (QAction *action : menu->actions()) {
        if (!action->isSeparator())
            actions << action;
    }
    for (qsizetype i = 0; i < qsizetype(std::size(order)) && i < actions.size(); ++i) {
        if (qstrcmp(order[i], name) == 0)
            return actions[i];
    }
    return nullptr;
}

} // namespace

TEdit::TEdit(QWidget *parent) : QLineEdit(parent)
{
    setMaxLength(std::numeric_limits<int>::max());
    setFocusPolicy(Qt::StrongFocus);
    connect(this, &QLineEdit::textChanged, this, &TEdit::textChangedOutside);
    // A caret moved by the mouse or the program ends the run of typing, as
    // in Qt's field, even if it is back where it was by the next key.
    connect(this, &QLineEdit::cursorPositionChanged, this, [this] {
        if (m_long && !m_applying)
            m_editor.separate();
    });
    static const bool describedOnce = [] {
        QAccessible::installFactory(&TEditAccessible::create);
        return true;
    }();
    Q_UNUSED(describedOnce);
}

void TEdit::renewAccessibility()
{
    if (QAccessibleInterface *described = QAccessible::queryAccessibleInterface(this))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(described));
}

void TEdit::textChangedOutside(const QString &text)
{
    if (m_applying)
        return;
    if (m_long && text.size() <= LongestTextQtDraws)
        leaveLongMode();
    else if (m_long)
        m_editor.reset(text);
    else if (text.size() > LongestTextQtDraws && echoMode() == Normal)
        enterLongMode(text);
}

// Qt's field keeps the text but shows none of it; the hints and the input
// method attribute that its "no echo" mode changes for passwords are put back,
// since this is no password.
void TEdit::enterLongMode(const QString &text)
{
    m_hints = inputMethodHints();
    m_editor.reset(text);
    m_editor.select(anchorOf(*this), cursorPosition());
    m_long = true;
    setEchoMode(NoEcho);
    setInputMethodHints(m_hints);
    setAttribute(Qt::WA_InputMethodEnabled, !isReadOnly());
    renewAccessibility();
}

void TEdit::leaveLongMode()
{
    m_long = false;
    m_firstVisible = 0;
    m_scroll = 0;
    setEchoMode(Normal);
    setInputMethodHints(m_hints);
    renewAccessibility();
}

void TEdit::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    switch (event->reason()) {
    case Qt::MouseFocusReason:
    case Qt::ActiveWindowFocusReason:
    case Qt::PopupFocusReason:
        break;
    default:
        selectAll();
        break;
    }
}

QRect TEdit::textArea() const
{
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    const QRect contents = style()->subElementRect(QStyle::SE_LineEditContents, &panel, this);
    return contents.marginsRemoved(textMargins())
        .adjusted(HorizontalMargin, VerticalMargin, -HorizontalMargin, -VerticalMargin);
}

QPointF TEdit::textOrigin(const QRect &area) const
{
    return QPointF(area.x(), area.y() + (area.height() - fontMetrics().height() + 1) / 2);
}

// Scrolls no further than needed to show the caret, as Qt's field does, by
// whole pixels; only the characters from the first one in view on are laid
// out, so the scroll is kept relative to that character.
void TEdit::keepCursorInView(const QRect &area)
{
    // One step may leave a scroll that the next would change again, by
    // rounding to whole pixels from another first character; the field is
    // drawn only once the scroll holds, so that drawing it again without a
    // change draws the same.
    for (int step = 0; step < 4; ++step) {
        const int first = m_firstVisible;
        const int scroll = m_scroll;
        scrollTowardsCursor(area);
        if (first == m_firstVisible && scroll == m_scroll)
            return;
    }
}

void TEdit::scrollTowardsCursor(const QRect &area)
{
    const int cursor = cursorPosition();
    // Every character is at least a pixel wide, so this many before the
    // caret always fill the field.
    const int reach = area.width() + 1;
    // A text edited short again, that fits in the field, starts at its left
    // edge, as in Qt's field.
    if (text().size() < reach) {
        QTextLayout whole;
        layOutFrom(whole, 0, reach);
        if (qRound(whole.lineAt(0).naturalTextWidth()) + 1 <= area.width()) {
            m_firstVisible = 0;
            m_scroll = 0;
            return;
        }
    }
    bool jumpedRight = false;
    if (cursor < m_firstVisible) {
        m_firstVisible = cursor;
        m_scroll = 0;
    } else if (cursor - m_firstVisible > 2 * reach) {
        m_firstVisible = cursor - reach;
        m_scroll = 0;
        jumpedRight = true;
    }
    QTextLayout layout;
    layOutFrom(layout, m_firstVisible, cursor - m_firstVisible + reach);
    const QTextLine line = layout.lineAt(0);
    const int caret = qRound(line.cursorToX(cursor - m_firstVisible));
    const bool reachesEnd = m_firstVisible + layout.text().size() == text().size();
    // What the text takes, with the caret after it.
    const int used = qRound(line.naturalTextWidth()) + 1;
    if (jumpedRight || caret - m_scroll >= area.width()) {
        m_scroll = std::max(0, caret - area.width() + 1);
    } else if (caret - m_scroll < 0) {
        m_scroll = caret;
    } else if (reachesEnd && used - m_scroll < area.width() &&
               (m_firstVisible > 0 || m_scroll > 0)) {
        // As in Qt's field, the end of the text, come inside the field while
        // there is text out of view on the left, goes to its right edge.
        const int scroll = used - area.width() + 1;
        if (scroll < 0 && m_firstVisible > 0) {
            // Lay out from further left, keeping the view, and look again.
            const int back = std::min(m_firstVisible, reach);
            QTextLayout wider;
            layOutFrom(wider, m_firstVisible - back, back);
            m_firstVisible -= back;
            m_scroll += qRound(wider.lineAt(0).naturalTextWidth());
            scrollTowardsCursor(area);
            return;
        }
        m_scroll = std::max(0, scroll);
    }
    // Move the first character laid out up to the scroll, so that what is
    // laid out stays short however far the caret goes; the caret stays at
    // the same place on screen.
    const int skipped = line.xToCursor(m_scroll, QTextLine::CursorOnCharacter);
    if (skipped > 0) {
        const int caretOnScreen = caret - m_scroll;
        m_firstVisible += skipped;
        QTextLayout rest;
        layOutFrom(rest, m_firstVisible, cursor - m_firstVisible + reach);
        m_scroll = qRound(rest.lineAt(0).cursorToX(cursor - m_firstVisible)) - caretOnScreen;
    }
}

void TEdit::showFrom(int first, int scrolled)
{
    m_firstVisible = std::clamp(first, 0, int(text().size()));
    m_scroll = std::max(0, scrolled);
    update();
}

void TEdit::layOutFrom(QTextLayout &layout, int first, int count) const
{
    layout.setText(text().mid(first, count));
    layout.setFont(font());
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(std::numeric_limits<short>::max());
    line.setPosition(QPointF(0, 0));
    layout.endLayout();
}

void TEdit::layOutVisible(QTextLayout &layout, const QRect &area) const
{
    layOutFrom(layout, m_firstVisible, area.width() + m_scroll + 2);
}

void TEdit::paintEvent(QPaintEvent *event)
{
    if (!drawsItself()) {
        QLineEdit::paintEvent(event);
        return;
    }
    QPainter painter(this);
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &painter, this);

    const QRect area = textArea();
    keepCursorInView(area);
    QTextLayout layout;
    layOutVisible(layout, area);

    QList<QTextLayout::FormatRange> selection;
    if (hasSelectedText()) {
        const int start = std::max(selectionStart() - m_firstVisible, 0);
        const int end = std::min(selectionEnd() - m_firstVisible, int(layout.text().size()));
        if (start < end) {
            QTextLayout::FormatRange range{start, end - start, {}};
            range.format.setBackground(palette().brush(QPalette::Highlight));
            range.format.setForeground(palette().brush(QPalette::HighlightedText));
            selection << range;
        }
    }
    const QPointF origin = textOrigin(area) - QPointF(m_scroll, 0);
    // Like Qt's field, the text may reach into the margins around it.
    painter.setClipRect(
        area.adjusted(-HorizontalMargin, -VerticalMargin, HorizontalMargin, VerticalMargin));
    painter.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text));
    layout.draw(&painter, origin, selection);
    if (hasFocus() && !isReadOnly())
        layout.drawCursor(&painter, origin, cursorPosition() - m_firstVisible);
}

int TEdit::positionAt(const QPoint &point) const
{
    const QRect area = textArea();
    QTextLayout layout;
    layOutVisible(layout, area);
    return m_firstVisible + layout.lineAt(0).xToCursor(point.x() - area.x() + m_scroll);
}

void TEdit::mousePressEvent(QMouseEvent *event)
{
    // Any press soon after a double click, near it, selects everything;
    // Qt's field sees to that after a double click it had itself.
    const QPoint point = event->position().toPoint();
    if (event->button() != Qt::RightButton)
        m_pressedAt = point;
    if (event->button() != Qt::RightButton && m_tripleClick.isActive() &&
        (drawsItself() || m_doubleClickedItself) &&
        (point - m_tripleClickAt).manhattanLength() < QApplication::startDragDistance()) {
        selectAll();
        event->accept();
        return;
    }
    const bool pointing = event->button() == Qt::LeftButton || event->button() == Qt::MiddleButton;
    if (!drawsItself() || !pointing) {
        QLineEdit::mousePressEvent(event);
        return;
    }
    const int position = positionAt(point);
    // The selection grows from its own anchor, however it was made.
    if (event->modifiers() & Qt::ShiftModifier) {
        const int anchor = anchorOf(*this);
        setSelection(anchor, position - anchor);
    } else {
        setCursorPosition(position);
    }
    event->accept();
}

void TEdit::mouseMoveEvent(QMouseEvent *event)
{
    if (!drawsItself()) {
        QLineEdit::mouseMoveEvent(event);
        return;
    }
    if (event->buttons() & Qt::LeftButton) {
        // As in Qt's field, a drag well below the press selects to the end,
        // one well above it to the start.
        const QPoint point = event->position().toPoint();
        const int threshold = QGuiApplication::styleHints()->mouseQuickSelectionThreshold();
        int position = positionAt(point);
        if (threshold > 0 && point.y() > m_pressedAt.y() + threshold)
            position = int(text().size());
        else if (threshold > 0 && point.y() + threshold < m_pressedAt.y())
            position = 0;
        const int anchor = anchorOf(*this);
        setSelection(anchor, position - anchor);
    }
    event->accept();
}

// On a system with a primary selection, a selection made with the mouse is
// offered there, and the middle button pastes it at the caret.
void TEdit::mouseReleaseEvent(QMouseEvent *event)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    const bool pastes =
        event->button() == Qt::MiddleButton && clipboard->supportsSelection() && !isReadOnly();
    if (!drawsItself()) {
        if (!pastes || !takesOverFor(text().size(), clipboard->text(QClipboard::Selection))) {
            QLineEdit::mouseReleaseEvent(event);
            return;
        }
    }
    if (pastes) {
        takeSelection();
        m_editor.moveCursor(m_editor.cursor(), false);
        m_editor.insert(clipboard->text(QClipboard::Selection));
        apply(true);
    } else if (event->button() == Qt::LeftButton && clipboard->supportsSelection()) {
        takeSelection();
        copySelection(QClipboard::Selection);
    }
    event->accept();
}

void TEdit::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_tripleClick.start(QGuiApplication::styleHints()->mouseDoubleClickInterval(), this);
        m_tripleClickAt = event->position().toPoint();
        m_doubleClickedItself = drawsItself();
    }
    if (!drawsItself() || event->button() != Qt::LeftButton) {
        QLineEdit::mouseDoubleClickEvent(event);
        return;
    }
    // The word under the pointer, without the spaces after it, found in
    // the whole text: the word may begin out of view.
    const int at = positionAt(event->position().toPoint());
    const int length = int(text().size());
    const int start = m_editor.previousPosition(std::min(at + 1, length), LineEditor::Unit::Word);
    int end = m_editor.nextPosition(start, LineEditor::Unit::Word);
    while (end > at && text().at(end - 1).isSpace())
        --end;
    setSelection(start, end - start);
    event->accept();
}

void TEdit::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == m_tripleClick.timerId())
        m_tripleClick.stop();
    else
        QLineEdit::timerEvent(event);
}

void TEdit::takeSelection()
{
    const int cursor = cursorPosition();
    const int anchor = anchorOf(*this);
    if (cursor == m_editor.cursor() && anchor == m_editor.anchor())
        return;
    if (cursor != m_editor.cursor())
        m_editor.separate();
    m_editor.select(anchor, cursor);
}

void TEdit::apply(bool edited)
{
    m_applying = true;
    const bool changed = text() != m_editor.text();
    if (changed)
        setText(m_editor.text());
    const int anchor = m_editor.anchor();
    if (m_editor.hasSelection())
        setSelection(anchor, m_editor.cursor() - anchor);
    else
        setCursorPosition(m_editor.cursor());
    m_applying = false;
    if (changed && edited)
        emit textEdited(m_editor.text());
    update();
}

void TEdit::copySelection(QClipboard::Mode mode) const
{
    if (m_editor.hasSelection())
        QGuiApplication::clipboard()->setText(m_editor.selectedText(), mode);
}

// A key that made a short text long, a paste most likely, stays undoable:
// the editor starts from the text before it and makes the same change.
void TEdit::carryOver(const QString &before, int anchor, int cursor)
{
    const QString &after = text();
    qsizetype head = 0;
    const qsizetype shorter = std::min(before.size(), after.size());
    while (head < shorter && before[head] == after[head])
        ++head;
    qsizetype tail = 0;
    while (tail < shorter - head &&
           before[before.size() - 1 - tail] == after[after.size() - 1 - tail])
        ++tail;
    const int caret = cursorPosition();
    m_editor.reset(before);
    m_editor.select(anchor, cursor);
    m_editor.separate();
    m_editor.select(int(head), int(before.size() - tail));
    m_editor.insert(after.mid(head, after.size() - tail - head));
    m_editor.separate();
    m_editor.moveCursor(caret, false);
}

// Qt's field would lay out the whole text it is given, and record each
// character for undo: for tens of millions of characters that is seconds
// and gigabytes. A change that makes the text long is therefore made by the
// field itself from the start.
bool TEdit::takesOverFor(qsizetype kept, const QString &incoming)
{
    if (m_long || isReadOnly() || echoMode() != Normal ||
        kept + incoming.size() <= LongestTextQtDraws)
        return false;
    enterLongMode(text());
    return true;
}

void TEdit::keyPressEvent(QKeyEvent *event)
{
    // The classic single-line field takes Up and Down, with or without
    // Shift, as Left and Right; Qt's would ignore them.
    const Qt::KeyboardModifiers arrowModifiers =
        event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
    if ((event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) && arrowModifiers == 0) {
        QKeyEvent sideways(event->type(), event->key() == Qt::Key_Up ? Qt::Key_Left : Qt::Key_Right,
                           event->modifiers(), event->nativeScanCode(), event->nativeVirtualKey(),
                           event->nativeModifiers(), event->text(), event->isAutoRepeat(),
                           event->count());
        keyPressEvent(&sideways);
        event->setAccepted(sideways.isAccepted());
        return;
    }
    if (!m_long && event == QKeySequence::Paste) {
        const QString pasted = QGuiApplication::clipboard()->text();
        if (takesOverFor(text().size() - selectedText().size(), pasted)) {
            takeSelection();
            m_editor.paste(pasted);
            apply(true);
            event->accept();
            return;
        }
    }
    if (!m_long) {
        const QString before = text();
        const int anchor = anchorOf(*this);
        const int cursor = cursorPosition();
        QLineEdit::keyPressEvent(event);
        if (m_long)
            carryOver(before, anchor, cursor);
        return;
    }
    takeSelection();
    if (editKey(event))
        event->accept();
    else
        event->ignore();
    apply(true);
}

// The keys of Qt's line field that move the caret, with or without the
// selection; returns whether the key was one of them.
bool TEdit::moveKey(QKeyEvent *event)
{
    using Unit = LineEditor::Unit;
    LineEditor &e = m_editor;
    const int end = int(e.text().size());
    if (event == QKeySequence::MoveToStartOfLine || event == QKeySequence::MoveToStartOfBlock) {
        e.moveCursor(0, false);
    } else if (event == QKeySequence::MoveToEndOfLine || event == QKeySequence::MoveToEndOfBlock) {
        e.moveCursor(end, false);
    } else if (event == QKeySequence::SelectStartOfLine ||
               event == QKeySequence::SelectStartOfBlock) {
        e.moveCursor(0, true);
    } else if (event == QKeySequence::SelectEndOfLine || event == QKeySequence::SelectEndOfBlock) {
        e.moveCursor(end, true);
    } else if (event == QKeySequence::MoveToNextChar) {
        if (e.hasSelection() && selectionCollapsesOnMove())
            e.moveCursor(e.selectionEnd(), false);
        else
            e.moveCursor(e.nextPosition(e.cursor(), Unit::Character), false);
    } else if (event == QKeySequence::SelectNextChar) {
        e.moveCursor(e.nextPosition(e.cursor(), Unit::Character), true);
    } else if (event == QKeySequence::MoveToPreviousChar) {
        if (e.hasSelection() && selectionCollapsesOnMove())
            e.moveCursor(e.selectionStart(), false);
        else
            e.moveCursor(e.previousPosition(e.cursor(), Unit::Character), false);
    } else if (event == QKeySequence::SelectPreviousChar) {
        e.moveCursor(e.previousPosition(e.cursor(), Unit::Character), true);
    } else if (event == QKeySequence::MoveToNextWord) {
        e.moveCursor(e.nextPosition(e.cursor(), Unit::Word), false);
    } else if (event == QKeySequence::MoveToPreviousWord) {
        e.moveCursor(e.previousPosition(e.cursor(), Unit::Word), false);
    } else if (event == QKeySequence::SelectNextWord) {
        e.moveCursor(e.nextPosition(e.cursor(), Unit::Word), true);
    } else if (event == QKeySequence::SelectPreviousWord) {
        e.moveCursor(e.previousPosition(e.cursor(), Unit::Word), true);
    } else {
        return false;
    }
    return true;
}

// The keys of Qt's line field that change the text or the clipboard, in
// the order it tries them, applied to the editor; returns whether the key
// was taken.
bool TEdit::editKey(QKeyEvent *event)
{
    using Unit = LineEditor::Unit;
    LineEditor &e = m_editor;
    const bool writable = !isReadOnly();
    const int end = int(e.text().size());
    if (event->key() == Qt::Key_Enter || event->key() == Qt::Key_Return) {
        QGuiApplication::inputMethod()->commit();
        emit returnPressed();
        emit editingFinished();
        return false;
    }
    if (event == QKeySequence::Undo) {
        if (writable)
            e.undo();
    } else if (event == QKeySequence::Redo) {
        if (writable)
            e.redo();
    } else if (event == QKeySequence::SelectAll) {
        e.selectAll();
    } else if (event == QKeySequence::Copy) {
        copySelection(QClipboard::Clipboard);
    } else if (event == QKeySequence::Paste) {
        if (writable)
            e.paste(QGuiApplication::clipboard()->text());
    } else if (event == QKeySequence::Cut) {
        if (writable && e.hasSelection()) {
            copySelection(QClipboard::Clipboard);
            e.removeForward();
        }
    } else if (event == QKeySequence::DeleteEndOfLine) {
        if (writable) {
            e.select(e.cursor(), end);
            copySelection(QClipboard::Clipboard);
            e.removeForward();
        }
    } else if (moveKey(event)) {
        // The caret moved; the selection is offered below, as after any key.
    } else if (event == QKeySequence::Delete) {
        if (writable)
            e.removeForward();
    } else if (event == QKeySequence::DeleteEndOfWord) {
        if (writable)
            e.removeForward(Unit::Word);
    } else if (event == QKeySequence::DeleteStartOfWord) {
        if (writable)
            e.removeBackward(Unit::Word);
    } else if (event == QKeySequence::DeleteCompleteLine) {
        if (writable) {
            e.selectAll();
            copySelection(QClipboard::Clipboard);
            e.removeForward();
        }
    } else if (event->key() == Qt::Key_Backspace) {
        if (writable && (event->modifiers() & Qt::ControlModifier)) {
            // Qt's field selects to the start of the word and deletes
            // forward, which at the very start takes the next character.
            e.moveCursor(e.previousPosition(e.cursor(), Unit::Word), true);
            e.removeForward();
        } else if (writable) {
            e.removeBackward();
        }
    } else if (writable && isTypedText(event)) {
        e.insert(event->text());
        return true;
    } else {
        return false;
    }
    if (QGuiApplication::clipboard()->supportsSelection())
        copySelection(QClipboard::Selection);
    return true;
}

// Committed text replaces the selection or the given stretch next to the
// caret, as in Qt's field; text still being composed is not part of the
// text and is left to the input method to show.
void TEdit::inputMethodEvent(QInputMethodEvent *event)
{
    if (!m_long) {
        QLineEdit::inputMethodEvent(event);
        return;
    }
    takeSelection();
    const bool input = !event->commitString().isEmpty() || event->replacementLength() > 0;
    if (input && !isReadOnly()) {
        // The selection goes first; the stretch to replace is then taken
        // with the caret at its start, which is where undo puts it back.
        m_editor.removeSelection();
        if (event->replacementLength() > 0) {
            const int start = std::max(0, m_editor.cursor() + event->replacementStart());
            m_editor.select(start + event->replacementLength(), start);
        }
        m_editor.insert(event->commitString());
    }
    for (const QInputMethodEvent::Attribute &a : event->attributes()) {
        if (a.type == QInputMethodEvent::Selection)
            m_editor.select(a.start, a.start + a.length);
    }
    apply(input);
    event->accept();
}

// An input method sees the stretch of text around the caret rather than all
// of it: that is what it may ask for, and a million characters would be
// copied on every key.
QVariant TEdit::inputMethodQuery(Qt::InputMethodQuery query) const
{
    if (!m_long)
        return QLineEdit::inputMethodQuery(query);
    constexpr int Around = platform::longtext::InputMethodContext;
    const int start = std::max(0, m_editor.cursor() - Around);
    switch (query) {
    case Qt::ImSurroundingText:
        return m_editor.text().mid(start, m_editor.cursor() - start + Around);
    case Qt::ImCursorPosition:
        return m_editor.cursor() - start;
    case Qt::ImAnchorPosition:
        return std::clamp(m_editor.anchor() - start, 0, m_editor.cursor() - start + Around);
    case Qt::ImCurrentSelection:
        return m_editor.selectedText();
    case Qt::ImTextBeforeCursor:
        return m_editor.text().mid(start, m_editor.cursor() - start);
    case Qt::ImTextAfterCursor:
        return m_editor.text().mid(m_editor.cursor(), Around);
    case Qt::ImHints:
        return int(m_hints);
    case Qt::ImEnabled:
        return isEnabled() && !isReadOnly();
    default:
        return QLineEdit::inputMethodQuery(query);
    }
}

// Qt's menu, with its actions doing the editor's work: Qt's own would undo
// by clearing the field, as it does for passwords.
void TEdit::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = createStandardContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    if (!m_long) {
        // Qt's menu as it is, but a paste that makes the text long is the
        // field's own from the start, as from the keyboard.
        if (QAction *paste = standardAction(menu, "edit-paste")) {
            paste->disconnect();
            connect(paste, &QAction::triggered, this, [this] {
                const QString pasted = QGuiApplication::clipboard()->text();
                if (!takesOverFor(text().size() - selectedText().size(), pasted)) {
                    QLineEdit::paste();
                    return;
                }
                takeSelection();
                m_editor.paste(pasted);
                apply(true);
            });
        }
        menu->popup(event->globalPos());
        return;
    }
    const bool writable = !isReadOnly();
    const auto rewire = [&](const char *name, bool enabled, auto work) {
        QAction *action = standardAction(menu, name);
        if (!action)
            return;
        action->disconnect();
        action->setEnabled(enabled);
        connect(action, &QAction::triggered, this, [this, work] {
            takeSelection();
            work(m_editor);
            apply(true);
        });
    };
    LineEditor &e = m_editor;
    takeSelection();
    rewire("edit-undo", writable && e.isUndoAvailable(), [](LineEditor &x) { x.undo(); });
    rewire("edit-redo", writable && e.isRedoAvailable(), [](LineEditor &x) { x.redo(); });
    rewire("edit-cut", writable && e.hasSelection(), [this](LineEditor &x) {
        copySelection(QClipboard::Clipboard);
        x.removeForward();
    });
    rewire("edit-copy", e.hasSelection(),
           [this](LineEditor &) { copySelection(QClipboard::Clipboard); });
    rewire("edit-paste", writable && !QGuiApplication::clipboard()->text().isEmpty(),
           [](LineEditor &x) { x.paste(QGuiApplication::clipboard()->text()); });
    rewire("edit-delete", writable && e.hasSelection(), [](LineEditor &x) { x.removeForward(); });
    rewire("select-all", !e.text().isEmpty(), [](LineEditor &x) { x.selectAll(); });
    menu->popup(event->globalPos());
}

void TEdit::replaceRange(int start, int end, const QString &text)
{
    if (!m_long)
        return;
    takeSelection();
    m_editor.separate();
    m_editor.select(start, end);
    m_editor.insert(text);
    m_editor.separate();
    apply(true);
}

QRect TEdit::characterRect(int offset) const
{
    if (!m_long)
        return QRect();
    const QRect area = textArea();
    QTextLayout layout;
    layOutVisible(layout, area);
    const int at = offset - m_firstVisible;
    if (at < 0 || at >= layout.text().size())
        return QRect();
    const QTextLine line = layout.lineAt(0);
    const qreal left = line.cursorToX(at);
    const qreal right = line.cursorToX(at + 1);
    const QPointF origin = textOrigin(area) - QPointF(m_scroll, 0);
    return QRectF(origin.x() + left, origin.y(), right - left, line.height()).toAlignedRect();
}
