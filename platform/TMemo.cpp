#include "TMemo.h"

#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>

namespace {

// The space between the border and the text at either side.
constexpr int HorizontalPadding = 2;

// Paragraphs longer than this keep their whole layout between changes.
constexpr int LongestParagraphLaidOutAgain = 8192;

} // namespace

TMemo::TMemo(QWidget *parent) : QPlainTextEdit(parent)
{
    setTabChangesFocus(true);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::StrongFocus);
    // The document's own margin lies above its first line only, so the text
    // would move as the field scrolls from the first line to the second;
    // the space around the text is kept outside the document instead.
    document()->setDocumentMargin(0);
    setFrameShape(QFrame::NoFrame);
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
    setBorderLine(1);
    connect(document(), &QTextDocument::contentsChange, this, &TMemo::keepLongLayouts);
}

// After laying a paragraph out, Qt's text layout throws away what it worked
// out on the way (the shaped glyphs, the character attributes) unless told
// to keep it, and the caret's place and drawing after each key then work
// it out again for the whole paragraph: for a paragraph of a million
// characters that is a third of what a key costs. The layouts of long
// paragraphs are kept instead, which costs memory in proportion to their
// length but changes nothing in what is laid out or drawn.
void TMemo::keepLongLayouts(int from, int, int added)
{
    for (QTextBlock block = document()->findBlock(from);
         block.isValid() && block.position() <= from + added; block = block.next()) {
        if (block.length() > LongestParagraphLaidOutAgain)
            block.layout()->setCacheEnabled(true);
    }
}

void TMemo::setBorderLine(int pixels)
{
    m_border = SunkenBorder(pixels);
    fitTextAreaToLines();
    update();
}

int TMemo::lineHeight() const
{
    // Measured the way the document lays out its lines, which round up.
    QTextLayout probe(QStringLiteral("X"), font());
    probe.beginLayout();
    const QTextLine line = probe.createLine();
    probe.endLayout();
    return std::max(1, int(line.height()));
}

void TMemo::fitTextAreaToLines()
{
    const int border = m_border.width();
    const int inside = std::max(0, height() - 2 * border);
    const int line = lineHeight();
    const int lines = std::max(1, inside / line);
    const int spare = std::max(0, inside - lines * line);
    const int above = spare / 2;
    setViewportMargins(border + HorizontalPadding, border + above, border + HorizontalPadding,
                       border + spare - above);
}

void TMemo::resizeEvent(QResizeEvent *event)
{
    fitTextAreaToLines();
    QPlainTextEdit::resizeEvent(event);
}

void TMemo::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange)
        fitTextAreaToLines();
    QPlainTextEdit::changeEvent(event);
}

// The field's own paint events cover the margins around its text area; the
// border goes there.
bool TMemo::event(QEvent *event)
{
    const bool handled = QPlainTextEdit::event(event);
    if (event->type() == QEvent::Paint) {
        QPainter painter(this);
        m_border.draw(painter, rect());
    }
    return handled;
}
