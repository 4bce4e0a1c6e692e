#pragma once

#include <QTextBlock>
#include <QTextLayout>

class MemoLayout;
class QTextDocument;

// The wrapped lines of the memo's document, one after the other, whether
// Qt's layout wraps their paragraph or a line table does: how many a
// paragraph has, where each starts and ends, and a line laid out to be
// drawn or measured. Places in a paragraph "as laid out" count an input
// method's unfinished word as text, as the layout does (see MemoLayout).
class MemoLines
{
public:
    // One wrapped line: its paragraph and its number in it.
    struct Line
    {
        QTextBlock block;
        int index = 0;
    };
    // A line laid out: a layout of its own for a long paragraph, the
    // paragraph's for another; base is the place in the paragraph of the
    // layout's first character.
    struct LaidOut
    {
        QTextLayout own;
        const QTextLayout *layout = nullptr;
        QTextLine line;
        int base = 0;
    };

    explicit MemoLines(MemoLayout *layout) : m_layout(layout) {}

    QTextDocument *document() const;

    int lineCountOf(const QTextBlock &block) const;
    int lineStartOf(const Line &line) const;
    int lineEndOf(const Line &line) const;
    Line lineAt(int position) const;
    Line lineAtLaidOut(const QTextBlock &block, int at) const;
    bool next(Line &line) const;
    bool previous(Line &line) const;
    void layOut(const Line &line, LaidOut &laid) const;
    int laidOutPlace(int position) const;
    int placeAtX(const Line &line, const LaidOut &laid, qreal x) const;
    int endOfLine(const Line &line) const;

    // The characters [start, start + count) of a paragraph, read from the
    // document without copying the rest of the paragraph.
    static QString textOf(const QTextBlock &block, int start, int count);
    // The text between two places of the document as a text cursor selects
    // it, with a paragraph separator between paragraphs; and as plain text
    // has it, as
    // Qt's field copies it: paragraph and line ends as line feeds and a
    // no-break space as a space. Read a stretch of the document at a time,
    // which for a selection of millions of characters is what keeps copying
    // it quick.
    static QString textBetween(const QTextDocument *document, int start, int end);
    static QString plainTextBetween(const QTextDocument *document, int start, int end);

protected:
    MemoLayout *m_layout;
};
