#pragma once

#include "TObject.h"
#include "WindowDesign.h"

#include <QPointer>
#include <QRect>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class ClientScroller;

namespace platform {
class FormHost;
class PresenceWatch;
} // namespace platform

// Declares a control field of a form class: a pointer that the form loader
// fills with the control of the same name from the form definition. The
// loader refuses a definition that leaves a declared field unfilled.
#define TFIELD(Type, Name)                                                                         \
    Q_PROPERTY(Type *Name MEMBER Name)                                                             \
public:                                                                                            \
    Type *Name = nullptr;

namespace platform {
class WindowBounds;
}

// A top-level window whose controls come from its form definition. The
// application object creates each one once and keeps it until exit; hiding
// a window keeps its position, size, field contents and focused control.
class TForm : public QWidget
{
    Q_OBJECT

public:
    TForm();
    ~TForm() override;

    // The settings of the form definition that describe the window itself.
    using Design = platform::WindowDesign;

    void Show();
    void Hide();
    // The window's own close request: on the main window it ends the
    // program, on any other it hides the window.
    void Close();
    bool Visible() const { return isVisible(); }

    // Moves the focus to the next (or previous) tab stop after the given
    // control, wrapping around at either end. Returns false if there is none.
    bool SelectNext(QWidget *current, bool forward);

    const Design &design() const;
    // Takes what the window's definition describes, once the form builder
    // has built it: the design, the client area holding the controls, and
    // the controls that take the focus, in tab order.
    void setContents(const Design &design, std::unique_ptr<QWidget> client,
                     std::vector<QWidget *> tabStops);
    // The controls that take the focus, in tab order.
    const std::vector<QWidget *> &tabStops() const;

    // A window may be built after the main window is on screen. Until then
    // it holds the step that builds it; anything that could find it
    // unbuilt (showing it, moving its focus, reading its design) runs that
    // step first, so no path sees the window incomplete.
    void setPendingBuild(std::function<void()> build);
    void ensureBuilt();
    bool isBuilt() const { return !m_pendingBuild; }

    void setVisible(bool visible) override;

    // The program that owns the window, if any.
    platform::FormHost *host() const { return m_host; }

signals:
    // The window has been drawn on screen for the first time; sent once
    // the drawing is done.
    void firstFrameShown();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    void resizeEvent(QResizeEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    friend class TApplication;

    // Used by the application object when it takes the window and when it
    // runs the main window.
    void setHost(platform::FormHost *host) { m_host = host; }
    void showForStart(Qt::WindowState state);
    void place(const QRectF &outer);
    QRectF onMonitorOfLastActiveForm(const QRectF &outer);
    void endIconicStart();
    void bringForward();
    void noteFocus(QWidget *now);
    void restoreFocus();
    void bringBack();
    void warmUp();

    // The program that owns the window; none for a window built alone.
    platform::FormHost *m_host = nullptr;
    Design m_design;
    ClientScroller *m_scroller = nullptr;
    std::vector<QWidget *> m_tabStops;
    // The control that had the focus when the user last worked in the
    // window: the one it gets back when it becomes active again.
    QPointer<QWidget> m_focused;
    platform::PresenceWatch *m_presence = nullptr;
    // Where the window is, frame included.
    std::unique_ptr<platform::WindowBounds> m_bounds;
    bool m_placed = false;
    std::function<void()> m_pendingBuild;
    bool m_watchingFirstFrame = false;
    // Shown for the start as an icon, and not shown normally since.
    bool m_iconicStart = false;
};
