#include "WindowHints.h"

#include "XConnection.h"

#include <QWidget>

#include <algorithm>
#include <array>

namespace platform {

namespace {

// WM_HINTS: flags, input, initial state, icon pixmap, icon window, icon x
// and y, icon mask, window group. Qt has set the group; it is kept.
using WmHints = std::array<uint32_t, 9>;
constexpr uint32_t StateHint = 1 << 1;
constexpr uint32_t NormalState = 1;
constexpr uint32_t IconicState = 3;

// The window's hints as Qt wrote them, or none when it wrote none.
std::optional<WmHints> wmHints(xcb_connection_t *connection, xcb_window_t id)
{
    const auto reply =
        x11::property(connection, id, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, WmHints().size());
    if (!reply || reply->format != 32)
        return std::nullopt;
    const auto values = x11::words(reply);
    WmHints hints{};
    std::copy_n(values.begin(), std::min(values.size(), hints.size()), hints.begin());
    return hints;
}

void writeWmHints(xcb_connection_t *connection, xcb_window_t id, const WmHints &hints)
{
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS,
                        32, hints.size(), hints.data());
}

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

} // namespace

bool requestIconicStart(QWidget &window)
{
    xcb_connection_t *connection = x11::connection();
    if (!connection)
        return false;
    const auto id = xcb_window_t(window.winId());
    WmHints hints = wmHints(connection, id).value_or(WmHints{});
    hints[0] |= StateHint;
    hints[2] = IconicState;
    writeWmHints(connection, id, hints);
    // Some window managers (mutter) ignore the initial state alone and start
    // the window minimised only when _NET_WM_STATE says so before the map,
    // as Qt's own minimised windows do.
    const xcb_atom_t state = x11::atom(connection, "_NET_WM_STATE");
    const xcb_atom_t hidden = x11::atom(connection, "_NET_WM_STATE_HIDDEN");
    xcb_change_property(connection, XCB_PROP_MODE_APPEND, id, state, XCB_ATOM_ATOM, 32, 1, &hidden);
    xcb_flush(connection);
    return true;
}

void endIconicStart(QWidget &window)
{
    xcb_connection_t *connection = x11::connection();
    if (!connection || !window.testAttribute(Qt::WA_WState_Created))
        return;
    const auto id = xcb_window_t(window.winId());
    auto hints = wmHints(connection, id);
    if (!hints || !((*hints)[0] & StateHint) || (*hints)[2] != IconicState)
        return;
    (*hints)[2] = NormalState;
    writeWmHints(connection, id, *hints);
    xcb_flush(connection);
}

void offerMoveAndCloseOnly(QWidget &window)
{
    xcb_connection_t *connection = x11::connection();
    if (!connection)
        return;
    const xcb_atom_t motif = x11::atom(connection, "_MOTIF_WM_HINTS");
    if (motif == XCB_ATOM_NONE)
        return;
    const MotifHints hints{MotifFunctions | MotifDecorations,
                           MotifFunctionMove | MotifFunctionClose,
                           MotifDecorBorder | MotifDecorTitle | MotifDecorMenu, 0, 0};
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, xcb_window_t(window.winId()), motif,
                        motif, 32, 5, &hints);
    xcb_flush(connection);
}

} // namespace platform
