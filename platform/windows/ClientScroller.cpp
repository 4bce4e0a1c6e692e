#include "ClientScroller.h"

#include <QApplication>
#include <QFocusEvent>
#include <QScrollBar>
#include <QStyle>
#include <QWheelEvent>
#include <QWidget>

#include <algorithm>

ClientScroller::ClientScroller(QWidget &window) : QObject(&window), m_window(window)
{
    m_window.installEventFilter(this);
}

void ClientScroller::setClient(QWidget *client)
{
    m_client = client;
    // Focus events go to the control itself, so each one is watched.
    for (QWidget *control : m_client->findChildren<QWidget *>())
        control->installEventFilter(this);
    m_client->setParent(&m_window);
    m_client->lower();
    // Shown with the window, or at once if the window is already on screen.
    m_client->show();
    layOut();
}

void ClientScroller::makeScrollBars()
{
    m_horizontal = new QScrollBar(Qt::Horizontal, &m_window);
    m_vertical = new QScrollBar(Qt::Vertical, &m_window);
    for (QScrollBar *bar : {m_horizontal, m_vertical}) {
        // Steps as a scroll area takes them.
        bar->setSingleStep(20);
        bar->setFocusPolicy(Qt::NoFocus);
        bar->hide();
        connect(bar, &QScrollBar::valueChanged, this, &ClientScroller::follow);
    }
    m_corner = new QWidget(&m_window);
    m_corner->setAutoFillBackground(true);
    m_corner->hide();
}

// What of the window the client is seen through: all of it but the scroll
// bars shown.
QSize ClientScroller::view() const
{
    QSize size = m_window.size();
    if (m_vertical && !m_vertical->isHidden())
        size.rwidth() -= m_vertical->width();
    if (m_horizontal && !m_horizontal->isHidden())
        size.rheight() -= m_horizontal->height();
    return size;
}

bool ClientScroller::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Show:
        // A window shows with the focus it had; whatever moved it out of
        // view meanwhile, the wheel or another size, the user sees it again.
        if (watched == &m_window && m_window.focusWidget())
            ensureVisible(*m_window.focusWidget());
        break;
    case QEvent::FocusIn:
        switch (static_cast<QFocusEvent *>(event)->reason()) {
        case Qt::MouseFocusReason:
            // Scrolled at once, the control would move from under the
            // pointer while the button is down, and a drag would select
            // what the user never pointed at.
            m_focusedByPress = QGuiApplication::mouseButtons() != Qt::NoButton;
            if (!m_focusedByPress)
                ensureVisible(*static_cast<QWidget *>(watched));
            break;
        case Qt::ActiveWindowFocusReason:
        case Qt::PopupFocusReason:
            // The focus comes back to where it was; it has not moved.
            break;
        default:
            ensureVisible(*static_cast<QWidget *>(watched));
            break;
        }
        break;
    case QEvent::MouseButtonRelease:
        if (m_focusedByPress && QGuiApplication::mouseButtons() == Qt::NoButton) {
            m_focusedByPress = false;
            if (QWidget *focused = m_window.focusWidget())
                ensureVisible(*focused);
        }
        break;
    default:
        break;
    }
    return false;
}

// As much of the control is seen as the view has room for.
bool ClientScroller::inView(const QWidget &control) const
{
    const QRect place(control.mapTo(m_client, QPoint(0, 0)), control.size());
    const QRect seen = place & m_seen;
    return seen.width() == std::min(place.width(), m_seen.width()) &&
           seen.height() == std::min(place.height(), m_seen.height());
}

void ClientScroller::layOut()
{
    if (!m_client)
        return;
    // A control the user was working in stays in view when the window gets
    // smaller; one they had scrolled away from stays where they left it.
    const QWidget *focused = m_window.focusWidget();
    const bool keepFocusedInView = focused && m_client->isAncestorOf(focused) && inView(*focused);
    const QSize extent = m_client->minimumSize();
    const QSize window = m_window.size();
    const int thickness =
        m_window.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &m_window);
    bool across = window.width() < extent.width();
    bool down = window.height() < extent.height();
    // One scroll bar takes room that can make the other one needed too.
    across = across || (down && window.width() - thickness < extent.width());
    down = down || (across && window.height() - thickness < extent.height());
    if ((across || down) && !m_horizontal)
        makeScrollBars();
    if (m_horizontal) {
        const int viewWidth = window.width() - (down ? thickness : 0);
        const int viewHeight = window.height() - (across ? thickness : 0);
        m_horizontal->setGeometry(0, viewHeight, viewWidth, thickness);
        m_vertical->setGeometry(viewWidth, 0, thickness, viewHeight);
        m_horizontal->setRange(0, std::max(0, extent.width() - viewWidth));
        m_vertical->setRange(0, std::max(0, extent.height() - viewHeight));
        m_horizontal->setPageStep(viewWidth);
        m_vertical->setPageStep(viewHeight);
        m_horizontal->setVisible(across);
        m_vertical->setVisible(down);
        m_corner->setGeometry(viewWidth, viewHeight, thickness, thickness);
        m_corner->setVisible(across && down);
    }
    const QSize seen = view();
    m_client->resize(std::max(seen.width(), extent.width()),
                     std::max(seen.height(), extent.height()));
    follow();
    if (keepFocusedInView)
        ensureVisible(*focused);
}

// The client moves against the scroll bars' values.
void ClientScroller::follow()
{
    const int x = m_horizontal && !m_horizontal->isHidden() ? m_horizontal->value() : 0;
    const int y = m_vertical && !m_vertical->isHidden() ? m_vertical->value() : 0;
    m_client->move(-x, -y);
    m_seen = QRect(QPoint(x, y), view());
}

void ClientScroller::ensureVisible(const QWidget &control)
{
    if (!m_client || !m_horizontal || !m_client->isAncestorOf(&control))
        return;
    const QRect wanted(control.mapTo(m_client, QPoint(0, 0)), control.size());
    const QSize seen = view();
    // A control larger than the view shows its start, where a field's text
    // and caret begin; a smaller one is just brought inside the view.
    const auto bring = [](QScrollBar *bar, int start, int length, int room) {
        if (bar->isHidden())
            return;
        if (length > room)
            bar->setValue(start);
        else if (start + length > bar->value() + room)
            bar->setValue(start + length - room);
        else if (start < bar->value())
            bar->setValue(start);
    };
    bring(m_horizontal, wanted.x(), wanted.width(), seen.width());
    bring(m_vertical, wanted.y(), wanted.height(), seen.height());
}

bool ClientScroller::wheel(QWheelEvent *event)
{
    if (!m_horizontal)
        return false;
    const QPoint delta = event->angleDelta();
    QScrollBar *bar = std::abs(delta.x()) > std::abs(delta.y()) ? m_horizontal : m_vertical;
    if (bar->isHidden())
        return false;
    QApplication::sendEvent(bar, event);
    return true;
}
