/*
 * Destroys a drawing on one worker thread, started on the first Take, or on the caller's thread
 * when the worker already holds or is freeing one. Take, Run and Idle share fPending and fBusy
 * under fLock; the static instance's destructor stops and joins the worker.
 */
#include "platform/cad/cad_disposal.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace tessary {

namespace {

class Disposal
{
public:
    ~Disposal()
    {
        {
            std::lock_guard lock(fLock);
            // Set under the lock so Run's wait cannot miss it; a drawing still pending is freed
            // before Run returns.
            fQuit = true;
        }
        fWake.notify_one();
        if (fThread.joinable())
            fThread.join();
    }

    // False when a drawing is still being freed: the caller frees this one itself.
    bool Take(TCadDrawing &Drawing)
    {
        std::lock_guard lock(fLock);
        // Refused while one waits or is being freed, and once the destructor has begun.
        if (fPending || fBusy || fQuit)
            return false;
        fPending = std::make_unique<TCadDrawing>(std::move(Drawing));
        if (!fThread.joinable())
            fThread = std::thread([this] { Run(); });
        fWake.notify_one();
        return true;
    }

    bool Idle()
    {
        std::lock_guard lock(fLock);
        return !fPending && !fBusy;
    }

private:
    void Run()
    {
        std::unique_lock lock(fLock);
        for (;;) {
            fWake.wait(lock, [this] { return fPending || fQuit; });
            if (!fPending)
                return;
            std::unique_ptr<TCadDrawing> work = std::move(fPending);
            fBusy = true;
            // Freed outside the lock, so Take and Idle do not wait for it; fBusy keeps Take
            // refusing meanwhile.
            lock.unlock();
            work.reset();
            lock.lock();
            fBusy = false;
        }
    }

    std::mutex fLock;
    std::condition_variable fWake;
    std::unique_ptr<TCadDrawing> fPending;
    bool fBusy = false;
    bool fQuit = false;
    std::thread fThread;
};

Disposal &TheDisposal()
{
    static Disposal disposal;
    return disposal;
}

} // namespace

void DisposeCadDrawing(TCadDrawing &&Drawing)
{
    // On a refusal, assigning an empty drawing frees the paths here.
    if (!TheDisposal().Take(Drawing))
        Drawing = TCadDrawing();
}

bool CadDisposalIdle()
{
    return TheDisposal().Idle();
}

} // namespace tessary
