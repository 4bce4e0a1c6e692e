#pragma once

#include <QPlainTextEdit>

// A multi-line text field: words wrap at the right edge, Enter starts a new
// line, Tab leaves the field, and there are no scroll bars; the text scrolls
// with the caret.
class TMemo : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit TMemo(QWidget *parent = nullptr);
};
