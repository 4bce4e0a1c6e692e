#pragma once

#include "LongText.h"
#include "ParagraphLines.h"

#include <QPlainTextDocumentLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>

#include <memory>

// The plain text layout of the memo's document, but for paragraphs too long
// to lay out on every change: their word wrap is kept in a line table that
// a change updates around itself, and they are never laid out whole. Qt's
// field reads such a paragraph's place and line count from here; what it
// would read of its lines it cannot have, and the memo draws and edits
// such a paragraph itself.
class MemoLayout : public QPlainTextDocumentLayout
{
    Q_OBJECT

public:
    // What the paragraphs' data shares with the layout: how many keep a line
    // table, and the table of the last one Qt deleted, which a paragraph
    // joined with it takes over.
    struct Shared;

    // Paragraphs longer than this are wrapped by a line table.
    static constexpr int LongestParagraphLaidOut = platform::longtext::LongestQtLaysOut;

    explicit MemoLayout(QTextDocument *document);

    static bool isLong(const QTextBlock &block)
    {
        return block.length() - 1 > LongestParagraphLaidOut;
    }
    bool hasLongParagraph() const;
    // The line table of a long paragraph, up to date; null for another.
    const ParagraphLines *linesOf(const QTextBlock &block) const;
    // The height of each line, as Qt lays them out in this document.
    qreal lineHeight() const;
    // Wraps the long paragraphs again after a change of width, which Qt's
    // layout makes without telling; gives whether any was wrapped.
    bool rewrap();
    // The width Qt's field gives its layout, which the layout keeps to itself.
    void setWrapWidth(qreal width) { m_width = width; }

    QRectF blockBoundingRect(const QTextBlock &block) const override;

    // An input method's unfinished word at a place of the document, or none
    // for an empty text. The lines of its paragraph count it as text, as
    // Qt's layout does: places in the paragraph as laid out, and its text,
    // differ from the document's by the word after where it stands.
    void setPreedit(int position, const QString &text);
    const QString &preedit() const { return m_preedit; }
    int preeditIn(const QTextBlock &block) const;
    int toLaidOut(const QTextBlock &block, int at) const;
    int fromLaidOut(const QTextBlock &block, int at) const;
    QString laidOutText(const QTextBlock &block, int start, int count) const;

protected:
    void documentChanged(int from, int removed, int added) override;

private:
    const ParagraphLines &wrapped(const QTextBlock &block, int from = -1, int removed = 0,
                                  int added = 0) const;
    void forget(const QTextBlock &block) const;
    // What a paragraph's table reads its text from: the document itself,
    // which is not copied for it.
    ParagraphLines::Source sourceOf(const QTextBlock &block) const;
    // Wraps on the tables not yet complete, a few milliseconds at a time.
    void wrapInIdleTime();
    qreal availableWidth() const;
    int laidOutChange(const QTextBlock &block, int at, int added) const;
    void preeditChanged(const QTextBlock &block, int at, int removed, int added);
    bool split(const QTextBlock &first) const;
    bool join(const QTextBlock &block, int joint) const;

    std::shared_ptr<Shared> m_shared;
    qreal m_width = 0;
    QString m_preedit;
    QTextCursor m_preeditAt;
    QTimer *m_idle;
};
