#pragma once

#include <QMessageBox>

// The platform's message box as a window: a dialog with a close button and
// nothing else, which window managers are asked in every way they read not
// to minimise or maximise. Some minimise it all the same; it then comes back
// on top as soon as a window of the program is restored, or at once when
// the window manager left the program's windows on screen without it, since
// those windows take no input while it is up.
//
// It is laid out as the classic message box: its text as far from the
// box's left, top and right edges as from the buttons below it, and the
// buttons at the classic size, centred.
class NoticeBox : public QMessageBox
{
    Q_OBJECT

public:
    explicit NoticeBox(QWidget *owner);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void arrange();
    bool minimised() const;
    void restore();
    void restoreIfLeftAlone();
};
