#pragma once

#include <QObject>
#include <QRect>

class QScrollBar;
class QWheelEvent;
class QWidget;

// Keeps a window's client area, the widget holding its controls, filling
// the window. The controls keep their places whatever the window's size; a
// window made smaller than them shows scroll bars, which are made the first
// time that happens, so a window that fits its controls has none to build
// and draw. The focused control is kept in view: when the window shows,
// when the focus moves, and when a change of the window's size would hide
// it.
class ClientScroller : public QObject
{
public:
    explicit ClientScroller(QWidget &window);

    bool eventFilter(QObject *watched, QEvent *event) override;

    // The client's minimum size is the extent of the controls.
    void setClient(QWidget *client);
    QWidget *client() const { return m_client; }

    // After the window has changed its size.
    void layOut();
    // Scrolls a control of the client into view, as far as it can be seen.
    void ensureVisible(const QWidget &control);
    // Scrolls by the mouse wheel; false if nothing scrolls.
    bool wheel(QWheelEvent *event);

private:
    void makeScrollBars();
    void follow();
    QSize view() const;
    bool inView(const QWidget &control) const;

    QWidget &m_window;
    QWidget *m_client = nullptr;
    QScrollBar *m_horizontal = nullptr;
    QScrollBar *m_vertical = nullptr;
    // The square between the two bars, which the client would show through.
    QWidget *m_corner = nullptr;
    // What of the client was seen after the last layout.
    QRect m_seen;
    // A control focused by a mouse press comes into view on the release.
    bool m_focusedByPress = false;
};
