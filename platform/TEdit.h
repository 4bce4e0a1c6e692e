#pragma once

#include <QLineEdit>

// A single-line text field without a length limit. Entering it from the
// keyboard selects its whole text; a mouse click only places the caret.
class TEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit TEdit(QWidget *parent = nullptr);

protected:
    void focusInEvent(QFocusEvent *event) override;
};
