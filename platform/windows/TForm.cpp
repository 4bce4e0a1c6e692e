#include "TForm.h"

#include "ClientScroller.h"
#include "FormHost.h"
#include "InputGate.h"
#include "PresenceWatch.h"
#include "WindowBounds.h"
#include "WindowHints.h"
#include "WindowManager.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QScreen>
#include <QWindow>
#include <QWindowStateChangeEvent>

#include <algorithm>
#include <utility>

namespace {

// Screen readers announce a window by its role; Qt would give a plain
// top-level widget that of a filler inside some other window.
class AccessibleForm : public QAccessibleWidget
{
public:
    explicit AccessibleForm(TForm *form) : QAccessibleWidget(form, QAccessible::Window) {}

    // A minimised window is not on screen, although the toolkit still
    // counts it as shown.
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        if (widget()->isMinimized())
            state.offscreen = true;
        return state;
    }
};

QAccessibleInterface *accessibleForm(const QString &, QObject *object)
{
    auto *form = qobject_cast<TForm *>(object);
    return form ? new AccessibleForm(form) : nullptr;
}

} // namespace

TForm::TForm() : m_bounds(std::make_unique<platform::WindowBounds>(*this))
{
    static const bool accessibleAsWindows = (QAccessible::installFactory(accessibleForm), true);
    Q_UNUSED(accessibleAsWindows);
    static const bool framesWatched = (platform::watchFrames([](QWidget &window) {
                                           if (auto *form = qobject_cast<TForm *>(&window))
                                               form->m_bounds->frameChanged();
                                       }),
                                       true);
    Q_UNUSED(framesWatched);
    setAttribute(Qt::WA_QuitOnClose, false);
    m_scroller = new ClientScroller(*this);
    platform::InputGate::install();
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget *, QWidget *now) { noteFocus(now); });
    m_presence = new platform::PresenceWatch(*this, [this] { bringBack(); });
}

TForm::~TForm() = default;

void TForm::setContents(const Design &design, std::unique_ptr<QWidget> client,
                        std::vector<QWidget *> tabStops)
{
    m_design = design;
    m_tabStops = std::move(tabStops);
    m_scroller->setClient(client.release());
    // Qt's own focus chain follows the tab order too, for whatever walks it
    // (accessibility, the first activation).
    for (size_t i = 1; i < m_tabStops.size(); ++i)
        QWidget::setTabOrder(m_tabStops[i - 1], m_tabStops[i]);
    if (!m_tabStops.empty()) {
        m_tabStops.front()->setFocus(Qt::OtherFocusReason);
        m_focused = m_tabStops.front();
    }
}

const TForm::Design &TForm::design() const
{
    // Building is no change that a reader of the design could tell from an
    // earlier build.
    const_cast<TForm *>(this)->ensureBuilt();
    return m_design;
}

const std::vector<QWidget *> &TForm::tabStops() const
{
    const_cast<TForm *>(this)->ensureBuilt();
    return m_tabStops;
}

void TForm::setPendingBuild(std::function<void()> build)
{
    m_pendingBuild = std::move(build);
}

void TForm::ensureBuilt()
{
    if (!m_pendingBuild)
        return;
    const std::function<void()> build = std::move(m_pendingBuild);
    m_pendingBuild = nullptr;
    build();
}

// Every way of showing a window passes here, Qt's own included.
void TForm::setVisible(bool visible)
{
    if (visible) {
        ensureBuilt();
        if (!m_watchingFirstFrame) {
            m_watchingFirstFrame = true;
            winId();
            windowHandle()->installEventFilter(this);
        }
    }
    QWidget::setVisible(visible);
}

bool TForm::eventFilter(QObject *watched, QEvent *event)
{
    QWindow *window = windowHandle();
    if (watched == window && event->type() == QEvent::Expose && window->isExposed()) {
        window->removeEventFilter(this);
        // The window draws itself while it handles this event, after the
        // filter; the signal follows once that is done.
        QMetaObject::invokeMethod(this, &TForm::firstFrameShown, Qt::QueuedConnection);
    }
    return QWidget::eventFilter(watched, event);
}

void TForm::Show()
{
    ensureBuilt();
    if (!isVisible())
        place(onMonitorOfLastActiveForm(m_placed ? m_bounds->outer() : QRectF(m_design.bounds)));
    // Qt gives a window that the window system activates while it is hidden
    // the next control in the tab order as its focus. The window must show
    // with the user's control focused before it is active again, since keys
    // queued for it may arrive first; and if Qt still calls it active, no
    // activation follows to put its focus back.
    restoreFocus();
    endIconicStart();
    show();
    bringForward();
    m_presence->expectOnScreen();
}

// The window manager may move a window it no longer manages, so the window
// keeps its own record of where the user left it.
void TForm::Hide()
{
    m_bounds->takeFromScreen();
    hide();
}

void TForm::Close()
{
    if (m_host && m_host->mainForm() == this)
        m_host->endProgram();
    else
        Hide();
}

void TForm::showForStart(Qt::WindowState state)
{
    ensureBuilt();
    if (state == Qt::WindowMinimized) {
        // Starts as an icon without taking the focus from whatever the user
        // is doing; restoring it shows the window in its normal state.
        place(QRectF(m_design.bounds));
        setAttribute(Qt::WA_ShowWithoutActivating, true);
        if (platform::requestIconicStart(*this)) {
            m_iconicStart = true;
            show();
        } else {
            showMinimized();
        }
        setAttribute(Qt::WA_ShowWithoutActivating, false);
        return;
    }
    place(QRectF(m_design.bounds));
    if (state == Qt::WindowMaximized) {
        m_bounds->awaitMaximised();
        showMaximized();
    } else {
        show();
    }
    bringForward();
    m_presence->expectOnScreen();
    warmUp();
}

// The window manager takes some milliseconds to map a new window. Drawing
// the window once off screen in the meantime loads its fonts and lays out
// its texts, which the first frame would otherwise wait for once the window
// is exposed; nothing of this drawing is ever seen.
void TForm::warmUp()
{
    platform::sendRequests();
    QImage scratch(size(), QImage::Format_ARGB32_Premultiplied);
    render(&scratch);
}

// The iconic start asked the window manager for the first showing only;
// left in place, it would show the window minimised at every later showing,
// and a window manager taking the window over would minimise it again.
void TForm::endIconicStart()
{
    if (std::exchange(m_iconicStart, false))
        platform::endIconicStart(*this);
}

void TForm::bringForward()
{
    raise();
    activateWindow();
}

// The window the program shows has gone from the screen without being
// hidden: it comes back where it was shown, and active. Where the window
// manager left it on letting go of it depends on the window manager.
void TForm::bringBack()
{
    place(m_bounds->outer());
    platform::mapAgain(*this);
    bringForward();
}

void TForm::place(const QRectF &outer)
{
    m_placed = true;
    m_bounds->place(outer);
}

// On a desktop of several monitors a window being shown follows the user to
// the monitor of the window they last worked in, keeping its place relative
// to the monitor it was on.
QRectF TForm::onMonitorOfLastActiveForm(const QRectF &outer)
{
    TForm *last = m_host ? m_host->lastActiveForm() : nullptr;
    // With one monitor nothing moves, and the window server need not be
    // asked where the last window is: a change of window waits for nothing.
    if (!last || last == this || QGuiApplication::screens().size() < 2)
        return outer;
    const QScreen *target =
        QGuiApplication::screenAt(last->m_bounds->onScreen().center().toPoint());
    const QScreen *current = QGuiApplication::screenAt(outer.center().toPoint());
    if (!target || !current || target == current)
        return outer;
    return outer.translated(target->geometry().topLeft() - current->geometry().topLeft());
}

bool TForm::SelectNext(QWidget *current, bool forward)
{
    ensureBuilt();
    const auto count = qsizetype(m_tabStops.size());
    if (count == 0)
        return false;
    const auto found = std::find(m_tabStops.begin(), m_tabStops.end(), current);
    qsizetype index =
        found == m_tabStops.end() ? (forward ? -1 : count) : found - m_tabStops.begin();
    for (qsizetype step = 0; step < count; ++step) {
        index = (index + (forward ? 1 : -1) + count) % count;
        QWidget *candidate = m_tabStops[size_t(index)];
        if (candidate->isEnabled() && candidate->isVisibleTo(this)) {
            candidate->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            m_scroller->ensureVisible(*candidate);
            return true;
        }
    }
    return false;
}

void TForm::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_scroller->layOut();
    m_bounds->geometryChanged();
}

void TForm::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    m_bounds->geometryChanged();
}

// Only the mouse wheel scrolls the window itself; keys that a control leaves
// unused never do.
void TForm::wheelEvent(QWheelEvent *event)
{
    if (!m_scroller->wheel(event))
        event->ignore();
}

bool TForm::focusNextPrevChild(bool next)
{
    return SelectNext(focusWidget(), next);
}

// A close request that reaches a window from outside (its close button, the
// window menu, Alt+F4, a task bar) ends the program, whichever window it is:
// hiding a task window would leave the program running with nothing on
// screen and no way back.
void TForm::closeEvent(QCloseEvent *event)
{
    event->ignore();
    if (m_host && m_host->mainForm())
        m_host->mainForm()->Close();
}

// Only a move of the focus that the user can see counts. The window system
// may still activate a window that the program has just hidden, and Qt
// then moves that window's focus away from the control it can no longer
// show.
void TForm::noteFocus(QWidget *now)
{
    if (now && now->window() == this && isVisible() && isActiveWindow())
        m_focused = now;
}

void TForm::restoreFocus()
{
    if (m_focused && m_focused->isEnabled() && m_focused->isVisibleTo(this)) {
        if (focusWidget() != m_focused)
            m_focused->setFocus(Qt::ActiveWindowFocusReason);
    } else if (!m_tabStops.empty()) {
        SelectNext(nullptr, true);
    }
}

// An activation that comes after the window was hidden again is late news
// from the window system: it neither makes the window the one the user last
// worked in nor moves its focus. Otherwise the focus goes back to where the
// user left it, whatever Qt made of it in between; this runs before Qt gives
// the window's focus control its focus, so Qt keeps that choice.
void TForm::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && isVisible()) {
        if (m_host)
            m_host->noteActiveForm(this);
        restoreFocus();
    }
    if (event->type() == QEvent::WindowStateChange) {
        const Qt::WindowStates before = static_cast<QWindowStateChangeEvent *>(event)->oldState();
        if ((before ^ windowState()) & Qt::WindowMinimized) {
            if (!isMinimized())
                endIconicStart();
            QAccessible::State changed;
            changed.offscreen = true;
            QAccessibleStateChangeEvent offscreen(this, changed);
            QAccessible::updateAccessibility(&offscreen);
        }
        m_bounds->frameChanged();
    }
    // Window lists name a minimised window by its icon name, and screen
    // readers a minimised window by its icon text: both are the caption.
    if (event->type() == QEvent::WindowTitleChange)
        setWindowIconText(windowTitle());
    QWidget::changeEvent(event);
}
