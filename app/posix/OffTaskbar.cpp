// The skip-taskbar state of the extended window manager hints (_NET_WM_STATE_SKIP_TASKBAR).
// A window manager reads _NET_WM_STATE when a window is mapped and may drop it when the window
// is withdrawn, so the state is set on the window before every mapping; a window that is already
// mapped gets it by a request to the root window. Qt merges its own states into the property.
#include "OffTaskbar.h"

#include <QEvent>
#include <QWidget>

#ifdef KVILON_X11
#include <QGuiApplication>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>
#include <xcb/xcb.h>
#endif

namespace {

#ifdef KVILON_X11

template <typename Reply> using XcbReply = std::unique_ptr<Reply, decltype(&std::free)>;

xcb_atom_t internAtom(xcb_connection_t* connection, const char* name) {
    const XcbReply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr),
        &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

void skipTaskbar(QWidget* window) {
    // The offscreen platform offers the interface too, without a connection.
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return; // not on X11
    const auto id = xcb_window_t(window->winId());
    const xcb_atom_t state = internAtom(connection, "_NET_WM_STATE");
    const xcb_atom_t skip = internAtom(connection, "_NET_WM_STATE_SKIP_TASKBAR");
    if (state == XCB_ATOM_NONE || skip == XCB_ATOM_NONE)
        return;

    // For the next mapping: the property itself, keeping what it holds.
    const XcbReply<xcb_get_property_reply_t> current(
        xcb_get_property_reply(connection,
                               xcb_get_property(connection, 0, id, state, XCB_ATOM_ATOM, 0, 1024),
                               nullptr),
        &std::free);
    std::vector<xcb_atom_t> states;
    if (current && current->format == 32 && current->type == XCB_ATOM_ATOM) {
        const auto* values = static_cast<const xcb_atom_t*>(xcb_get_property_value(current.get()));
        states.assign(values, values + current->value_len);
    }
    if (std::find(states.begin(), states.end(), skip) == states.end()) {
        states.push_back(skip);
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, state, XCB_ATOM_ATOM, 32,
                            uint32_t(states.size()), states.data());
    }

    // For a window already mapped: ask the window manager.
    if (window->isVisible()) {
        const XcbReply<xcb_get_geometry_reply_t> geometry(
            xcb_get_geometry_reply(connection, xcb_get_geometry(connection, id), nullptr),
            &std::free);
        if (geometry) {
            xcb_client_message_event_t message{};
            message.response_type = XCB_CLIENT_MESSAGE;
            message.format = 32;
            message.window = id;
            message.type = state;
            message.data.data32[0] = 1; // _NET_WM_STATE_ADD
            message.data.data32[1] = skip;
            message.data.data32[3] = 1; // asked by an application
            xcb_send_event(connection, 0, geometry->root,
                           XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT |
                               XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                           reinterpret_cast<const char*>(&message));
        }
    }
    xcb_flush(connection);
}

#else

void skipTaskbar(QWidget*) {}

#endif

// Qt sends the show event before it maps the window.
class SkipTaskbarOnShow final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show)
            if (auto* window = qobject_cast<QWidget*>(watched); window && window->isWindow())
                skipTaskbar(window);
        return false;
    }
};

} // namespace

void keepOffTaskbar(QWidget* window) {
    window->installEventFilter(new SkipTaskbarOnShow(window));
    if (window->isVisible())
        skipTaskbar(window);
}

void keepBoxOffTaskbar(QWidget* box, QWidget*) {
    // The box is modal to the whole program; the window manager keeps it where the user puts it.
    keepOffTaskbar(box);
}
