#pragma once

#include <QPlainTextEdit>

#include <functional>
#include <memory>
#include <utility>

class MemoLayout;
class MemoLongMode;

// A multi-line text field: words wrap at the right edge, Enter starts a new
// line, Tab leaves the field, and there are no scroll bars; the text scrolls
// with the caret.
//
// The field shows whole lines only: its text area is cut to as many lines as
// fit inside the border, and what is left over goes above and below them,
// so a field one line high shows the caret's line and nothing of the others.
//
// Qt's field lays a paragraph out whole after every change to it, which
// takes a fifth of a second for a paragraph of a million characters. Once
// the text holds a paragraph that long, its word wrap is kept in a line
// table instead (see MemoLayout), and the field is in long mode (see
// MemoLongMode): it keeps the caret, edits, draws its lines in view and
// maps the mouse to characters itself, with the same results as Qt's
// field, which meanwhile is told nothing. The text and its undo history
// stay in Qt's document.
class TMemo : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit TMemo(QWidget *parent = nullptr);
    ~TMemo() override;

    // The height of one line of text, as the field lays it out.
    int lineHeight() const;

    // Whether the field is in long mode, editing, drawing and moving through
    // its text itself: while the text holds a paragraph longer than a few
    // thousand characters.
    bool inLongMode() const;
    // In long mode, for assistive technology: where a character stands in
    // the text area, or an empty rectangle while it is out of view, and
    // which character is at a point of it.
    QRect characterRect(int offset) const;
    int characterAt(const QPoint &point) const;

    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

    // The caret and the selection, wherever they are kept: in long mode
    // Qt's field has a cursor of its own that is not kept up to date.
    QTextCursor textCursor() const;
    void setTextCursor(const QTextCursor &cursor) { doSetTextCursor(cursor); }
    // Leaves the caret at the start, as Qt's field does.
    void setPlainText(const QString &text);
    // The caret and the other end of the selection, read and set without a
    // text cursor, which in long mode would lay out the caret's paragraph.
    std::pair<int, int> anchorAndCaret() const;
    void select(int anchor, int caret);

protected:
    // The text area cut to whole lines, with a pixel row below them.
    bool viewportEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    // How many lines fit, and where long paragraphs wrap.
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    // Taken over by long mode while the memo is in it.
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    // Nothing is pasted from an empty clipboard.
    void insertFromMimeData(const QMimeData *source) override;
    void doSetTextCursor(const QTextCursor &cursor) override;
    // Qt's field is told of the focus only while it keeps the caret.
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    // Qt's field blinks its own caret by a timer, which would ask it where
    // its caret is.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Tests look at the long mode's caret through this.
    friend class TMemoProbe;
    friend class MemoLongMode;

    // Hands the caret to long mode as it begins and back to Qt's field as
    // it ends, after any change of the text (TMemoCaret.cpp); the caret is
    // where a change the memo made itself left it.
    void followDocument(QTextDocument *doc);
    void followMode(const QTextCursor *caret = nullptr);
    void takeCaret(const QTextCursor *caret = nullptr);
    void moveCaretWithChange(int from, int removed, int added);
    void tellControlOfFocus();
    // A change of the text made here while Qt's field keeps the caret, which
    // may give the text a long paragraph: undoing and doing again. (A long
    // paste goes in by long mode from the start.)
    void changeText(const std::function<void(QTextCursor &)> &change);

    // The text area holds whole lines and a pixel row below them that is
    // never drawn on (TMemoTextArea.cpp).
    void fitTextAreaToLines();
    void clearPixelRowOnScroll();
    // Assistive technology is told of the change of mode, which changes
    // what describes the field to it.
    void renewAccessibility();
    void rewrapIfNeeded();

    MemoLayout *m_layout;
    std::unique_ptr<MemoLongMode> m_long;
    bool m_describedInLongMode = false;
    // Whether long mode keeps the caret, whether Qt's field was last told
    // that the memo has the focus, and whether the memo is changing the
    // text for Qt's field itself.
    bool m_longKeepsCaret = false;
    bool m_controlFocused = false;
    bool m_changing = false;
    QObject *m_control = nullptr;
};
