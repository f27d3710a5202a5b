// Hears the window manager ask a window to close while a modal window blocks it. Qt drops
// such a request before the window sees it, so a window that must answer it (a load or a
// comparison waiting behind its busy dialog) learns of it here, on X11.
#pragma once

#include <QAbstractNativeEventFilter>

#include <cstdint>
#include <functional>

class QWidget;

namespace tessary {

class TWindowCloseWatch final : public QAbstractNativeEventFilter
{
public:
    // Watches from now until it goes. OnBlockedClose runs when the window manager asks
    // Window to close while a modal window other than Window blocks it.
    TWindowCloseWatch(QWidget &Window, std::function<void()> OnBlockedClose);
    ~TWindowCloseWatch() override;
    TWindowCloseWatch(const TWindowCloseWatch &) = delete;
    TWindowCloseWatch &operator=(const TWindowCloseWatch &) = delete;

    bool nativeEventFilter(const QByteArray &EventType, void *Message, qintptr *Result) override;

    // The X atoms a close request carries, read from the display at construction; 0 where
    // the program runs on no X display (nothing is then heard).
    uint32_t ProtocolsAtom = 0;
    uint32_t DeleteWindowAtom = 0;

private:
    QWidget &fWindow;
    std::function<void()> fOnBlockedClose;
};

} // namespace tessary
