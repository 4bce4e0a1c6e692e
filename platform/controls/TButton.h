#pragma once

#include <QPushButton>

// A push button. The keys that press it are fixed here rather than taken from
// the desktop theme: Enter without Shift, Ctrl or Alt, and Space; Escape
// presses nothing; the arrow keys move the focus through the tab stops.
class TButton : public QPushButton
{
    Q_OBJECT

public:
    explicit TButton(QWidget *parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
};
