#include "MemoLayout.h"
#include "MemoLongParagraph.h"

#include <QElapsedTimer>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>

#include "MemoLongParagraph.h"

// How long the idle time's wrapping keeps the program from answering at most.
constexpr int IdleSliceMs = 4;

MemoLayout::MemoLayout(QTextDocument *document)
    : QPlainTextDocumentLayout(document), m_shared(std::make_shared<Shared>()),
      m_idle(new QTimer(this))
{
    m_idle->setSingleShot(true);
    m_idle->setInterval(0);
    connect(m_idle, &QTimer::timeout, this, &MemoLayout::wrapInIdleTime);
}

ParagraphLines::Source MemoLayout::sourceOf(const QTextBlock &block) const
{
    return [this, block](int start, int count) { return laidOutText(block, start, count); };
}

void MemoLayout::wrapInIdleTime()
{
    QElapsedTimer timer;
    timer.start();
    bool more = false;
    bool resized = false;
    for (QTextBlock b = document()->firstBlock(); b.isValid(); b = b.next()) {
        if (!isLong(b))
            continue;
        LongParagraph *kept = longParagraphOf(b);
        if (!kept || !kept->lines || kept->lines->isComplete())
            continue;
        ParagraphLines &lines = const_cast<ParagraphLines &>(wrapped(b));
        while (!timer.hasExpired(IdleSliceMs) && lines.wrapSome(2000)) {
        }
        more = more || !lines.isComplete();
        // The estimate of the lines gives way to their count once known.
        const int count = b.isVisible() ? lines.lineCount() : 0;
        if (b.lineCount() != count) {
            b.setLineCount(count);
            resized = true;
        }
        if (timer.hasExpired(IdleSliceMs))
            break;
    }
    if (resized)
        emit documentSizeChanged(documentSize());
    if (more || timer.hasExpired(IdleSliceMs))
        m_idle->start();
}

bool MemoLayout::hasLongParagraph() const
{
    return m_shared->count > 0;
}

qreal MemoLayout::availableWidth() const
{
    // As Qt's layout works it out, from the width it was given.
    qreal width = m_width;
    if (width <= 0)
        width = qreal(INT_MAX);
    return width - 2 * document()->documentMargin();
}

qreal MemoLayout::lineHeight() const
{
    QTextLayout probe(QStringLiteral("X"), document()->defaultFont());
    probe.setTextOption(document()->defaultTextOption());
    probe.beginLayout();
    QTextLine line = probe.createLine();
    line.setLeadingIncluded(true);
    probe.endLayout();
    qreal height = line.height();
    if (line.leading() < 0)
        height += std::ceil(line.leading());
    return height;
}

void MemoLayout::forget(const QTextBlock &block) const
{
    if (longParagraphOf(block)) {
        const_cast<QTextBlock &>(block).setUserData(nullptr);
    }
}

// Wraps a long paragraph, or after a change inside it of which from,
// removed and added tell, finds again only the lines around the change.
const ParagraphLines &MemoLayout::wrapped(const QTextBlock &block, int from, int removed,
                                          int added) const
{
    QTextBlock &b = const_cast<QTextBlock &>(block);
    // Lines left in Qt's layout from when the paragraph was short would let
    // Qt's cursor place itself on them, working out the character
    // attributes of the whole paragraph.
    if (block.layout()->lineCount() > 0)
        b.clearLayout();
    LongParagraph *kept = longParagraphOf(block);
    if (!kept) {
        kept = new LongParagraph(m_shared);
        b.setUserData(kept);
    }
    const int preeditAt = preeditIn(block);
    const int length = block.length() - 1 + (preeditAt >= 0 ? int(m_preedit.size()) : 0);
    const QFont font = document()->defaultFont();
    const QTextOption option = document()->defaultTextOption();
    const qreal width = availableWidth();
    const bool same = kept->lines && kept->width == width && kept->font == font &&
                      kept->option.wrapMode() == option.wrapMode() &&
                      kept->option.flags() == option.flags() &&
                      kept->option.tabStopDistance() == option.tabStopDistance();
    const ParagraphLines::Source source = sourceOf(block);
    if (same && kept->length == length && from < 0) {
        kept->lines->setSource(source);
        return *kept->lines;
    }
    if (same && from >= 0 && kept->length - removed + added == length) {
        kept->lines->update(source, length, from, removed, added);
    } else {
        kept->lines = std::make_unique<ParagraphLines>(font, option, width);
        kept->lines->reset(source, length);
    }
    kept->length = length;
    kept->width = width;
    kept->font = font;
    kept->option = option;
    b.setLineCount(block.isVisible() ? kept->lines->lineCount() : 0);
    if (!kept->lines->isComplete() && !m_idle->isActive())
        m_idle->start();
    return *kept->lines;
}

const ParagraphLines *MemoLayout::linesOf(const QTextBlock &block) const
{
    if (!block.isValid() || !isLong(block))
        return nullptr;
    return &wrapped(block);
}

QRectF MemoLayout::blockBoundingRect(const QTextBlock &block) const
{
    if (!block.isValid() || !isLong(block))
        return QPlainTextDocumentLayout::blockBoundingRect(block);
    const int lines = wrapped(block).lineCount();
    if (!block.isVisible())
        return QRectF();
    // No width: Qt's field goes on to read the lines of a paragraph whose
    // box is valid, to scroll it into view, and this one has none; the
    // memo scrolls such a paragraph itself.
    const qreal margin = document()->documentMargin();
    QRectF box(0, 0, 0, lines * lineHeight());
    if (!block.next().isValid())
        box.adjust(0, 0, 0, margin);
    return box;
}

// Qt's own handling lays out every paragraph that the change touches; it is
// left to do so unless one of them is, or was, a long one.
void MemoLayout::documentChanged(int from, int removed, int added)
{
    QTextDocument *doc = document();
    const QTextBlock first = doc->findBlock(from);
    const QTextBlock last = doc->findBlock(std::max(0, from + removed + added - 1));
    bool involvesLong = false;
    for (QTextBlock b = first; b.isValid(); b = b.next()) {
        if (isLong(b) || longParagraphOf(b))
            involvesLong = true;
        if (b == last)
            break;
    }
    if (!involvesLong) {
        QPlainTextDocumentLayout::documentChanged(from, removed, added);
        return;
    }
    const int linesBefore = doc->lineCount();
    const bool joined =
        removed == 1 && added == 0 && isLong(first) && join(first, from - first.position());
    m_shared->goneLines.reset();
    if (joined || (removed == 0 && added == 1 && first.position() + first.length() - 1 == from &&
                   split(first))) {
        if (doc->lineCount() != linesBefore)
            emit documentSizeChanged(documentSize());
        emit update(QRectF(0., -doc->documentMargin(), 1000000000., 1000000000.));
        return;
    }
    const bool inOne = first == last && first.isValid() && first.position() <= from &&
                       from + added <= first.position() + first.length() - 1;
    for (QTextBlock b = first; b.isValid(); b = b.next()) {
        if (!isLong(b)) {
            forget(b);
            b.clearLayout();
            // Qt's layout lays a paragraph out when its place is asked for.
            QPlainTextDocumentLayout::blockBoundingRect(b);
        } else if (const int at = laidOutChange(b, from - b.position(), added);
                   inOne && at >= 0 && longParagraphOf(b)) {
            wrapped(b, at, removed, added);
        } else {
            forget(b);
            wrapped(b);
        }
        if (b == last)
            break;
    }
    if (doc->lineCount() != linesBefore)
        emit documentSizeChanged(documentSize());
    emit update(QRectF(0., -doc->documentMargin(), 1000000000., 1000000000.));
}

bool MemoLayout::rewrap()
{
    if (!hasLongParagraph())
        return false;
    bool any = false;
    const qreal width = availableWidth();
    for (QTextBlock b = document()->firstBlock(); b.isValid(); b = b.next()) {
        if (!isLong(b))
            continue;
        LongParagraph *kept = longParagraphOf(b);
        if (!kept || kept->width != width || b.lineCount() != kept->lines->lineCount()) {
            wrapped(b);
            // Qt's layout set the line count back to one.
            b.setLineCount(b.isVisible() ? longParagraphOf(b)->lines->lineCount() : 0);
            any = true;
        }
    }
    if (any)
        emit documentSizeChanged(documentSize());
    return any;
}
