// A plain flag against re-entry through nested event processing (modal dialogs, waits that
// let events through), not a lock between threads.
#pragma once

namespace tessary {

// Sets the flag for its lifetime unless it was already set; then it holds nothing and the
// command it guards does nothing.
class TBusyFlagGuard
{
public:
    explicit TBusyFlagGuard(bool &flag) : fFlag(flag), fAcquired(!flag) { fFlag = true; }
    ~TBusyFlagGuard()
    {
        if (fAcquired)
            fFlag = false;
    }
    TBusyFlagGuard(const TBusyFlagGuard &) = delete;
    TBusyFlagGuard &operator=(const TBusyFlagGuard &) = delete;
    explicit operator bool() const { return fAcquired; }

private:
    bool &fFlag;
    bool fAcquired;
};

} // namespace tessary
