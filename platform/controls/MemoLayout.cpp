#include "MemoLayout.h"

#include <QElapsedTimer>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>

struct MemoLayout::Shared
{
    int count = 0;
    std::unique_ptr<ParagraphLines> goneLines;
    int goneLength = 0;
    qreal goneWidth = 0;
    QFont goneFont;
};

namespace {

// What a long paragraph keeps with it: its table and what it was wrapped
// for, so that a change of width or font is noticed however it came.
struct LongParagraph : QTextBlockUserData
{
    // Qt deletes a paragraph's data with the paragraph, perhaps after the
    // layout is gone, and as two paragraphs are joined into one, before
    // the layout hears of it; what it shares with the layout outlives both.
    explicit LongParagraph(std::shared_ptr<MemoLayout::Shared> shared) : shared(std::move(shared))
    {
        ++this->shared->count;
    }
    ~LongParagraph() override
    {
        --shared->count;
        if (lines) {
            shared->goneLines = std::move(lines);
            shared->goneLength = length;
            shared->goneWidth = width;
            shared->goneFont = font;
        }
    }
    std::shared_ptr<MemoLayout::Shared> shared;
    std::unique_ptr<ParagraphLines> lines;
    int length = 0;
    qreal width = 0;
    QFont font;
    QTextOption option;
};

LongParagraph *longParagraphOf(const QTextBlock &block)
{
    return dynamic_cast<LongParagraph *>(block.userData());
}

} // namespace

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

int MemoLayout::preeditIn(const QTextBlock &block) const
{
    if (m_preedit.isEmpty() || m_preeditAt.isNull())
        return -1;
    const int at = m_preeditAt.position() - block.position();
    return at >= 0 && at < block.length() ? at : -1;
}

int MemoLayout::toLaidOut(const QTextBlock &block, int at) const
{
    const int preeditAt = preeditIn(block);
    return preeditAt >= 0 && at > preeditAt ? at + int(m_preedit.size()) : at;
}

int MemoLayout::fromLaidOut(const QTextBlock &block, int at) const
{
    const int preeditAt = preeditIn(block);
    if (preeditAt < 0 || at <= preeditAt)
        return at;
    return std::max(preeditAt, at - int(m_preedit.size()));
}

// Where a change of the text starts in the paragraph as laid out, with the
// unfinished word in it; -1 if the change reaches over the word.
int MemoLayout::laidOutChange(const QTextBlock &block, int at, int added) const
{
    const int preeditAt = preeditIn(block);
    if (preeditAt < 0 || at + added <= preeditAt)
        return at;
    if (at >= preeditAt)
        return at + int(m_preedit.size());
    return -1;
}

QString MemoLayout::laidOutText(const QTextBlock &block, int start, int count) const
{
    const QTextDocument *doc = document();
    const int length = block.length() - 1;
    const int preeditAt = preeditIn(block);
    const int size = preeditAt >= 0 ? int(m_preedit.size()) : 0;
    count = std::clamp(count, 0, std::max(0, length + size - start));
    // Much of the paragraph is read faster whole, a fragment at a time,
    // than a character at a time.
    constexpr int ReadWhole = 1 << 16;
    if (count > ReadWhole) {
        QString text = block.text();
        if (preeditAt >= 0)
            text.insert(preeditAt, m_preedit);
        text.remove(0, start);
        text.truncate(count);
        return text;
    }
    QString text(count, Qt::Uninitialized);
    QChar *out = text.data();
    const int at = block.position();
    for (int i = start; i < start + count; ++i) {
        if (preeditAt >= 0 && i >= preeditAt && i < preeditAt + size)
            *out++ = m_preedit[i - preeditAt];
        else
            *out++ =
                doc->characterAt(at + (preeditAt >= 0 && i >= preeditAt + size ? i - size : i));
    }
    return text;
}

// Qt lays an input method's unfinished word out inside its paragraph,
// which moves the line breaks after it; the word is wrapped in here the same way.
void MemoLayout::setPreedit(int position, const QString &text)
{
    QTextDocument *doc = document();
    const QTextBlock before =
        m_preedit.isEmpty() ? QTextBlock() : doc->findBlock(m_preeditAt.position());
    const int beforeAt = before.isValid() ? preeditIn(before) : -1;
    const int beforeSize = int(m_preedit.size());
    m_preedit = text;
    if (text.isEmpty()) {
        m_preeditAt = QTextCursor();
    } else {
        m_preeditAt = QTextCursor(doc);
        m_preeditAt.setPosition(position);
    }
    const QTextBlock after = text.isEmpty() ? QTextBlock() : doc->findBlock(position);
    const int afterAt = after.isValid() ? preeditIn(after) : -1;
    const int linesBefore = doc->lineCount();
    if (before.isValid() && before == after && beforeAt == afterAt) {
        preeditChanged(after, afterAt, beforeSize, int(text.size()));
    } else {
        if (before.isValid())
            preeditChanged(before, beforeAt, beforeSize, 0);
        if (after.isValid())
            preeditChanged(after, afterAt, 0, int(text.size()));
    }
    if (doc->lineCount() != linesBefore)
        emit documentSizeChanged(documentSize());
    emit update(QRectF(0., -doc->documentMargin(), 1000000000., 1000000000.));
}

void MemoLayout::preeditChanged(const QTextBlock &block, int at, int removed, int added)
{
    if (isLong(block)) {
        if (longParagraphOf(block))
            wrapped(block, at, removed, added);
        else
            wrapped(block);
        return;
    }
    QTextBlock b = block;
    const bool here = preeditIn(block) >= 0;
    b.layout()->setPreeditArea(here ? at : -1, here ? m_preedit : QString());
    b.clearLayout();
    QPlainTextDocumentLayout::blockBoundingRect(b);
}

// Enter in a long paragraph: each part keeps the old lines on its side of
// the split, and only the lines next to it are found again, instead of
// both parts being wrapped afresh.
bool MemoLayout::split(const QTextBlock &first) const
{
    const QTextBlock second = first.next();
    if (!second.isValid() || preeditIn(first) >= 0 || preeditIn(second) >= 0)
        return false;
    const int head = first.length() - 1;
    const int tail = second.length() - 1;
    LongParagraph *old = nullptr;
    for (LongParagraph *kept : {longParagraphOf(first), longParagraphOf(second)}) {
        if (kept && kept->lines && kept->length == head + tail)
            old = kept;
    }
    if (!old)
        return false;
    const auto carry = [&](const QTextBlock &part) {
        QTextBlock b = part;
        if (!isLong(part)) {
            forget(part);
            b.clearLayout();
            QPlainTextDocumentLayout::blockBoundingRect(b);
            return;
        }
        if (longParagraphOf(part) != old) {
            auto *copy = new LongParagraph(m_shared);
            copy->lines = std::make_unique<ParagraphLines>(*old->lines);
            copy->length = old->length;
            copy->width = old->width;
            copy->font = old->font;
            copy->option = old->option;
            b.setUserData(copy);
        }
    };
    // The part that does not hold the old table gets a copy first, before
    // the other changes it.
    const bool firstHolds = longParagraphOf(first) == old;
    carry(firstHolds ? second : first);
    carry(firstHolds ? first : second);
    if (isLong(first))
        wrapped(first, head, tail, 0);
    if (isLong(second))
        wrapped(second, 0, head, 0);
    return true;
}

// Two paragraphs joined into one, by a Backspace at the start of the second
// or the undoing of Enter: the paragraph keeps the lines of both parts, and
// only those next to the joint are found again.
bool MemoLayout::join(const QTextBlock &block, int joint) const
{
    Shared &shared = *m_shared;
    LongParagraph *kept = longParagraphOf(block);
    const int length = block.length() - 1;
    if (!kept || !kept->lines || !shared.goneLines || preeditIn(block) >= 0 ||
        kept->length + shared.goneLength != length || shared.goneWidth != kept->width ||
        shared.goneFont != kept->font)
        return false;
    const ParagraphLines::Source source = sourceOf(block);
    if (kept->length == joint) {
        kept->lines->join(*shared.goneLines, source);
    } else if (shared.goneLength == joint) {
        shared.goneLines->join(*kept->lines, source);
        kept->lines = std::move(shared.goneLines);
    } else {
        return false;
    }
    kept->length = length;
    QTextBlock b = block;
    if (b.layout()->lineCount() > 0)
        b.clearLayout();
    b.setLineCount(b.isVisible() ? kept->lines->lineCount() : 0);
    return true;
}
