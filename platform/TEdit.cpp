#include "TEdit.h"

#include <QFocusEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTextLayout>

#include <algorithm>
#include <limits>

namespace {

// Up to this length Qt's own drawing is quick enough (well under a
// millisecond) and is left to do everything.
constexpr int LongestTextQtDraws = 8192;

// The space Qt's field keeps between its contents rectangle and the text.
constexpr int HorizontalMargin = 2;
constexpr int VerticalMargin = 1;

} // namespace

TEdit::TEdit(QWidget *parent) : QLineEdit(parent)
{
    setMaxLength(std::numeric_limits<int>::max());
    setFocusPolicy(Qt::StrongFocus);
    // The border is the layer's own, in the margins around the contents;
    // the style draws no frame, and the whole field gets the window colour
    // first, since a style may leave the corners of its panel unpainted.
    setFrame(false);
    setAutoFillBackground(true);
    setBorderLine(1);
}

void TEdit::setBorderLine(int pixels)
{
    m_border = SunkenBorder(pixels);
    const int width = m_border.width();
    setContentsMargins(width, width, width, width);
    update();
}

// The border goes on top once the field has drawn itself, whichever way it did.
bool TEdit::event(QEvent *event)
{
    const bool handled = QLineEdit::event(event);
    if (event->type() == QEvent::Paint) {
        QPainter painter(this);
        m_border.draw(painter, rect());
    }
    return handled;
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

bool TEdit::drawsItself() const
{
    return text().size() > LongestTextQtDraws && echoMode() == Normal;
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
    const int cursor = cursorPosition();
    // Every character is at least a pixel wide, so this many before the
    // caret always fill the field.
    const int reach = area.width() + 1;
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
    if (jumpedRight || caret - m_scroll >= area.width())
        m_scroll = std::max(0, caret - area.width() + 1);
    else if (caret - m_scroll < 0)
        m_scroll = caret;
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
    if (!drawsItself() || event->button() != Qt::LeftButton) {
        QLineEdit::mousePressEvent(event);
        return;
    }
    const int position = positionAt(event->position().toPoint());
    if (event->modifiers() & Qt::ShiftModifier) {
        if (!hasSelectedText())
            m_anchor = cursorPosition();
        setSelection(m_anchor, position - m_anchor);
    } else {
        m_anchor = position;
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
        const int position = positionAt(event->position().toPoint());
        setSelection(m_anchor, position - m_anchor);
    }
    event->accept();
}

void TEdit::mouseReleaseEvent(QMouseEvent *event)
{
    if (!drawsItself())
        QLineEdit::mouseReleaseEvent(event);
    else
        event->accept();
}

void TEdit::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (!drawsItself() || event->button() != Qt::LeftButton) {
        QLineEdit::mouseDoubleClickEvent(event);
        return;
    }
    const QRect area = textArea();
    QTextLayout layout;
    layOutVisible(layout, area);
    // The word under the pointer, without the spaces after it.
    const QString &shown = layout.text();
    const int at = positionAt(event->position().toPoint()) - m_firstVisible;
    const int start =
        layout.previousCursorPosition(std::min(at + 1, int(shown.size())), QTextLayout::SkipWords);
    int end = layout.nextCursorPosition(start, QTextLayout::SkipWords);
    while (end > at && shown[end - 1].isSpace())
        --end;
    m_anchor = m_firstVisible + start;
    setSelection(m_anchor, end - start);
    event->accept();
}
