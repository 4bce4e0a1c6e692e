#include "SunkenBorder.h"

#include <QPainter>
#include <QRect>

namespace {

// One ring: the top and left bands first, then the bottom and right ones
// over their ends, so that the two far corners take the lower colour, as
// on the classic desktop.
void drawRing(QPainter &painter, const QRect &r, int line, const QColor &upper, const QColor &lower)
{
    painter.fillRect(QRect(r.left(), r.top(), r.width() - line, line), upper);
    painter.fillRect(QRect(r.left(), r.top(), line, r.height() - line), upper);
    painter.fillRect(QRect(r.left(), r.bottom() - line + 1, r.width(), line), lower);
    painter.fillRect(QRect(r.right() - line + 1, r.top(), line, r.height()), lower);
}

} // namespace

void SunkenBorder::draw(QPainter &painter, const QRect &outer) const
{
    drawRing(painter, outer, m_line, Shadow, Highlight);
    drawRing(painter, outer.adjusted(m_line, m_line, -m_line, -m_line), m_line, DarkShadow, Light);
}
