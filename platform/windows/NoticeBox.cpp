#include "NoticeBox.h"

#include "ClassicLook.h"
#include "TForm.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QTimer>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace {

// How long a window manager may take to minimise the rest of the program
// along with the notice, before the notice counts as minimised alone.
constexpr int FollowingMinimiseMs = 250;

// The classic message box's measures at 96 dpi: the space round its text
// and its buttons, the buttons' size and the space between two of them.
constexpr int Margin = 11;
constexpr int ButtonWidth = 75, ButtonHeight = 23, ButtonSpacing = 6;

// The Motif window manager hints, which most X window managers read for
// the functions a window offers as well as for its decorations.
struct MotifHints
{
    uint32_t flags, functions, decorations;
    int32_t inputMode;
    uint32_t status;
};
constexpr uint32_t MotifFunctions = 1, MotifDecorations = 2;
constexpr uint32_t MotifFunctionMove = 4, MotifFunctionClose = 32;
constexpr uint32_t MotifDecorBorder = 2, MotifDecorTitle = 8, MotifDecorMenu = 16;

// Qt words the hints from the window flags but always offers resizing with
// them; the notice has a fixed size, and says so.
void offerMoveAndCloseOnly(QWidget &window)
{
    if (QGuiApplication::platformName() != QLatin1StringView("xcb"))
        return;
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return;
    const char name[] = "_MOTIF_WM_HINTS";
    const auto cookie = xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name);
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    if (!reply)
        return;
    const MotifHints hints{MotifFunctions | MotifDecorations,
                           MotifFunctionMove | MotifFunctionClose,
                           MotifDecorBorder | MotifDecorTitle | MotifDecorMenu, 0, 0};
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, xcb_window_t(window.winId()),
                        reply->atom, reply->atom, 32, 5, &hints);
    xcb_flush(connection);
    std::free(reply);
}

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

// Qt writes its own hints when it makes the native window; these replace
// them before the window is mapped, which is when window managers read them.
void NoticeBox::showEvent(QShowEvent *event)
{
    offerMoveAndCloseOnly(*this);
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
