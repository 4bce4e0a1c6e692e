#pragma once

#include "MemoLayout.h"
#include "ParagraphLines.h"

#include <QFont>
#include <QTextBlock>
#include <QTextOption>

#include <memory>

// What the memo's layout keeps with a long paragraph, in the paragraph's
// own data so that Qt carries it along as paragraphs move, split and join;
// the parts of the layout that split, join and edit such paragraphs all
// read it.

struct MemoLayout::Shared
{
    int count = 0;
    std::unique_ptr<ParagraphLines> goneLines;
    int goneLength = 0;
    qreal goneWidth = 0;
    QFont goneFont;
};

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

inline LongParagraph *longParagraphOf(const QTextBlock &block)
{
    return dynamic_cast<LongParagraph *>(block.userData());
}
