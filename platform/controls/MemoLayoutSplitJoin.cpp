// Enter in a long paragraph and the joining of two: the line tables of the
// parts are carried over and found again only next to where the text was
// split or joined, where wrapping the parts afresh would take as long as
// wrapping the whole paragraph.
#include "MemoLayout.h"
#include "MemoLongParagraph.h"

#include <QTextLayout>

#include <memory>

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
