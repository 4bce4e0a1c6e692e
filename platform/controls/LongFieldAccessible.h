#pragma once

#include <QAccessibleWidget>

#include <memory>
#include <utility>

// What assistive technology sees of a text field in long mode. Qt's own
// descriptions of the fields do not serve then: the line field is set to
// show none of its text to Qt, so Qt would call it a password field and
// hide its text, and the multi-line field finds the places of characters
// on a paragraph's layout, which a long paragraph does not have. This one
// tells the text, the caret and the selection as Qt's do for any other
// text, asks the field where characters stand, and edits through the
// field, so that its changes can be undone like typed ones.
class LongFieldAccessible : public QAccessibleWidget,
                            public QAccessibleTextInterface,
                            public QAccessibleEditableTextInterface
{
public:
    // What differs between the fields: how each keeps its text, caret and
    // selection, and where it draws its characters. Offsets count the
    // characters of the text as the field's plain text has them.
    class Field
    {
    public:
        virtual ~Field() = default;

        virtual bool isMultiLine() const = 0;
        virtual bool isReadOnly() const = 0;
        virtual QString wholeText() const = 0;
        virtual void setWholeText(const QString &text) = 0;
        virtual int length() const = 0;
        // A stretch of the text, with 0 <= start < end <= length().
        virtual QString textBetween(int start, int end) const = 0;
        // The selection's start and end; without a selection, a start that
        // is not before the end.
        virtual std::pair<int, int> selection() const = 0;
        virtual void select(int start, int end) = 0;
        virtual void deselect() = 0;
        virtual int caret() const = 0;
        virtual void moveCaret(int position) = 0;
        // Replaces a stretch as typing over a selection would, undoably.
        virtual void replace(int start, int end, const QString &text) = 0;
        // The widget the field draws its characters on; where a character
        // stands on it (empty while out of view), and which one is at a
        // point of it (-1 for none).
        virtual QWidget *textArea() const = 0;
        virtual QRect characterRect(int offset) const = 0;
        virtual int characterAt(const QPoint &point) const = 0;
    };

    LongFieldAccessible(QWidget *widget, std::unique_ptr<Field> field);
    ~LongFieldAccessible() override;

    // A factory for the fields of one class, installed once: answers for
    // those in long mode, through an adapter of the Field kind, and leaves
    // the rest to Qt.
    template <class Widget, class Adapter>
    static QAccessibleInterface *describe(const QString &className, QObject *object)
    {
        auto *widget = qobject_cast<Widget *>(object);
        if (className != QLatin1StringView(Widget::staticMetaObject.className()) || !widget ||
            !widget->inLongMode())
            return nullptr;
        return new LongFieldAccessible(widget, std::make_unique<Adapter>(widget));
    }

    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text t, const QString &text) override;
    QAccessible::State state() const override;
    void *interface_cast(QAccessible::InterfaceType t) override;

    void selection(int selectionIndex, int *startOffset, int *endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(int startOffset, int endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint &point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int *startOffset, int *endOffset) const override;

    void deleteText(int startOffset, int endOffset) override;
    void insertText(int offset, const QString &text) override;
    void replaceText(int startOffset, int endOffset, const QString &text) override;

private:
    std::unique_ptr<Field> m_field;
};
