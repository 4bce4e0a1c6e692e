// What the field in long mode draws: only the characters in view, laid out
// from the first of them, with the view scrolled as Qt's field scrolls it.

#include "EditLongMode.h"

#include "TEdit.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTextLayout>

#include <algorithm>
#include <limits>

namespace {

// The space Qt's field keeps between its contents rectangle and the text.
constexpr int HorizontalMargin = 2;
constexpr int VerticalMargin = 1;

// Every character is at least a pixel wide, so this many before the caret
// always fill the field.
int reachOf(const QRect &area)
{
    return area.width() + 1;
}

} // namespace

QRect EditLongMode::textArea() const
{
    QStyleOptionFrame panel;
    m_edit.initStyleOption(&panel);
    const QRect contents =
        m_edit.style()->subElementRect(QStyle::SE_LineEditContents, &panel, &m_edit);
    return contents.marginsRemoved(m_edit.textMargins())
        .adjusted(HorizontalMargin, VerticalMargin, -HorizontalMargin, -VerticalMargin);
}

QPointF EditLongMode::textOrigin(const QRect &area) const
{
    return QPointF(area.x(), area.y() + (area.height() - m_edit.fontMetrics().height() + 1) / 2);
}

// Scrolls no further than needed to show the caret, as Qt's field does, by
// whole pixels; only the characters from the first one in view on are laid
// out, so the scroll is kept relative to that character.
void EditLongMode::keepCursorInView(const QRect &area)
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

// A text edited short again, that fits in the field, starts at its left
// edge, as in Qt's field.
bool EditLongMode::fitsInField(const QRect &area) const
{
    if (m_edit.text().size() >= reachOf(area))
        return false;
    QTextLayout whole;
    layOutFrom(whole, 0, reachOf(area));
    return qRound(whole.lineAt(0).naturalTextWidth()) + 1 <= area.width();
}

void EditLongMode::scrollTowardsCursor(const QRect &area)
{
    if (fitsInField(area)) {
        m_firstVisible = 0;
        m_scroll = 0;
        return;
    }
    const int cursor = m_edit.cursorPosition();
    const int reach = reachOf(area);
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
    // What the text takes, with the caret after it.
    const int used = qRound(line.naturalTextWidth()) + 1;
    const bool reachesEnd = m_firstVisible + layout.text().size() == m_edit.text().size();
    if (jumpedRight || caret - m_scroll >= area.width())
        m_scroll = std::max(0, caret - area.width() + 1);
    else if (caret - m_scroll < 0)
        m_scroll = caret;
    else if (reachesEnd && moveEndToTheRightEdge(area, used))
        return;
    skipScrolledCharacters(layout, area);
}

// As in Qt's field, the end of the text, come inside the field while there
// is text out of view on the left, goes to its right edge; gives whether
// the scroll was worked out afresh from further left, which leaves nothing
// more to do.
bool EditLongMode::moveEndToTheRightEdge(const QRect &area, int used)
{
    if (used - m_scroll >= area.width() || (m_firstVisible == 0 && m_scroll == 0))
        return false;
    const int scroll = used - area.width() + 1;
    if (scroll < 0 && m_firstVisible > 0) {
        // Lay out from further left, keeping the view, and look again.
        const int back = std::min(m_firstVisible, reachOf(area));
        QTextLayout wider;
        layOutFrom(wider, m_firstVisible - back, back);
        m_firstVisible -= back;
        m_scroll += qRound(wider.lineAt(0).naturalTextWidth());
        scrollTowardsCursor(area);
        return true;
    }
    m_scroll = std::max(0, scroll);
    return false;
}

// Moves the first character laid out up to the scroll, so that what is laid
// out stays short however far the caret goes; the caret stays at the same
// place on screen.
void EditLongMode::skipScrolledCharacters(const QTextLayout &layout, const QRect &area)
{
    const QTextLine line = layout.lineAt(0);
    const int skipped = line.xToCursor(m_scroll, QTextLine::CursorOnCharacter);
    if (skipped <= 0)
        return;
    const int cursor = m_edit.cursorPosition();
    const int caretOnScreen = qRound(line.cursorToX(cursor - m_firstVisible)) - m_scroll;
    m_firstVisible += skipped;
    QTextLayout rest;
    layOutFrom(rest, m_firstVisible, cursor - m_firstVisible + reachOf(area));
    m_scroll = qRound(rest.lineAt(0).cursorToX(cursor - m_firstVisible)) - caretOnScreen;
}

void EditLongMode::showFrom(int first, int scrolled)
{
    m_firstVisible = std::clamp(first, 0, int(m_edit.text().size()));
    m_scroll = std::max(0, scrolled);
    m_edit.update();
}

namespace {

// Characters that Qt's field shows as spaces, as it draws no glyph for them:
// line and paragraph ends pasted in among them.
QString shownAsQtShowsIt(QString text)
{
    for (QChar &c : text) {
        if ((c.unicode() < 0x20 && c != u'\t') || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator || c == QChar::ObjectReplacementCharacter)
            c = u' ';
    }
    return text;
}

} // namespace

void EditLongMode::layOutFrom(QTextLayout &layout, int first, int count) const
{
    layout.setText(shownAsQtShowsIt(m_edit.text().mid(first, count)));
    layout.setFont(m_edit.font());
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(std::numeric_limits<short>::max());
    line.setPosition(QPointF(0, 0));
    layout.endLayout();
}

void EditLongMode::layOutVisible(QTextLayout &layout, const QRect &area) const
{
    layOutFrom(layout, m_firstVisible, area.width() + m_scroll + 2);
}

void EditLongMode::paint()
{
    QPainter painter(&m_edit);
    QStyleOptionFrame panel;
    m_edit.initStyleOption(&panel);
    m_edit.style()->drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &painter, &m_edit);
    const QRect area = textArea();
    keepCursorInView(area);
    drawText(painter, area);
}

void EditLongMode::drawText(QPainter &painter, const QRect &area) const
{
    QTextLayout layout;
    layOutVisible(layout, area);
    QList<QTextLayout::FormatRange> selection;
    if (m_edit.hasSelectedText()) {
        const int start = std::max(m_edit.selectionStart() - m_firstVisible, 0);
        const int end = std::min(m_edit.selectionEnd() - m_firstVisible, int(layout.text().size()));
        if (start < end) {
            QTextLayout::FormatRange range{start, end - start, {}};
            range.format.setBackground(m_edit.palette().brush(QPalette::Highlight));
            range.format.setForeground(m_edit.palette().brush(QPalette::HighlightedText));
            selection << range;
        }
    }
    const QPointF origin = textOrigin(area) - QPointF(m_scroll, 0);
    // Like Qt's field, the text may reach into the margins around it.
    painter.setClipRect(
        area.adjusted(-HorizontalMargin, -VerticalMargin, HorizontalMargin, VerticalMargin));
    const QPalette::ColorGroup group = m_edit.isEnabled() ? QPalette::Active : QPalette::Disabled;
    painter.setPen(m_edit.palette().color(group, QPalette::Text));
    layout.draw(&painter, origin, selection);
    if (m_edit.hasFocus() && !m_edit.isReadOnly())
        layout.drawCursor(&painter, origin, m_edit.cursorPosition() - m_firstVisible);
}

int EditLongMode::positionAt(const QPoint &point) const
{
    const QRect area = textArea();
    QTextLayout layout;
    layOutVisible(layout, area);
    return m_firstVisible + layout.lineAt(0).xToCursor(point.x() - area.x() + m_scroll);
}

QRect EditLongMode::characterRect(int offset) const
{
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
