// The window manager's close request, as the X server delivers it: heard for the watched
// window while a modal window blocks it, and for nothing else.
#include "app/window_close_watch.h"

#include <QDialog>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <functional>
#include <string>

using namespace tessary;

namespace {

// Values the test writes into the watch's atom fields. Messages built from them match, while the
// 998 and 999 used in the cases do not.
constexpr uint32_t kProtocols = 301;
constexpr uint32_t kDeleteWindow = 302;

// Builds a format-32 client message addressed to Window, with the protocols value as its type and
// the delete-window value as its first data word: the exact request the watch must hear.
xcb_client_message_event_t CloseRequest(const QWidget &Window)
{
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = static_cast<xcb_window_t>(Window.winId());
    message.type = kProtocols;
    message.data.data32[0] = kDeleteWindow;
    return message;
}

} // namespace

TEST(WindowCloseWatch, HearsOnlyACloseOfItsWindowWhileAModalWindowBlocksIt)
{
    QWidget window, other;
    window.show();
    other.show();
    int heard = 0;
    TWindowCloseWatch watch(window, [&] { ++heard; });
    watch.ProtocolsAtom = kProtocols;
    watch.DeleteWindowAtom = kDeleteWindow;
    // Change turns the default close request into the case. Type is the event type name passed to
    // nativeEventFilter. Heard is the expected outcome while a modal window blocks.
    struct Case {
        const char *Name;
        std::function<void(xcb_client_message_event_t &)> Change;
        QByteArray Type = "xcb_generic_event_t";
        bool Heard = false;
    };
    // Only the first two cases are heard. The 0x80 bit of response_type marks an event sent by a
    // client, and the watch must still recognise the event kind beneath it.
    const Case cases[] = {
        {"the close of the window", [](xcb_client_message_event_t &) {}, "xcb_generic_event_t", true},
        {"with the sent-event bit", [](xcb_client_message_event_t &m) { m.response_type |= 0x80; },
         "xcb_generic_event_t", true},
        {"another window's", [&](xcb_client_message_event_t &m) { m.window = other.winId(); }},
        {"another protocol (a ping)", [](xcb_client_message_event_t &m) { m.data.data32[0] = 999; }},
        {"another message", [](xcb_client_message_event_t &m) { m.type = 998; }},
        {"another format", [](xcb_client_message_event_t &m) { m.format = 8; }},
        {"another kind of event", [](xcb_client_message_event_t &m) { m.response_type = XCB_KEY_PRESS; }},
        {"another platform's event", [](xcb_client_message_event_t &) {}, "windows_generic_MSG"},
    };
    QDialog modal(&window);
    // Each case runs twice. Unblocked, not even the real close request may be heard.
    for (const bool blocked : {false, true}) {
        for (const Case &c : cases) {
            heard = 0;
            xcb_client_message_event_t message = CloseRequest(window);
            c.Change(message);
            qintptr result = 0;
            bool filtered = true;
            const auto send = [&] { filtered = watch.nativeEventFilter(c.Type, &message, &result); };
            if (blocked) {
                // Sent from inside the modal window's own loop, as the X server's events are.
                QTimer::singleShot(0, &modal, [&] {
                    send();
                    modal.reject();
                });
                modal.exec();
            } else {
                send();
            }
            // filtered starts true, so a filter that never ran would fail here.
            EXPECT_FALSE(filtered) << c.Name; // Qt still sees every event
            EXPECT_EQ(heard, blocked && c.Heard ? 1 : 0) << c.Name << (blocked ? ", blocked" : "");
        }
    }
    // Without the display's atoms nothing is heard.
    TWindowCloseWatch deaf(window, [&] { ++heard; });
    heard = 0;
    xcb_client_message_event_t message = CloseRequest(window);
    // Sent from inside the modal loop, as in the blocked cases, so the only difference from the
    // first case is that deaf never had its atom fields set.
    QTimer::singleShot(0, &modal, [&] {
        qintptr result = 0;
        deaf.nativeEventFilter("xcb_generic_event_t", &message, &result);
        modal.reject();
    });
    modal.exec();
    EXPECT_EQ(heard, 0);
}
