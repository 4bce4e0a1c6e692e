/*
 * Filters events at the application object, before their receivers get them, and swallows key,
 * mouse, touch and tablet input bound for a widget whose top-level TForm is not visible.
 */
#include "InputGate.h"

#include "TForm.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

namespace platform {

namespace {

bool isInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::InputMethod:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
        return true;
    default:
        return false;
    }
}

} // namespace

void InputGate::install()
{
    QCoreApplication *application = QCoreApplication::instance();
    // The gate is the application's direct child, so a repeated call finds it and adds no second
    // filter.
    if (!application || application->findChild<InputGate *>(QString(), Qt::FindDirectChildrenOnly))
        return;
    application->installEventFilter(new InputGate(application));
}

bool InputGate::eventFilter(QObject *watched, QEvent *event)
{
    if (!isInput(event->type()) || !watched->isWidgetType())
        return false;
    // The widget check above makes this cast valid; a top-level window that is no TForm gives
    // null, and its input passes.
    auto *form = qobject_cast<TForm *>(static_cast<QWidget *>(watched)->window());
    return form && !form->isVisible();
}

} // namespace platform
