#pragma once

#include <QColor>

class QPainter;
class QRect;

// The sunken 3-D border of the classic desktop around text fields: two
// rings, the outer one dark grey above and left and white below and right,
// the inner one black above and left and light grey below and right. It is
// drawn here rather than by the style, so that it looks the same whatever
// style or palette the desktop has.
class SunkenBorder
{
public:
    static inline const QColor Shadow{0x80, 0x80, 0x80};
    static inline const QColor DarkShadow{0x00, 0x00, 0x00};
    static inline const QColor Light{0xc0, 0xc0, 0xc0};
    static inline const QColor Highlight{0xff, 0xff, 0xff};

    // Each ring is this many pixels wide: one at the design's resolution,
    // more on screens of a higher one.
    explicit SunkenBorder(int line = 1) : m_line(line) {}

    int line() const { return m_line; }
    int width() const { return 2 * m_line; }
    void draw(QPainter &painter, const QRect &outer) const;

private:
    int m_line;
};
