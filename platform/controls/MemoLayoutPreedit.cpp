// An input method's unfinished word in a long paragraph: Qt lays the word
// out inside its paragraph, so the line table wraps it in too, and places
// in the text as laid out are told apart from places in the document.
#include "MemoLayout.h"
#include "MemoLongParagraph.h"

#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>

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
