/*
 * Adapts a TEdit to the field interface that LongFieldAccessible describes. Text, caret and
 * selection go straight to QLineEdit's methods, while replacing a stretch and finding characters
 * by place go through TEdit's long mode calls, which do nothing or give empty answers outside that
 * mode.
 */
#include "TEditAccessible.h"

#include "LongFieldAccessible.h"
#include "TEdit.h"

namespace {

class EditField final : public LongFieldAccessible::Field
{
public:
    explicit EditField(TEdit *edit) : m_edit(edit) {}

    bool isMultiLine() const override { return false; }
    bool isReadOnly() const override { return m_edit->isReadOnly(); }
    QString wholeText() const override { return m_edit->text(); }
    void setWholeText(const QString &text) override { m_edit->setText(text); }
    int length() const override { return int(m_edit->text().size()); }
    QString textBetween(int start, int end) const override
    {
        return m_edit->text().mid(start, end - start);
    }
    // Qt's field tells -1 for both ends while nothing is selected.
    std::pair<int, int> selection() const override
    {
        return {m_edit->selectionStart(), m_edit->selectionEnd()};
    }
    // QLineEdit takes a start and a length: 3 to 8 becomes start 3, length 5, with the caret left
    // at 8.
    void select(int start, int end) override { m_edit->setSelection(start, end - start); }
    void deselect() override { m_edit->deselect(); }
    int caret() const override { return m_edit->cursorPosition(); }
    void moveCaret(int position) override { m_edit->setCursorPosition(position); }
    void replace(int start, int end, const QString &text) override
    {
        m_edit->replaceRange(start, end, text);
    }
    QWidget *textArea() const override { return m_edit; }
    QRect characterRect(int offset) const override { return m_edit->characterRect(offset); }
    int characterAt(const QPoint &point) const override { return m_edit->characterAt(point); }

private:
    // Not owned; it must outlive this object.
    TEdit *m_edit;
};

} // namespace

QAccessibleInterface *TEditAccessible::create(const QString &className, QObject *object)
{
    // The template arguments pair the widget type with the adapter made for it.
    return LongFieldAccessible::describe<TEdit, EditField>(className, object);
}
