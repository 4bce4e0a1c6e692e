#pragma once

#include <QPlainTextEdit>
#include <QTextBlock>

class MemoLayout;
class QTextLayout;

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
// table instead (see MemoLayout), and the field draws its lines in view
// itself, moves the caret by characters, words and lines, and maps the
// mouse to characters, with the same results as Qt's field. The text stays
// in Qt's document, so that typing, undo and the clipboard are Qt's.
class TMemo : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit TMemo(QWidget *parent = nullptr);

    // The height of one line of text, as the field lays it out.
    int lineHeight() const;

    // Whether the field draws and moves through its text itself: while the
    // text holds a paragraph longer than a few thousand characters.
    bool editsItself() const;
    // While it does: the wrapped line the caret is on, as its start in the
    // document and its length; where the caret is drawn, in the text
    // area's coordinates; and which character is at a point of it.
    std::pair<int, int> caretLine() const;
    QRect caretRect() const;
    int characterAt(const QPoint &point) const;
    // Where a character stands in the text area, or an empty rectangle
    // while it is out of view.
    QRect characterRect(int offset) const;

    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

protected:
    bool viewportEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void insertFromMimeData(const QMimeData *source) override;

private:
    // One wrapped line: its paragraph and its number in it.
    struct Line
    {
        QTextBlock block;
        int index = 0;
    };
    // A line laid out: a layout of its own for a long paragraph, the
    // paragraph's for another; base is the place in the paragraph of the
    // layout's first character.
    struct LaidOut;

    void fitTextAreaToLines();
    // Assistive technology is told of the change of mode, which changes
    // what describes the field to it.
    void renewAccessibility();
    void rewrapIfNeeded();

    int lineCountOf(const QTextBlock &block) const;
    int lineStartOf(const Line &line) const;
    int lineEndOf(const Line &line) const;
    Line lineAt(int position) const;
    bool next(Line &line) const;
    bool previous(Line &line) const;
    void layOut(const Line &line, LaidOut &laid) const;
    int visibleLines() const;
    // Scrolls as far as needed to show the caret's line; done before the
    // lines in view are drawn or asked about.
    void keepCaretInView() const;
    Line topLine() const;
    int positionAt(const QPoint &point) const;

    int nextPosition(int position, bool word) const;
    int previousPosition(int position, bool word) const;
    int endOfLine(const Line &line) const;
    bool moveVertically(QTextCursor &cursor, QTextCursor::MoveMode mode, bool down, qreal &x) const;
    bool moveKey(QKeyEvent *event);
    bool deleteKey(QKeyEvent *event);
    void movePage(bool down, QTextCursor::MoveMode mode);
    void setCursorKeepingGoal(const QTextCursor &cursor, qreal x);
    void drawLine(QPainter &painter, const Line &line, qreal y) const;
    int laidOutPlace(int position) const;
    std::pair<int, int> wordAt(int position) const;
    int placeAtX(const Line &line, const LaidOut &laid, qreal x) const;
    int laidOutCaret() const;
    Line lineAtLaidOut(const QTextBlock &block, int at) const;

    MemoLayout *m_layout;
    // Where the first line in view starts in the document.
    mutable int m_topAt = 0;
    // The x the caret keeps while it goes up and down, and where it was.
    qreal m_goalX = -1;
    int m_goalAt = -1;
    int m_anchor = 0;
    // An input method's unfinished word, and where in it the caret stands.
    QString m_preedit;
    bool m_describedAsLong = false;
    int m_preeditLength = 0;
    int m_preeditCursor = 0;
};
