// An open dialog that counts how often it read a file (its file information and its pages,
// apart), so that a test or a benchmark sees whether a page was read again, and whose Alt key
// is the test's to hold. Its reads run on the dialog's reading thread; they are stopped and
// waited for before it goes.
#pragma once

#include "components/dialogs/dlg_shell_open_adv.h"

#include <atomic>

namespace tessary::testing_fixture {

class CountingDialog : public TdlgShellOpenAdv
{
public:
    ~CountingDialog() override { StopAllReads(); }
    std::atomic<int> InfoReads{0};
    std::atomic<int> PageReads{0};
    bool Alt = false;
    int Reads() const { return InfoReads + PageReads; }

protected:
    bool ReadFileInfo(TKVQLEADImage &image, const QString &name) override
    {
        ++InfoReads;
        return TdlgShellOpenAdv::ReadFileInfo(image, name);
    }
    bool ReadPage(TKVQLEADImage &image, const QString &name, int bits, int page, int pages) override
    {
        ++PageReads;
        return TdlgShellOpenAdv::ReadPage(image, name, bits, page, pages);
    }
    bool AltHeld() const override { return Alt; }
};

} // namespace tessary::testing_fixture
