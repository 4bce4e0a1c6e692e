#pragma once

#include "SunkenBorder.h"

#include <QLineEdit>

class QTextLayout;

// A single-line text field without a length limit. Entering it from the
// keyboard selects its whole text; a mouse click only places the caret.
//
// Qt's own field shapes its whole text each time it is painted, which takes
// a fifth of a second for a million characters. A long text is therefore
// drawn here, only the part in view, and mouse positions are mapped to
// characters the same way; editing itself stays Qt's.
class TEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit TEdit(QWidget *parent = nullptr);

    // The first character laid out while the text is drawn by the field
    // itself; it may be partly scrolled out of view.
    int firstVisibleCharacter() const { return m_firstVisible; }

    // The width of each of the two lines of the sunken border.
    void setBorderLine(int pixels);

protected:
    bool event(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    bool drawsItself() const;
    QRect textArea() const;
    QPointF textOrigin(const QRect &area) const;
    void keepCursorInView(const QRect &area);
    void layOutFrom(QTextLayout &layout, int first, int count) const;
    // Lays out the characters from the first one in view to past the right edge.
    void layOutVisible(QTextLayout &layout, const QRect &area) const;
    int positionAt(const QPoint &point) const;

    // The first character laid out, and how many pixels of it and of the
    // ones after it are scrolled out of view to the left.
    int m_firstVisible = 0;
    int m_scroll = 0;
    int m_anchor = 0;
    SunkenBorder m_border;
};
