/*
 * Watches the X11 event stream for a window manager's request to close one given window, and calls
 * back when a modal window other than that one blocks it. The constructor looks up the two atoms
 * such a request carries and installs itself as the application's native event filter; the
 * destructor removes it. The filter never consumes an event.
 */
#include "app/window_close_watch.h"

#include <QApplication>
#include <QByteArray>
#include <QGuiApplication>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace tessary {

namespace {

uint32_t InternAtom(xcb_connection_t *Connection, const QByteArray &Name)
{
    // The 1 asks the server only for an atom that already exists, never to create one. A missing
    // atom or a failed reply yields 0, and the filter then ignores every event.
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(Connection, 1, static_cast<uint16_t>(Name.size()), Name.constData());
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(Connection, cookie, nullptr), &std::free);
    return reply ? reply->atom : 0;
}

} // namespace

TWindowCloseWatch::TWindowCloseWatch(QWidget &Window, std::function<void()> OnBlockedClose)
    : fWindow(Window), fOnBlockedClose(std::move(OnBlockedClose))
{
    if (auto *x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr) {
        if (xcb_connection_t *connection = x11->connection()) {
            ProtocolsAtom = InternAtom(connection, "WM_PROTOCOLS");
            DeleteWindowAtom = InternAtom(connection, "WM_DELETE_WINDOW");
        }
    }
    if (QCoreApplication *app = QCoreApplication::instance())
        app->installNativeEventFilter(this);
}

TWindowCloseWatch::~TWindowCloseWatch()
{
    if (QCoreApplication *app = QCoreApplication::instance())
        app->removeNativeEventFilter(this);
}

bool TWindowCloseWatch::nativeEventFilter(const QByteArray &EventType, void *Message, qintptr *)
{
    if (EventType != "xcb_generic_event_t" || !Message || ProtocolsAtom == 0 || DeleteWindowAtom == 0)
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(Message);
    // The mask drops the high bit the server sets on events sent by another client, which is how a
    // window manager delivers this message.
    if ((event->response_type & 0x7F) != XCB_CLIENT_MESSAGE)
        return false;
    const auto *message = static_cast<const xcb_client_message_event_t *>(Message);
    if (message->format != 32 || message->type != ProtocolsAtom ||
        message->data.data32[0] != DeleteWindowAtom)
        return false;
    // winId would create a native window for a widget that has none, so the created attribute is
    // checked first.
    if (!fWindow.testAttribute(Qt::WA_WState_Created) || message->window != fWindow.winId())
        return false;
    // Unblocked, the window hears the close itself.
    const QWidget *modal = QApplication::activeModalWidget();
    if (modal && modal->window() != &fWindow && fOnBlockedClose)
        fOnBlockedClose();
    // Qt goes on to drop it, as it drops every other input to a blocked window.
    return false;
}

} // namespace tessary
