// What the tests of stopping a read or a render share: the layer's time limit for one page,
// set for the length of a test, and a cancel that another thread raises a moment after the
// load began, heard through the loading thread's status callback.
#pragma once

#include "platform/imaging/imaging.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace tessary::testing_fixture {

// The layer's limit for the length of one test, put back afterwards.
class RenderLimit
{
public:
    explicit RenderLimit(int ms) : fOld(L_SetRenderTimeLimit(ms)) {}
    ~RenderLimit() { L_SetRenderTimeLimit(fOld); }
    RenderLimit(const RenderLimit &) = delete;
    RenderLimit &operator=(const RenderLimit &) = delete;

private:
    int fOld;
};

// A cancel raised by another thread a moment after the load started, heard through the
// loading thread's status callback.
class LateCancel
{
public:
    LateCancel()
    {
        L_SetStatusCallBack(&LateCancel::Status, this, nullptr, nullptr);
        fTimer = std::thread([this] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            fCancel = true;
        });
    }
    ~LateCancel()
    {
        fTimer.join();
        L_SetStatusCallBack(nullptr, nullptr, nullptr, nullptr);
    }
    LateCancel(const LateCancel &) = delete;
    LateCancel &operator=(const LateCancel &) = delete;

private:
    static L_INT Status(L_INT, void *self)
    {
        return static_cast<LateCancel *>(self)->fCancel ? ERROR_USER_ABORT : SUCCESS;
    }
    std::atomic<bool> fCancel{false};
    std::thread fTimer;
};

enum class Stop { Cancel, TimeLimit };

// Runs a read under the stop given: a cancel a moment after it began (the limit then stays
// long, so that only the cancel can end it), or a limit of 300 ms. Returns what the read
// returned; a bitmap it left is freed and said in leftBitmap, for a stopped read leaves none.
inline L_INT ReadStopped(Stop stop, const std::function<L_INT(BITMAPHANDLE *)> &read, bool *leftBitmap)
{
    RenderLimit limit(stop == Stop::TimeLimit ? 300 : 600000);
    BITMAPHANDLE b{};
    L_INT rc = SUCCESS;
    if (stop == Stop::Cancel) {
        LateCancel cancel;
        rc = read(&b);
    } else {
        rc = read(&b);
    }
    *leftBitmap = BitmapAllocated(b);
    if (*leftBitmap)
        L_FreeBitmap(&b);
    return rc;
}

} // namespace tessary::testing_fixture
