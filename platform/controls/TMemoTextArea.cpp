#include "TMemo.h"

#include "MemoLongMode.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

// What makes the field show whole lines: its text area is cut to them, and
// is a pixel higher than they are, for Qt's sake; that pixel row is kept
// clear, and the mouse there points at the last line drawn.

namespace {

// The space between the border and the text at either side.
constexpr int HorizontalPadding = 2;

} // namespace

void TMemo::fitTextAreaToLines()
{
    // The style's sunken frame lies round the margins set here.
    const int border = frameWidth();
    const int inside = std::max(0, height() - 2 * border);
    const int line = lineHeight();
    // Qt's field takes a line to fit only if it leaves a pixel to spare
    // below it: in a text area exactly as high as its lines, it would let
    // the text scroll one line past its end, where an edit that made the
    // text shorter left it showing nothing, and would show the caret's line
    // a pixel short. The text area is a pixel higher than its lines, and
    // that pixel is never drawn on.
    const int lines = std::max(1, (inside - 1) / line);
    const int spare = std::max(0, inside - lines * line - 1);
    const int above = spare / 2;
    setViewportMargins(HorizontalPadding, above, HorizontalPadding, spare - above);
}

// Qt's field scrolls by moving what it drew, the pixel below the lines
// with it, which would then show the top of a line that scrolled away.
void TMemo::clearPixelRowOnScroll()
{
    connect(this, &QPlainTextEdit::updateRequest, this, [this](const QRect &, int dy) {
        if (dy != 0)
            viewport()->update(0, viewport()->height() - 1, viewport()->width(), 1);
    });
}

// The pixel row below the lines is drawn as part of none of them, and the
// mouse there points at the last line drawn, not at the hidden one below.
// Qt's field leaves the caret where the mouse put it even on a line out of
// view, such as one of which a pixel shows at an edge; the memo shows it.
bool TMemo::viewportEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
        break;
    default:
        return QPlainTextEdit::viewportEvent(event);
    }
    auto *mouse = static_cast<QMouseEvent *>(event);
    const qreal hidden = viewport()->height() - 1;
    const qreal y = mouse->position().y();
    bool handled = false;
    if (y >= hidden && y < hidden + 1) {
        const QPointF up(0, 1);
        QMouseEvent moved(mouse->type(), mouse->position() - up, mouse->scenePosition() - up,
                          mouse->globalPosition() - up, mouse->button(), mouse->buttons(),
                          mouse->modifiers(), mouse->pointingDevice());
        handled = QPlainTextEdit::viewportEvent(&moved);
        event->setAccepted(moved.isAccepted());
    } else {
        handled = QPlainTextEdit::viewportEvent(event);
    }
    if (!inLongMode() && (mouse->type() != QEvent::MouseMove || mouse->buttons()))
        ensureCursorVisible();
    return handled;
}

void TMemo::paintEvent(QPaintEvent *event)
{
    if (!inLongMode()) {
        // Qt's field draws every paragraph that reaches into what it is told
        // to draw: the one starting on the pixel below the lines would show
        // its tallest letters above its top.
        const QRect lines(0, 0, viewport()->width(), viewport()->height() - 1);
        QPaintEvent onLines(event->region() & lines);
        QPlainTextEdit::paintEvent(&onLines);
        QPainter(viewport())
            .fillRect(0, lines.height(), lines.width(), 1, palette().brush(QPalette::Base));
        return;
    }
    m_long->paint();
}
