#include "NoticeBox.h"

#include "ClassicLook.h"
#include "TForm.h"
#include "WindowHints.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QTimer>

namespace {

// How long a window manager may take to minimise the rest of the program
// along with the notice, before the notice counts as minimised alone.
constexpr int FollowingMinimiseMs = 250;

// The classic message box's measures at 96 dpi: the space round its text
// and its buttons, the buttons' size and the space between two of them.
constexpr int Margin = 11;
constexpr int ButtonWidth = 75, ButtonHeight = 23, ButtonSpacing = 6;

bool onScreen(const QWidget *window)
{
    return window->isVisible() && !(window->windowState() & Qt::WindowMinimized);
}

bool anyFormOnScreen()
{
    for (const QWidget *window : QApplication::topLevelWidgets())
        if (qobject_cast<const TForm *>(window) && onScreen(window))
            return true;
    return false;
}

} // namespace

NoticeBox::NoticeBox(QWidget *owner) : QMessageBox(owner)
{
    // A dialog, with a caption bearing only a close button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    qApp->installEventFilter(this);
}

// The notice has a fixed size, and says so. Qt writes its own hints when it
// makes the native window; these replace them before the window is mapped,
// which is when window managers read them.
void NoticeBox::showEvent(QShowEvent *event)
{
    platform::offerMoveAndCloseOnly(*this);
    arrange();
    QMessageBox::showEvent(event);
}

// Qt's message box sets its text in by a fixed space beside where an icon
// would be, and sizes its buttons to their texts. It lays itself out again
// whenever its contents change, so this is done as it is shown, where it
// then takes its size from the layout.
void NoticeBox::arrange()
{
    auto *grid = qobject_cast<QGridLayout *>(layout());
    if (!grid)
        return;
    for (int i = grid->count() - 1; i >= 0; --i) {
        if (QSpacerItem *spacer = grid->itemAt(i)->spacerItem()) {
            grid->removeItem(spacer);
            delete spacer;
        }
    }
    const int margin = platform::scaledToScreen(Margin);
    grid->setContentsMargins(margin, margin, margin, margin);
    grid->setVerticalSpacing(margin);
    // Without an icon the text's column is the second of two all the same,
    // and the space between them would still set it in.
    if (icon() == NoIcon)
        grid->setHorizontalSpacing(0);
    if (auto *row = findChild<QDialogButtonBox *>()) {
        row->setCenterButtons(true);
        if (row->layout())
            row->layout()->setSpacing(platform::scaledToScreen(ButtonSpacing));
    }
    for (QAbstractButton *button : buttons())
        button->setFixedSize(platform::scaledToScreen(ButtonWidth),
                             platform::scaledToScreen(ButtonHeight));
}

bool NoticeBox::minimised() const
{
    return isVisible() && (windowState() & Qt::WindowMinimized);
}

void NoticeBox::restore()
{
    if (!minimised())
        return;
    setWindowState(windowState() & ~Qt::WindowMinimized);
    raise();
    activateWindow();
}

void NoticeBox::restoreIfLeftAlone()
{
    if (anyFormOnScreen())
        restore();
}

bool NoticeBox::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (watched == this && type == QEvent::WindowStateChange && minimised()) {
        QTimer::singleShot(FollowingMinimiseMs, this, &NoticeBox::restoreIfLeftAlone);
    } else if (qobject_cast<TForm *>(watched) && minimised() &&
               (type == QEvent::WindowStateChange || type == QEvent::WindowActivate ||
                type == QEvent::Show)) {
        if (onScreen(static_cast<QWidget *>(watched)))
            QTimer::singleShot(0, this, &NoticeBox::restore);
    }
    return QMessageBox::eventFilter(watched, event);
}
