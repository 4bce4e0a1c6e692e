#pragma once

#include "SunkenBorder.h"

#include <QPlainTextEdit>

// A multi-line text field: words wrap at the right edge, Enter starts a new
// line, Tab leaves the field, and there are no scroll bars; the text scrolls
// with the caret.
//
// The field shows whole lines only: its text area is cut to as many lines as
// fit inside the border, and what is left over goes above and below them,
// so a field one line high shows the caret's line and nothing of the others.
class TMemo : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit TMemo(QWidget *parent = nullptr);

    // The width of each of the two lines of the sunken border.
    void setBorderLine(int pixels);
    // The height of one line of text, as the field lays it out.
    int lineHeight() const;

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void fitTextAreaToLines();
    void keepLongLayouts(int from, int removed, int added);

    SunkenBorder m_border;
};
