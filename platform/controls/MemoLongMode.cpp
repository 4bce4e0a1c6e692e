/*
 * Keeps the caret and the scroll position as places in the document and turns them into rows and
 * pixels, and back. Setting the caret clamps it, then repaints and tells assistive technology if
 * it moved. The methods that map between text and points first call keepCaretInView, which may
 * change m_topAt although they are const, then count wrapped lines from topLine. They lay out the
 * one line whose x they need, and take y from the row number, as rows share one height.
 */
#include "MemoLongMode.h"

#include "MemoLayout.h"
#include "TMemo.h"

#include <QAccessible>
#include <QSignalBlocker>
#include <QTextDocument>

#include <algorithm>
#include <cmath>

MemoLongMode::MemoLongMode(TMemo &memo, MemoLayout *layout) : MemoLines(layout), m_memo(memo) {}

void MemoLongMode::setCaret(const Caret &caret)
{
    // The count includes the paragraph end that closes the document, so the last place is one
    // less: 0 for an empty text, 3 for "abc".
    const int last = document()->characterCount() - 1;
    const Caret before = m_caret;
    m_caret = Caret(std::clamp(caret.anchor(), 0, last), std::clamp(caret.position(), 0, last));
    caretChanged(before);
}

// A text cursor placed outside an edit works out its x from the layout of
// its whole paragraph; inside an edit it leaves that for later. The edit
// changes nothing, and the document's signal that it changed is held back.
QTextCursor MemoLongMode::textCursor() const
{
    return cursorOver(m_caret);
}

QTextCursor MemoLongMode::cursorOver(const Caret &caret) const
{
    QTextCursor cursor(document());
    const QSignalBlocker quiet(document());
    cursor.beginEditBlock();
    // The anchor goes first and the position second, so a selection made backwards, say from 9 to
    // 4, keeps its direction.
    cursor.setPosition(caret.anchor());
    cursor.setPosition(caret.position(), QTextCursor::KeepAnchor);
    cursor.endEditBlock();
    return cursor;
}

void MemoLongMode::caretChanged(const Caret &before)
{
    if (m_caret == before)
        return;
    viewport()->update();
    if (!QAccessible::isActive())
        return;
    if (m_caret.position() != before.position()) {
        QAccessibleTextCursorEvent moved(&m_memo, m_caret.position());
        QAccessible::updateAccessibility(&moved);
    }
    if (m_caret.hasSelection() || before.hasSelection()) {
        QAccessibleTextSelectionEvent selected(&m_memo, m_caret.selectionStart(),
                                               m_caret.selectionEnd());
        selected.setCursorPosition(m_caret.position());
        QAccessible::updateAccessibility(&selected);
    }
}

QWidget *MemoLongMode::viewport() const
{
    return m_memo.viewport();
}

const QPalette &MemoLongMode::palette() const
{
    return m_memo.palette();
}

bool MemoLongMode::isReadOnly() const
{
    return m_memo.isReadOnly();
}

int MemoLongMode::visibleLines() const
{
    const qreal height = m_layout->lineHeight();
    // Rows that fit whole, at least one: a height of 100 with lines of 18 gives 5. The inner bound
    // keeps a zero line height from dividing.
    return std::max(1, int(viewport()->height() / std::max<qreal>(1, height)));
}

MemoLongMode::Line MemoLongMode::topLine() const
{
    return lineAt(std::clamp(m_topAt, 0, document()->characterCount() - 1));
}

// Scrolls no further than needed to show the caret's line, as Qt's field does.
void MemoLongMode::keepCaretInView() const
{
    const Line caret = lineAt(m_caret.position());
    Line top = topLine();
    top.block = document()->findBlock(top.block.position());
    const auto startOf = [this](const Line &l) { return l.block.position() + lineStartOf(l); };
    const int caretStart = startOf(caret);
    if (caretStart <= startOf(top)) {
        m_topAt = caretStart;
        return;
    }
    Line probe = top;
    for (int i = 1; i < visibleLines(); ++i) {
        if (!next(probe))
            break;
    }
    if (caretStart <= startOf(probe)) {
        m_topAt = startOf(top);
        return;
    }
    Line first = caret;
    for (int i = 1; i < visibleLines(); ++i) {
        if (!previous(first))
            break;
    }
    m_topAt = startOf(first);
}

std::pair<int, int> MemoLongMode::caretLine() const
{
    const Line line = lineAt(m_caret.position());
    const int start = lineStartOf(line);
    return {line.block.position() + start, lineEndOf(line) - start};
}

QRect MemoLongMode::caretRect() const
{
    keepCaretInView();
    const int caret = laidOutCaret();
    const Line line = lineAtLaidOut(document()->findBlock(m_caret.position()), caret);
    Line row = topLine();
    int rows = 0;
    // Ends after visibleLines rows, so a line not met in the view is placed just below it, without
    // a walk through the rest of the text.
    while (rows < visibleLines() && !(row.block == line.block && row.index == line.index)) {
        if (!next(row))
            break;
        ++rows;
    }
    LaidOut laid;
    layOut(line, laid);
    const qreal x = laid.line.cursorToX(caret - laid.base);
    const qreal height = m_layout->lineHeight();
    return QRectF(x, rows * height, m_memo.cursorWidth(), height).toRect();
}

int MemoLongMode::positionAt(const QPoint &point) const
{
    keepCaretInView();
    const qreal height = m_layout->lineHeight();
    Line line = topLine();
    // Rounding down gives points above the view a negative row: with lines of 18, y of 40 is row 2
    // and y of -5 is row -1, which the second loop walks up to.
    for (int row = int(std::floor(point.y() / height)); row > 0; --row) {
        if (!next(line))
            break;
    }
    for (int row = int(std::floor(point.y() / height)); row < 0; ++row) {
        if (!previous(line))
            break;
    }
    LaidOut laid;
    layOut(line, laid);
    const int at = placeAtX(line, laid, point.x());
    return line.block.position() + m_layout->fromLaidOut(line.block, at);
}

QRect MemoLongMode::characterRect(int offset) const
{
    if (offset < 0 || offset >= document()->characterCount() - 1)
        return QRect();
    keepCaretInView();
    const Line target = lineAt(offset);
    Line row = topLine();
    int rows = 0;
    while (!(row.block == target.block && row.index == target.index)) {
        if (++rows >= visibleLines() || !next(row))
            return QRect();
    }
    LaidOut laid;
    layOut(target, laid);
    const int at = laidOutPlace(offset) - laid.base;
    const qreal left = laid.line.cursorToX(at);
    // In right-to-left text the next place lies to the left, so the rectangle takes the smaller x
    // and the absolute width.
    const qreal right = laid.line.cursorToX(std::min(at + 1, int(laid.layout->text().size())));
    const qreal height = m_layout->lineHeight();
    return QRectF(std::min(left, right), rows * height, std::abs(right - left), height)
        .toAlignedRect();
}
