// An open dialog that counts how often it read a file (its file information or a page), so
// that a test or a benchmark sees whether a page was read again; its reads are stopped and
// waited for before it goes.
#pragma once

#include "components/dialogs/dlg_shell_open_adv.h"

#include <atomic>

namespace tessary::testing_fixture {

class CountingDialog : public TdlgShellOpenAdv
{
public:
    ~CountingDialog() override { StopAllReads(); }
    std::atomic<int> Reads{0};

protected:
    bool ReadFileInfo(TKVQLEADImage &image, const QString &name) override
    {
        ++Reads;
        return TdlgShellOpenAdv::ReadFileInfo(image, name);
    }
    bool ReadPage(TKVQLEADImage &image, const QString &name, int bits, int page, int pages) override
    {
        ++Reads;
        return TdlgShellOpenAdv::ReadPage(image, name, bits, page, pages);
    }
};

} // namespace tessary::testing_fixture
