#pragma once

#include "LineEditor.h"

#include <QClipboard>
#include <QKeySequence>
#include <QPoint>
#include <QVariant>

class QInputMethodEvent;
class QKeyEvent;
class QLineEdit;
class QMenu;
class QMouseEvent;
class QPainter;
class QTextLayout;
class TEdit;

// The single-line field in long mode: while its text is too long for Qt to
// lay out on every key, the field draws the characters in view itself, maps
// the mouse to characters the same way, and edits the text through a
// LineEditor, with the same results as Qt's field. What it keeps for that
// is here: the editor, which character is the first laid out and how far
// the view is scrolled from it. The text itself stays in Qt's field, which
// is told to show nothing of it (its "no echo" mode) so that it never lays
// it out, and is kept in step with the editor after every change.
class EditLongMode
{
public:
    EditLongMode(TEdit &edit, const QString &text);

    // The end of the field's selection the caret is not at; the caret
    // itself when nothing is selected.
    static int anchorOf(const QLineEdit &edit);
    // Puts what the editor has selected, if anything, on the clipboard or
    // offers it as the primary selection.
    static void copySelection(const LineEditor &editor, QClipboard::Mode mode);

    // Hides the text from Qt's layout, and shows it to Qt again.
    void begin();
    void end();

    // The program set another long text.
    void reset(const QString &text) { m_editor.reset(text); }
    // Whether the field's text, caret or selection are being set from the
    // editor, so that their signals are no change from outside.
    bool isApplying() const { return m_applying; }
    // The mouse or the program moved the caret, or selected a word or the
    // whole text: as in Qt's field, that ends the run of typing, even if the
    // caret is back where it was by the next key.
    void endRun();

    void paint();
    void mousePress(const QPoint &point, Qt::KeyboardModifiers modifiers);
    void mouseMove(const QMouseEvent *event, const QPoint &pressedAt);
    void mouseRelease(const QMouseEvent *event, bool pastes);
    void mouseDoubleClick(const QPoint &point);
    // Gives whether the key was taken.
    bool keyPress(QKeyEvent *event);
    void inputMethodEvent(QInputMethodEvent *event);
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const;
    // Makes the actions of Qt's menu of the field do the editor's work.
    void takeOverMenu(QMenu *menu);

    // A key that made a short text long, a paste most likely, stays
    // undoable: the editor starts from the text, selection and caret
    // before it and makes the same change.
    void carryOver(const QString &before, int anchor, int cursor);
    // Pastes over the selection, as a paste that makes a short text long.
    void paste(const QString &text);
    // Replaces a stretch of the text as typing over a selection would,
    // undoably.
    void replaceRange(int start, int end, const QString &text);

    // Where a character stands, in the field's coordinates (empty while
    // out of view), and which character is at a point.
    QRect characterRect(int offset) const;
    int positionAt(const QPoint &point) const;

    // The first character laid out, which may be partly scrolled out of
    // view, and how many pixels of it and of the ones after it are out of
    // view to the left; and the two set, for a field that is to show its
    // text as another one does.
    int firstVisible() const { return m_firstVisible; }
    int scrolled() const { return m_scroll; }
    void showFrom(int first, int scrolled);

private:
    // Edits with the caret and selection the field has, which mouse
    // handling or the program may have set since the last change, and
    // shows the result in the field.
    template <class Change> void change(Change &&change, bool edited = true)
    {
        takeSelection();
        change(m_editor);
        apply(edited);
    }
    void takeSelection();
    void apply(bool edited);
    bool writable() const;

    bool editKey(QKeyEvent *event);
    void announceReturn();

    QRect textArea() const;
    QPointF textOrigin(const QRect &area) const;
    void keepCursorInView(const QRect &area);
    void scrollTowardsCursor(const QRect &area);
    bool fitsInField(const QRect &area) const;
    bool moveEndToTheRightEdge(const QRect &area, int used);
    void skipScrolledCharacters(const QTextLayout &layout, const QRect &area);
    void layOutFrom(QTextLayout &layout, int first, int count) const;
    // Lays out the characters from the first one in view to past the right edge.
    void layOutVisible(QTextLayout &layout, const QRect &area) const;
    void drawText(QPainter &painter, const QRect &area) const;

    TEdit &m_edit;
    LineEditor m_editor;
    int m_firstVisible = 0;
    int m_scroll = 0;
    bool m_applying = false;
    // What the program asked of input methods, which the "no echo" mode
    // changes as for a password.
    Qt::InputMethodHints m_hints;
};
