/*
 * Lets assistive technology read and edit a memo by presenting it as a LongFieldAccessible field.
 * Each request goes straight to the memo or its document and no text or caret is kept here, so
 * answers hold whichever side keeps the caret. Offsets count characters from the start of the
 * document.
 */
#include "TMemoAccessible.h"

#include "LongFieldAccessible.h"
#include "MemoLines.h"
#include "TMemo.h"

#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace {

class MemoField final : public LongFieldAccessible::Field
{
public:
    explicit MemoField(TMemo *memo) : m_memo(memo) {}

    bool isMultiLine() const override { return true; }
    bool isReadOnly() const override { return m_memo->isReadOnly(); }
    QString wholeText() const override { return m_memo->toPlainText(); }
    void setWholeText(const QString &text) override { m_memo->setPlainText(text); }
    // The document counts its closing paragraph end too: an empty text counts 1 and has length 0.
    int length() const override { return m_memo->document()->characterCount() - 1; }

    // One character replaces one, so offsets into the result still match the document's.
    QString textBetween(int start, int end) const override
    {
        // Paragraph ends as the plain text has them.
        return MemoLines::textBetween(m_memo->document(), start, end)
            .replace(QChar::ParagraphSeparator, u'\n');
    }

    std::pair<int, int> selection() const override
    {
        const auto [anchor, caret] = m_memo->anchorAndCaret();
        // A selection made backwards, anchor 9 and caret 4, is told as 4 to 9.
        return {std::min(anchor, caret), std::max(anchor, caret)};
    }

    void select(int start, int end) override { m_memo->select(clamped(start), clamped(end)); }

    void deselect() override
    {
        const int caret = this->caret();
        m_memo->select(caret, caret);
    }

    int caret() const override { return m_memo->anchorAndCaret().second; }

    void moveCaret(int position) override { m_memo->select(clamped(position), clamped(position)); }

    // Typed into the document, so that Qt's undo takes it back.
    void replace(int start, int end, const QString &text) override
    {
        cursorOver(clamped(start), clamped(end)).insertText(text);
    }

    QWidget *textArea() const override { return m_memo->viewport(); }
    QRect characterRect(int offset) const override { return m_memo->characterRect(offset); }

    int characterAt(const QPoint &point) const override
    {
        if (!m_memo->viewport()->rect().contains(point))
            return -1;
        return m_memo->characterAt(point);
    }

private:
    // In a text of 10 characters, -1 becomes 0 and 25 becomes 10, the place after the last one.
    // QTextCursor ignores a position out of range and would stay where it was.
    int clamped(int offset) const { return std::clamp(offset, 0, length()); }

    QTextCursor cursorOver(int start, int end) const
    {
        QTextCursor cursor(m_memo->document());
        // Sets both ends; the next call moves only the caret's end.
        cursor.setPosition(start);
        cursor.setPosition(end, QTextCursor::KeepAnchor);
        return cursor;
    }

    TMemo *m_memo;
};

} // namespace

QAccessibleInterface *TMemoAccessible::create(const QString &className, QObject *object)
{
    return LongFieldAccessible::describe<TMemo, MemoField>(className, object);
}
