/*
 * Draws the visible part of the document one wrapped line at a time, from the top line down,
 * laying out each line as it is reached. The selection, the underline of an unfinished word and
 * the caret are all turned into places of that line's layout before they are drawn. MemoLines
 * supplies the lines and their layouts, and MemoLayout converts the places.
 */
#include "MemoLongMode.h"

#include "MemoLayout.h"
#include "TMemo.h"

#include <QPainter>
#include <QTextDocument>

#include <algorithm>

void MemoLongMode::paint()
{
    // This comes before topLine is read, so the rows start from whatever top line it leaves.
    keepCaretInView();
    QPainter painter(viewport());
    painter.setPen(palette().color(m_memo.isEnabled() ? QPalette::Active : QPalette::Disabled,
                                   QPalette::Text));
    const qreal height = m_layout->lineHeight();
    Line line = topLine();
    for (int row = 0; row < visibleLines(); ++row) {
        drawLine(painter, line, row * height);
        if (!next(line))
            break;
    }
}

void MemoLongMode::drawLine(QPainter &painter, const Line &line, qreal y) const
{
    LaidOut laid;
    layOut(line, laid);
    const Caret &cursor = m_caret;
    const QTextBlock &block = line.block;
    // Clamping to the paragraph lets a selection run in from an earlier one or on into a later
    // one. The result is negative for a place before the layout's text, hence the limits below.
    const auto place = [&](int position) {
        const int at = std::clamp(position - block.position(), 0, block.length());
        return m_layout->toLaidOut(block, at) - laid.base;
    };
    QList<QTextLayout::FormatRange> selection;
    if (cursor.hasSelection()) {
        const int start = std::max(place(cursor.selectionStart()), 0);
        const int end = std::min(place(cursor.selectionEnd()), int(laid.layout->text().size()));
        if (start < end) {
            QTextLayout::FormatRange range{start, end - start, {}};
            range.format.setBackground(palette().brush(QPalette::Highlight));
            range.format.setForeground(palette().brush(QPalette::HighlightedText));
            selection << range;
        }
    }
    const qreal height = m_layout->lineHeight();
    // A layout of a whole paragraph is shifted until the wanted line falls on y: a line at 48 in
    // it, drawn at 16, gives an origin of -32. The clip then hides the paragraph's other lines.
    const QPointF origin(0, y - laid.line.y());
    painter.save();
    painter.setClipRect(QRectF(0, y, viewport()->width(), height), Qt::IntersectClip);
    laid.layout->draw(&painter, origin, selection);
    const int preeditAt = m_layout->preeditIn(block);
    if (preeditAt >= 0) {
        // The unfinished word is underlined where it stands on this line.
        const int lineStart = laid.line.textStart();
        // A word can wrap: 6 characters from 5010, on a line of 12 from 5000, are underlined here
        // from 10 to 12.
        const int from = std::max(preeditAt - laid.base, lineStart);
        const int to = std::min(preeditAt + int(m_layout->preedit().size()) - laid.base,
                                lineStart + laid.line.textLength());
        if (from < to) {
            const qreal under = y + laid.line.ascent() + 1;
            painter.drawLine(QPointF(laid.line.cursorToX(from), under),
                             QPointF(laid.line.cursorToX(to), under));
        }
    }
    // A place at a line break borders two lines; lineAtLaidOut picks one, so the caret is drawn
    // once.
    const int caret = laidOutCaret();
    const Line caretLine = lineAtLaidOut(document()->findBlock(cursor.position()), caret);
    if (caretLine.block == block && caretLine.index == line.index && m_memo.hasFocus() &&
        !isReadOnly())
        laid.layout->drawCursor(&painter, origin, caret - laid.base);
    painter.restore();
}

// Where the caret is drawn in its paragraph as laid out: after the part of
// an unfinished word that the input method puts before it.
int MemoLongMode::laidOutCaret() const
{
    const QTextBlock block = document()->findBlock(m_caret.position());
    const int at = m_caret.position() - block.position();
    // toLaidOut moves only places after the word, so the shift is not counted twice: with the word
    // at 10 and its cursor at 3, the caret is at 13.
    const int shift = m_layout->preeditIn(block) == at ? m_preeditCursor : 0;
    return m_layout->toLaidOut(block, at) + shift;
}
