#pragma once

#include "LineEditor.h"

#include <QBasicTimer>
#include <QClipboard>
#include <QLineEdit>

class QTextLayout;

// A single-line text field without a length limit. Entering it from the
// keyboard selects its whole text; a mouse click only places the caret.
//
// Qt's own field lays its whole text out again each time it is painted and
// after every change, which takes a fifth of a second for a million
// characters. A long text is therefore drawn here, only the part in view,
// mouse positions are mapped to characters the same way, and keys and input
// methods edit it through a LineEditor, with the same results as Qt's
// editing. The text itself stays in Qt's field, which is told to show
// nothing of it (its "no echo" mode) so that it never lays it out.
class TEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit TEdit(QWidget *parent = nullptr);

    // The first character laid out while the text is drawn by the field
    // itself; it may be partly scrolled out of view.
    int firstVisibleCharacter() const { return m_firstVisible; }
    // How many pixels of that character and the ones after it are out of
    // view to the left; and the two set, for a field that is to show its
    // text as another one does.
    int scrolledPixels() const { return m_scroll; }
    void showFrom(int first, int scrolled);

    // Whether the field edits and draws its text itself; true from the
    // moment its text grows past a few thousand characters until the
    // program sets a short one.
    bool editsItself() const { return m_long; }
    // While it does: replaces a stretch of the text as typing over a
    // selection would, undoably; where a character stands, in the field's
    // coordinates (empty while out of view); and which character is at a point.
    void replaceRange(int start, int end, const QString &text);
    QRect characterRect(int offset) const;
    int characterAt(const QPoint &point) const { return positionAt(point); }

    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void timerEvent(QTimerEvent *event) override;

private:
    bool drawsItself() const { return m_long; }
    void textChangedOutside(const QString &text);
    // Starts editing the text itself if keeping that many of its characters
    // and adding the incoming ones makes it long; returns whether it did.
    bool takesOverFor(qsizetype kept, const QString &incoming);
    void enterLongMode(const QString &text);
    void leaveLongMode();
    // Assistive technology is told of the change of mode, which changes
    // what describes the field to it.
    void renewAccessibility();
    void carryOver(const QString &before, int anchor, int cursor);
    // Takes over the caret and selection that mouse handling or the program
    // set on the field since the last key.
    void takeSelection();
    // Shows the editor's text, caret and selection in the field.
    void apply(bool edited);
    bool moveKey(QKeyEvent *event);
    bool editKey(QKeyEvent *event);
    void copySelection(QClipboard::Mode mode) const;
    QRect textArea() const;
    QPointF textOrigin(const QRect &area) const;
    void keepCursorInView(const QRect &area);
    void scrollTowardsCursor(const QRect &area);
    void layOutFrom(QTextLayout &layout, int first, int count) const;
    // Lays out the characters from the first one in view to past the right edge.
    void layOutVisible(QTextLayout &layout, const QRect &area) const;
    int positionAt(const QPoint &point) const;

    // The first character laid out, and how many pixels of it and of the
    // ones after it are scrolled out of view to the left.
    int m_firstVisible = 0;
    int m_scroll = 0;
    // A press soon after a double click, near it, selects the whole text.
    QBasicTimer m_tripleClick;
    QPoint m_tripleClickAt;
    bool m_doubleClickedItself = false;
    QPoint m_pressedAt;

    bool m_long = false;
    bool m_applying = false;
    LineEditor m_editor;
    Qt::InputMethodHints m_hints;
};
