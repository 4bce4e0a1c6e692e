#pragma once

#include <QBasicTimer>
#include <QLineEdit>

#include <memory>

class EditLongMode;

// A single-line text field without a length limit. Entering it from the
// keyboard selects its whole text; a mouse click only places the caret.
//
// Qt's own field lays its whole text out again each time it is painted and
// after every change, which takes a fifth of a second for a million
// characters. From the moment its text grows past a few thousand
// characters until the program sets a short one, the field is therefore in
// long mode (EditLongMode), where it draws and edits the text itself with
// the same results as Qt's editing; otherwise it is Qt's field.
class TEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit TEdit(QWidget *parent = nullptr);
    ~TEdit() override;

    bool inLongMode() const { return m_longMode != nullptr; }
    // In long mode: replaces a stretch of the text as typing over a
    // selection would, undoably; where a character stands, in the field's
    // coordinates (empty while out of view); and which character is at a
    // point. For the accessible description of the field.
    void replaceRange(int start, int end, const QString &text);
    QRect characterRect(int offset) const;
    int characterAt(const QPoint &point) const;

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
    friend class EditLongMode;
    friend class TEditProbe;

    void textChangedOutside(const QString &text);
    // Starts long mode if keeping that many of its characters and adding
    // the incoming ones makes the text long; returns whether it did.
    bool takesOverFor(qsizetype kept, const QString &incoming);
    void enterLongMode(const QString &text);
    void leaveLongMode();
    // Assistive technology is told of the change of mode, which changes
    // what describes the field to it.
    void renewAccessibility();
    // Up and Down taken as Left and Right; gives whether the key was one.
    bool sidewaysKey(QKeyEvent *event);
    void pasteFromMenu();
    // Selects all, which ends the run of typing as it does in Qt's field
    // (see LineEditor::selectAll).
    void selectWholeText();
    // Whether a press is soon after a double click and near it.
    bool completesTripleClick(const QMouseEvent *event) const;

    std::unique_ptr<EditLongMode> m_longMode;
    // A press soon after a double click, near it, selects the whole text.
    QBasicTimer m_tripleClick;
    QPoint m_tripleClickAt;
    bool m_doubleClickedInLongMode = false;
    QPoint m_pressedAt;
};
