/*
 * Answers questions about wrapped lines from whichever place holds them: the line table of a long
 * paragraph, or Qt's own layout for another. A query asks linesOf first; a null table sends it to
 * the paragraph's QTextLayout, after a call of blockBoundingRect, at which Qt lays out a plain
 * text paragraph that has no lines yet. A caller finds a line by its place, steps from it with
 * next and previous, and lays it out to draw or measure it. Line starts and ends are places as
 * laid out, while lineAt and endOfLine convert from and to places of the document.
 */
#include "MemoLines.h"

#include "MemoLayout.h"

#include <QTextDocument>

#include <algorithm>

// The count is cut to what the paragraph holds without its closing separator: of 10 characters, a
// start of 8 and a count of 5 read 2. The start must not lie past the end of the text, since clamp
// needs an upper bound of at least 0.
QString MemoLines::textOf(const QTextBlock &block, int start, int count)
{
    const QTextDocument *doc = block.document();
    const int at = block.position() + start;
    count = std::clamp(count, 0, block.length() - 1 - start);
    QString text(count, Qt::Uninitialized);
    for (int i = 0; i < count; ++i)
        text[i] = doc->characterAt(at + i);
    return text;
}

QString MemoLines::textBetween(const QTextDocument *document, int start, int end)
{
    QString text;
    text.reserve(std::max(0, end - start));
    for (QTextBlock block = document->findBlock(start); block.isValid() && block.position() <= end;
         block = block.next()) {
        // A paragraph that begins after start has the separator before it in the range. With "ab"
        // at 0 and "cd" at 3, the range 1 to 4 gives b, a separator and c; the range 1 to 3 gives
        // b and the separator.
        if (block.position() > start)
            text += QChar::ParagraphSeparator;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const int from = std::max(start, fragment.position());
            const int to = std::min(end, fragment.position() + fragment.length());
            if (from < to)
                text += QStringView(fragment.text()).mid(from - fragment.position(), to - from);
        }
    }
    return text;
}

QString MemoLines::plainTextBetween(const QTextDocument *document, int start, int end)
{
    QString text = textBetween(document, start, end);
    for (QChar &c : text) {
        if (c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = u'\n';
        else if (c == QChar::Nbsp)
            c = u' ';
    }
    return text;
}

QTextDocument *MemoLines::document() const
{
    return m_layout->document();
}

int MemoLines::lineCountOf(const QTextBlock &block) const
{
    if (const ParagraphLines *lines = m_layout->linesOf(block))
        return lines->lineCount();
    m_layout->blockBoundingRect(block);
    // A layout without lines still counts as one line, so that previous does not step to index -1;
    // lineStartOf and lineEndOf answer 0 for that line.
    return std::max(1, block.layout()->lineCount());
}

int MemoLines::lineStartOf(const Line &line) const
{
    if (const ParagraphLines *lines = m_layout->linesOf(line.block))
        return lines->lineStart(line.index);
    m_layout->blockBoundingRect(line.block);
    const QTextLayout *layout = line.block.layout();
    return layout->lineCount() ? layout->lineAt(line.index).textStart() : 0;
}

int MemoLines::lineEndOf(const Line &line) const
{
    if (const ParagraphLines *lines = m_layout->linesOf(line.block))
        return lines->lineEnd(line.index);
    m_layout->blockBoundingRect(line.block);
    const QTextLayout *layout = line.block.layout();
    if (!layout->lineCount())
        return 0;
    const QTextLine l = layout->lineAt(line.index);
    return l.textStart() + l.textLength();
}

MemoLines::Line MemoLines::lineAt(int position) const
{
    // The character count includes the last paragraph's separator, so the last place is one less:
    // 3 in a document that holds abc.
    const QTextBlock block =
        document()->findBlock(std::clamp(position, 0, document()->characterCount() - 1));
    return lineAtLaidOut(block, m_layout->toLaidOut(block, position - block.position()));
}

MemoLines::Line MemoLines::lineAtLaidOut(const QTextBlock &block, int at) const
{
    if (const ParagraphLines *lines = m_layout->linesOf(block))
        return {block, lines->lineAt(at)};
    m_layout->blockBoundingRect(block);
    const QTextLine line = block.layout()->lineForTextPosition(at);
    return {block, line.isValid() ? line.lineNumber() : 0};
}

// At the end of the document the line is left as it was, so a caller can still use it after false.
bool MemoLines::next(Line &line) const
{
    if (line.index + 1 < lineCountOf(line.block)) {
        ++line.index;
        return true;
    }
    const QTextBlock after = line.block.next();
    if (!after.isValid())
        return false;
    line = {after, 0};
    return true;
}

bool MemoLines::previous(Line &line) const
{
    if (line.index > 0) {
        --line.index;
        return true;
    }
    const QTextBlock before = line.block.previous();
    if (!before.isValid())
        return false;
    line = {before, lineCountOf(before) - 1};
    return true;
}

void MemoLines::layOut(const Line &line, LaidOut &laid) const
{
    if (const ParagraphLines *lines = m_layout->linesOf(line.block)) {
        const QTextBlock block = line.block;
        const MemoLayout *layout = m_layout;
        lines->layOutLine(
            laid.own,
            [&](int start, int count) { return layout->laidOutText(block, start, count); },
            line.index);
        laid.layout = &laid.own;
        laid.line = laid.own.lineAt(0);
        // Places in the line's own layout count from 0: place 5003 of the paragraph is 3 in a line
        // that starts at 5000.
        laid.base = lines->lineStart(line.index);
        return;
    }
    m_layout->blockBoundingRect(line.block);
    laid.layout = line.block.layout();
    laid.line = laid.layout->lineAt(line.index);
    laid.base = 0;
}

// A place of the document in its paragraph as laid out.
int MemoLines::laidOutPlace(int position) const
{
    const QTextBlock block = document()->findBlock(position);
    return m_layout->toLaidOut(block, position - block.position());
}

// Where Qt's layout puts the caret for an x on a line: right of a line
// that wraps, it goes before the space at which the line breaks, which a
// line laid out alone does not know to do.
int MemoLines::placeAtX(const Line &line, const LaidOut &laid, qreal x) const
{
    const int at = laid.line.xToCursor(x);
    const bool wraps = line.index + 1 < lineCountOf(line.block);
    // The place after a wrapped line's last character is also where the next line starts, so a
    // caret put there would show one line down. On a line of 10 characters from 200, an x past the
    // text gives 10; stepping back one character returns 209, not 210.
    if (laid.layout == &laid.own && wraps && at == laid.line.textLength() &&
        x >= laid.line.naturalTextWidth())
        return laid.base + laid.own.previousCursorPosition(at);
    return laid.base + at;
}

// Where End takes the caret: the end of the line, but before the space at
// which a wrapped line breaks, as in Qt.
int MemoLines::endOfLine(const Line &line) const
{
    int end = lineEndOf(line);
    // The last line of a paragraph keeps its end, as does a line broken inside a word. The
    // comparison with the start keeps an empty line from reading the character before it.
    if (line.index + 1 < lineCountOf(line.block) && end > lineStartOf(line) &&
        m_layout->laidOutText(line.block, end - 1, 1).front().isSpace())
        --end;
    return line.block.position() + m_layout->fromLaidOut(line.block, end);
}
