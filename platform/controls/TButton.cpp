#include "TButton.h"

#include "TForm.h"

#include <QKeyEvent>

TButton::TButton(QWidget *parent) : QPushButton(parent)
{
    // Auto-default outside a dialog draws the focused button as the
    // window's default button, and nothing else: Enter is handled below.
    setAutoDefault(true);
    setFocusPolicy(Qt::StrongFocus);
}

void TButton::keyPressEvent(QKeyEvent *event)
{
    const Qt::KeyboardModifiers held =
        event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    auto *form = qobject_cast<TForm *>(window());
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (held == Qt::NoModifier) {
            click();
            return;
        }
        break;
    case Qt::Key_Space:
        if (!event->isAutoRepeat() && !(held & (Qt::ControlModifier | Qt::AltModifier))) {
            setDown(true);
            return;
        }
        if (isDown())
            return;
        break;
    case Qt::Key_Right:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Up:
        if (form && held == Qt::NoModifier) {
            const bool forward = event->key() == Qt::Key_Right || event->key() == Qt::Key_Down;
            form->SelectNext(this, forward);
            return;
        }
        break;
    default:
        break;
    }
    event->ignore();
}

// Space clicks when it is let go, as on any system button, so holding it
// shows the button pressed.
void TButton::keyReleaseEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Space && !event->isAutoRepeat() && isDown()) {
        setDown(false);
        click();
        return;
    }
    event->ignore();
}
