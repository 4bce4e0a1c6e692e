#pragma once

#include "MemoLines.h"

#include <QClipboard>
#include <QKeySequence>
#include <QPalette>
#include <QTextCursor>
#include <QVariant>

#include <algorithm>
#include <functional>
#include <utility>

class QDropEvent;
class QInputMethodEvent;
class QKeyEvent;
class QMenu;
class QMimeData;
class QMouseEvent;
class QPainter;
class TMemo;

// The memo in long mode: while its text holds a paragraph too long for Qt
// to lay out on every key, the memo keeps the caret, edits the text, draws
// the lines in view, maps the mouse to characters and answers the input
// method itself, with the same results as Qt's field. Qt's field is kept
// off the text meanwhile: after any change it would lay out the whole
// paragraph of its caret the first time it is asked where the caret is,
// which for fifty million characters takes seconds. What the mode keeps
// is here: the caret and the selection, which line is at the top of the
// view, the x the caret keeps going up and down, where a drag started and
// where the caret stands in an unfinished word. The text and its undo
// history stay in the memo's document.
class MemoLongMode : private MemoLines
{
public:
    // The caret and the other end of the selection, as places in the
    // document; set the way a text cursor is.
    class Caret
    {
    public:
        Caret() = default;
        Caret(int anchor, int position) : m_anchor(anchor), m_position(position) {}
        int anchor() const { return m_anchor; }
        int position() const { return m_position; }
        bool hasSelection() const { return m_anchor != m_position; }
        int selectionStart() const { return std::min(m_anchor, m_position); }
        int selectionEnd() const { return std::max(m_anchor, m_position); }
        void setPosition(int position, QTextCursor::MoveMode mode = QTextCursor::MoveAnchor)
        {
            m_position = position;
            if (mode == QTextCursor::MoveAnchor)
                m_anchor = position;
        }
        void clearSelection() { m_anchor = m_position; }
        bool operator==(const Caret &) const = default;

    private:
        int m_anchor = 0;
        int m_position = 0;
    };

    MemoLongMode(TMemo &memo, MemoLayout *layout);

    // The caret, taken over from Qt's field as the mode begins, and set by
    // anyone while it lasts; a text cursor over it, for those who ask for
    // one.
    const Caret &caret() const { return m_caret; }
    void setCaret(const Caret &caret);
    QTextCursor textCursor() const;
    // The x that Up and Down keep is not that of a caret set from outside,
    // and a change from outside ends a run of typing or erasing.
    void forgetGoal() { m_goalAt = -1; }
    void endRun()
    {
        m_run = {};
        m_insertedFrom = m_insertedTo = 0;
    }
    // Whether the mode is changing the text itself, which moves Qt's own
    // cursor in passing.
    bool isEditing() const { return m_editing; }

    void paint();

    // Every key the field takes; gives whether the key was one of them.
    bool keyPress(QKeyEvent *event);
    // Which clipboard a paste key pastes from.
    static QClipboard::Mode pastedFrom(const QKeyEvent *event);
    // Text from the clipboard, a drop or the primary selection, in place
    // of the selection, as one step of the undo history.
    void insert(const QMimeData *source);
    void drop(QDropEvent *event);
    // Makes the actions of Qt's own menu of the field do the mode's work.
    void takeOverMenu(QMenu *menu);

    // The mouse: presses, moves, releases and double clicks.
    void mousePress(QMouseEvent *event);
    void mouseMove(QMouseEvent *event);
    void mouseRelease(QMouseEvent *event);
    void mouseDoubleClick(QMouseEvent *event);

    void inputMethodEvent(QInputMethodEvent *event);
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const;

    // The wrapped line the caret is on, as its start in the document and
    // its length; where the caret is drawn, in the text area's coordinates;
    // which character is at a point of it; where a character stands, or an
    // empty rectangle while it is out of view.
    std::pair<int, int> caretLine() const;
    QRect caretRect() const;
    int positionAt(const QPoint &point) const;
    QRect characterRect(int offset) const;

private:
    QTextCursor cursorOver(const Caret &caret) const;
    // What of the memo the mode reads.
    QWidget *viewport() const;
    const QPalette &palette() const;
    bool isReadOnly() const;

    int visibleLines() const;
    // Scrolls as far as needed to show the caret's line; done before the
    // lines in view are drawn or asked about.
    void keepCaretInView() const;
    Line topLine() const;
    void drawLine(QPainter &painter, const Line &line, qreal y) const;
    int laidOutCaret() const;

    // What Qt's undo history takes back as one with the edit before it:
    // typing on where the last typing ended, and erasing a character next
    // to what the last erasing took, with no other change in between. Qt
    // merges erasing only where the characters were stored one after the
    // other, which is known while they are still there: whether what was
    // erased went on into the character before it and the one after it.
    // Text typed or pasted is stored apart from the text around it.
    struct Run
    {
        enum Kind
        {
            None,
            Typing,
            Erasing
        } kind = None;
        int from = 0;
        int to = 0;
        bool joinsBefore = false;
        bool joinsAfter = false;
    };
    // A change of the text over the selection, made by a text cursor as one
    // step of the undo history, or as part of the last one when it goes on
    // its run; the caret goes where the cursor ends.
    void edit(const std::function<void(QTextCursor &)> &change, Run run, bool typingGoesOn);
    void edit(const std::function<void(QTextCursor &)> &change);
    void changed(const Caret &before, const Caret &after);
    bool goesOn(const Run &run) const;
    bool storedTogether(int first, int second) const;
    void insertedOrErased(int from, int removed, int added);
    bool editsAsQtDoes(int added) const;
    void editAsQtDoes(const std::function<void(QTextCursor &)> &change);
    void erase(const Caret &range, bool single);
    void undoOrRedo(bool undo);
    // Draws the caret anew and tells assistive technology where it went.
    void caretChanged(const Caret &before);
    bool editKey(QKeyEvent *event);
    bool clipboardKey(QKeyEvent *event);
    bool undoKey(QKeyEvent *event);
    void copySelection(QClipboard::Mode mode) const;
    void selectAll();
    void typeText(const QString &text);
    int previousCharacter(int position) const;

    // A key's move of the cursor; gives the x the caret keeps while it
    // goes on up or down, or -1.
    using Move = qreal (MemoLongMode::*)(Caret &cursor, QTextCursor::MoveMode mode) const;
    // A key and its move, which selects with the key that says so.
    struct KeyMove
    {
        QKeySequence::StandardKey key;
        Move move;
        bool select;
    };
    static const KeyMove KeyMoves[];
    bool moveKey(QKeyEvent *event);
    bool deleteKey(QKeyEvent *event);
    qreal toNextCharacter(Caret &cursor, QTextCursor::MoveMode mode) const;
    qreal toPreviousCharacter(Caret &cursor, QTextCursor::MoveMode mode) const;
    qreal toNextWord(Caret &cursor, QTextCursor::MoveMode mode) const;
    qreal toPreviousWord(Caret &cursor, QTextCursor::MoveMode mode) const;
    qreal toStartOfLine(Caret &cursor, QTextCursor::MoveMode mode) const;
    qreal toEndOfLine(Caret &cursor, QTextCursor::MoveMode mode) const;
    qreal toStartOfBlock(Caret &cursor, QTextCursor::MoveMode mode) const;
    qreal toEndOfBlock(Caret &cursor, QTextCursor::MoveMode mode) const;
    qreal toStart(Caret &cursor, QTextCursor::MoveMode mode) const;
    qreal toEnd(Caret &cursor, QTextCursor::MoveMode mode) const;
    qreal toNextLine(Caret &cursor, QTextCursor::MoveMode mode) const;
    qreal toPreviousLine(Caret &cursor, QTextCursor::MoveMode mode) const;
    qreal toNextPage(Caret &cursor, QTextCursor::MoveMode mode) const;
    qreal toPreviousPage(Caret &cursor, QTextCursor::MoveMode mode) const;
    qreal byLine(Caret &cursor, QTextCursor::MoveMode mode, bool down) const;
    qreal byPage(Caret &cursor, QTextCursor::MoveMode mode, bool down) const;
    qreal goalAt(int position) const { return m_goalAt == position ? m_goalX : -1; }
    bool moveVertically(Caret &cursor, QTextCursor::MoveMode mode, bool down, qreal &x) const;
    void setCursorKeepingGoal(const Caret &cursor, qreal x);
    int nextPosition(int position, bool word) const;
    int previousPosition(int position, bool word) const;

    std::pair<int, int> wordAt(int position) const;

    TMemo &m_memo;
    Caret m_caret;
    bool m_editing = false;
    Run m_run;
    // The text the last typing or paste put in, as it stands now; empty
    // after any other change.
    int m_insertedFrom = 0;
    int m_insertedTo = 0;
    // Where the first line in view starts in the document.
    mutable int m_topAt = 0;
    // The x the caret keeps while it goes up and down, and where it was.
    qreal m_goalX = -1;
    int m_goalAt = -1;
    int m_anchor = 0;
    // Where the caret stands in an input method's unfinished word, which
    // the document's layout keeps (MemoLayout::preedit).
    int m_preeditCursor = 0;
};
