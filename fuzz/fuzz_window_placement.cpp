// The window placement reader on a hand-edited settings file or key store: whatever the keys
// "Top", "Left", "Width", "Height" and "WindowState" hold, the window is placed on the screen
// with a size, with and without a placement record.
#include "components/services/form_placement.h"
#include "fuzz_support.h"
#include "platform/stores/key_store.h"

#include <QDir>

using namespace tessary;

namespace {

const QSize kScreen(1920, 1080);
const QRect kDesktop(-1280, -200, 3200, 1280); // a second screen left of the first, set higher
const TFormBounds kDefaults{10, 20, 627, 486};
const TFormBounds kCurrent{5, 5, 300, 200};

void CheckPlaced(TKVQSaver &saver)
{
    const TFormBounds stored = ReadStoredBounds(saver, kDefaults, kCurrent, kDesktop, kScreen);
    ShowCmdForStoredState(saver.restoreInteger(QStringLiteral("WindowState"), 0));

    TPlacementRect r = RectOfBounds(stored);
    FitToScreen(r, kScreen);
    fuzz::Check(r.left >= 0 && r.top >= 0 && r.right <= kScreen.width() && r.bottom <= kScreen.height() &&
                    r.right > r.left && r.bottom > r.top,
                "a placement off the screen or without a size");

    TFormBounds b = stored;
    FitToScreen(b, kScreen);
    fuzz::Check(b.Left >= 0 && b.Top >= 0 && b.Left <= kScreen.width() && b.Top <= kScreen.height() &&
                    b.Width > 0 && b.Height > 0 && b.Width <= kScreen.width() && b.Height <= kScreen.height(),
                "a window off the screen or without a size");
}

} // namespace

void tessary::fuzz::SetUp()
{
    QDir().mkpath(Folder() + QStringLiteral("/keys"));
    KeyStore::SetFolderOverride(Folder() + QStringLiteral("/keys"));
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *Data, std::size_t Size)
{
    const QByteArray bytes = fuzz::Bytes(Data, Size);
    fuzz::RestoreIni(fuzz::WriteInput(QStringLiteral("settings.ini"), bytes), QStringLiteral("Main"),
                     CheckPlaced);

    // The same bytes as the key store's root file, read through the registry kind of store.
    KeyStore::Reset();
    fuzz::WriteInput(QStringLiteral("keys/HKEY_CURRENT_USER.json"), bytes);
    TKVQSaver saver;
    saver.SetUseRegistry(true);
    saver.SetRegRootKey(_CURRENT_USER);
    saver.SetRegKey(QStringLiteral("Software\\Tessary\\Main"));
    saver.Restoring = CheckPlaced;
    try {
        saver.Restore();
    } catch (const ERegistryException &) {
        // a file the store cannot read cannot be written either: the key is not there
    }
    return 0;
}
