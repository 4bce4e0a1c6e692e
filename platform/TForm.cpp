#include "TForm.h"

#include "FrameExtents.h"
#include "TApplication.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// A scroll area that scrolls only when the focus or the user's mouse asks it
// to: keys that a control leaves unused must not scroll the window.
class ClientScrollArea : public QScrollArea
{
public:
    using QScrollArea::QScrollArea;

protected:
    void keyPressEvent(QKeyEvent *event) override { event->ignore(); }
};

} // namespace

TForm::TForm()
{
    setAttribute(Qt::WA_QuitOnClose, false);
    m_scrollArea = new ClientScrollArea(this);
    m_scrollArea->setFrameShape(QFrame::NoFrame);
    m_scrollArea->setFocusPolicy(Qt::NoFocus);
    m_scrollArea->setWidgetResizable(true);
    m_scrollArea->viewport()->setAutoFillBackground(false);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scrollArea);
}

TForm::~TForm() = default;

void TForm::Show()
{
    if (!m_placed)
        placeAsDesigned();
    if (!isVisible())
        moveToMonitorOfLastActiveForm();
    show();
    bringForward();
}

void TForm::Hide()
{
    hide();
}

void TForm::Close()
{
    if (Application && Application->MainForm() == this)
        Application->Terminate();
    else
        hide();
}

void TForm::showForStart(Qt::WindowState state)
{
    placeAsDesigned();
    if (state == Qt::WindowMinimized) {
        // Starts as an icon without taking the focus from whatever the user
        // is doing; restoring it shows the window in its normal state.
        setAttribute(Qt::WA_ShowWithoutActivating, true);
        showMinimized();
        setAttribute(Qt::WA_ShowWithoutActivating, false);
        return;
    }
    if (state == Qt::WindowMaximized)
        showMaximized();
    else
        show();
    bringForward();
}

void TForm::bringForward()
{
    raise();
    activateWindow();
}

void TForm::placeAsDesigned()
{
    m_placed = true;
    // The definition stores the outer rectangle; the window itself is what
    // lies inside the frame that the window manager will draw around it.
    const QMargins frame = platform::frameExtents(*this);
    const QRect client = m_design.bounds.marginsRemoved(frame);
    setGeometry(client.x(), client.y(), std::max(1, client.width()), std::max(1, client.height()));
}

// On a desktop of several monitors a window being shown follows the user to
// the monitor of the window they last worked in, keeping its place relative
// to the monitor it was on.
void TForm::moveToMonitorOfLastActiveForm()
{
    TForm *last = Application ? Application->lastActiveForm() : nullptr;
    if (!last || last == this)
        return;
    QScreen *target = last->screen();
    QScreen *current = QGuiApplication::screenAt(frameGeometry().center());
    if (!current)
        current = screen();
    if (!target || !current || target == current)
        return;
    move(frameGeometry().topLeft() - current->geometry().topLeft() + target->geometry().topLeft());
}

bool TForm::SelectNext(QWidget *current, bool forward)
{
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
            m_scrollArea->ensureWidgetVisible(candidate, 0, 0);
            return true;
        }
    }
    return false;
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
    if (Application && Application->MainForm())
        Application->MainForm()->Close();
}

void TForm::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && Application)
        Application->noteActiveForm(this);
    QWidget::changeEvent(event);
}
