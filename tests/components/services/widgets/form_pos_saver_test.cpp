/*
 * Tests for the saver that keeps a form's normal rectangle and window state in an INI section
 * named after the form, or in a key store. Each test installs a fixed 1920 x 1080 screen, builds a
 * fresh saver on a form named "Main", and then drives Save, Restore or the Loaded hook. Expected
 * rectangles use left, top, right, bottom, with defaults 10, 20, 627 and 486 unless a test says
 * otherwise. The tests check what is written, what is read back, how off-screen or damaged values
 * land on the screen, and the order of restore, show and save.
 */
#include "components/services/form_pos_saver.h"

#include "components/services/screen_service.h"
#include "components/services/scripted_message_service.h"
#include "platform/stores/ini_file.h"

#include <QFile>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

using namespace tessary;

namespace {

// Screen service with a fixed screen size and a main form rectangle that each test can set.
class FixedScreen : public TScreenService
{
public:
    // The widget is ignored, so every form sees the same 1920 x 1080 screen and the centring
    // numbers below are fixed.
    QSize ScreenSize(const QWidget *) const override { return QSize(1920, 1080); }
    std::optional<QRect> MainFormRect() const override { return mainForm; }
    // When this is empty there is no main form to centre on, and the saver falls back to the
    // screen.
    std::optional<QRect> mainForm;
};

// Reports a placement as a test sets it, for show commands a real window never has.
class InjectedPlacementSaver : public TFormPosSaver
{
public:
    using TFormPosSaver::TFormPosSaver;
    // Returned in place of the window's real placement, so Save sees whatever show command and
    // rectangle the test puts here.
    WINDOWPLACEMENT placement;

protected:
    WINDOWPLACEMENT ReadWindowPlacement() const override { return placement; }
};

// Calls OnShow from showEvent, so a test can act while the form is being shown, before show()
// returns.
class Form : public QWidget
{
public:
    std::function<void()> OnShow;

protected:
    void showEvent(QShowEvent *) override
    {
        if (OnShow)
            OnShow();
    }
};

class FormPosSaverTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The raw pointer stays valid after the move because the service instance owns the object
        // until TearDown clears it.
        auto fixed = std::make_unique<FixedScreen>();
        screen = fixed.get();
        TScreenService::SetInstance(std::move(fixed));
        // The object name becomes the INI section, which is why every expected file starts with
        // [Main].
        form.setObjectName("Main");
    }
    // Clears the global instance so no later test keeps a service whose pointer `screen` would
    // still hold.
    void TearDown() override { TScreenService::SetInstance(nullptr); }
    QString Ini() const { return dir.filePath("tessary.ini"); }
    void WriteIni(const QByteArray &text) const
    {
        QFile f(Ini());
        // A failed open ends only this helper, not the test that called it.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    QByteArray IniText() const
    {
        QFile f(Ini());
        // Returns an empty array when the file is missing.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // With these defaults an empty section restores to the rectangle {10, 20, 637, 506}: right is
    // left plus width and bottom is top plus height.
    void Configure(TFormPosSaver &s) const
    {
        s.SetIniName(Ini());
        s.SetDefaultLeft(10);
        s.SetDefaultTop(20);
        s.SetDefaultWidth(627);
        s.SetDefaultHeight(486);
    }
    // Each test gets its own fixture, so every test starts from a new empty folder and INI file.
    QTemporaryDir dir;
    Form form;
    FixedScreen *screen = nullptr;
};

TEST_F(FormPosSaverTest, SaveWritesTheNormalRectangleAndState)
{
    const struct {
        Qt::WindowStates state;
        const char *stored;
    } cases[] = {{Qt::WindowNoState, "0"},
                 {Qt::WindowMinimized, "1"},
                 {Qt::WindowMaximized, "2"},
                 {Qt::WindowFullScreen, "2"}};
    for (const auto &c : cases) {
        // The state is cleared before the geometry is set, so 100, 50, 800, 600 is the normal
        // rectangle even for the minimized and maximized cases, and Save must write it unchanged.
        form.setWindowState(Qt::WindowNoState);
        form.setGeometry(100, 50, 800, 600);
        form.setWindowState(c.state);
        TFormPosSaver s(&form);
        Configure(s);
        // The Saving callback runs after the saver's own keys, so "Own=value" is expected last in
        // the section.
        s.Saving = [](TKVQSaver &sender) { sender.saveString("Own", "value"); };
        s.Save();
        EXPECT_EQ(IniText(), QByteArray("[Main]\nTop=50\nLeft=100\nWidth=800\nHeight=600\nWindowState=") +
                                 c.stored + "\nOwn=value\n")
            << c.stored;
        // The placement's length field is expected to be 44 in every state.
        EXPECT_EQ(s.WindowPlacement().length, 44u);
    }
}

TEST_F(FormPosSaverTest, AnUnknownShowCommandWritesNoStateAndKeepsTheOldOne)
{
    // The existing WindowState=2 comes first; the expected text keeps it there and appends the new
    // keys after it.
    WriteIni("[Main]\nWindowState=2\n");
    InjectedPlacementSaver s(&form);
    Configure(s);
    // Show command 5 counts as unknown here, so no WindowState is written. The rectangle {1, 2,
    // 301, 402} is saved as width 300 and height 400.
    s.placement.showCmd = 5;
    s.placement.rcNormalPosition = TPlacementRect{1, 2, 301, 402};
    s.Save();
    EXPECT_EQ(IniText(), "[Main]\nWindowState=2\nTop=2\nLeft=1\nWidth=300\nHeight=400\n");
}

TEST_F(FormPosSaverTest, RestoreFromIniWithPlacement)
{
    const struct {
        const char *what;
        QByteArray section;
        std::uint32_t showCmd;
        TWindowState state;
        TPlacementRect rect;
    } cases[] = {
        {"empty section gives the defaults", "", 1, wsNormal, {10, 20, 637, 506}},
        {"stored rectangle",
         "Top=50\nLeft=100\nWidth=800\nHeight=600\nWindowState=0\n",
         1,
         wsNormal,
         {100, 50, 900, 650}},
        {"minimized",
         "Top=50\nLeft=100\nWidth=800\nHeight=600\nWindowState=1\n",
         2,
         wsMinimized,
         {100, 50, 900, 650}},
        {"maximized",
         "Top=50\nLeft=100\nWidth=800\nHeight=600\nWindowState=2\n",
         3,
         wsMaximized,
         {100, 50, 900, 650}},
        {"unknown state keeps the window's command",
         "Top=50\nLeft=100\nWidth=800\nHeight=600\nWindowState=9\n",
         1,
         wsNormal,
         {100, 50, 900, 650}},
        {"missing width uses the default",
         "Top=50\nLeft=100\nHeight=600\n",
         1,
         wsNormal,
         {100, 50, 727, 650}},
        {"zero width and negative height count as missing",
         "Top=50\nLeft=100\nWidth=0\nHeight=-5\n",
         1,
         wsNormal,
         {100, 50, 727, 536}},
        {"saved at left 2500 is centred",
         "Top=100\nLeft=2500\nWidth=800\nHeight=600\n",
         1,
         wsNormal,
         {560, 240, 1360, 840}},
        {"larger than the screen",
         "Top=0\nLeft=0\nWidth=2500\nHeight=1400\n",
         1,
         wsNormal,
         {0, 0, 1920, 1080}},
    };
    // Set once for all cases: a restore with placement only fills WindowPlacement, as the check at
    // the end of each case expects.
    form.setGeometry(5, 5, 300, 200);
    for (const auto &c : cases) {
        // The trailing [Other] section checks that its Top=1 is not read into [Main].
        WriteIni("[Main]\n" + c.section + "[Other]\nTop=1\n");
        TFormPosSaver s(&form);
        Configure(s);
        bool restoringFired = false;
        s.Restoring = [&](TKVQSaver &) { restoringFired = true; };
        s.Restore();
        EXPECT_TRUE(restoringFired) << c.what;
        EXPECT_EQ(s.WindowPlacement().showCmd, c.showCmd) << c.what;
        EXPECT_EQ(s.WindowState(), c.state) << c.what;
        EXPECT_EQ(s.WindowPlacement().rcNormalPosition, c.rect) << c.what;
        EXPECT_EQ(form.geometry(), QRect(5, 5, 300, 200)) << c.what << ": the window itself does not move";
    }
}

// Hand-edited or damaged files: every value is taken as the store gives it (a number out of
// the range of int or no number at all gives the default), without overflow, and the
// window ends up on the screen.
TEST_F(FormPosSaverTest, HostileStoredValuesPlaceTheWindowOnTheScreen)
{
    const struct {
        const char *what;
        QByteArray section;
        TPlacementRect placed; // with placement
        QRect geometry;        // without
    } cases[] = {
        {"left near the top of int plus a width",
         "Top=100\nLeft=2147483000\nWidth=2000\nHeight=600\n",
         {0, 240, 1920, 840},
         QRect(0, 240, 1920, 600)},
        {"every value the top of int",
         "Top=2147483647\nLeft=2147483647\nWidth=2147483647\nHeight=2147483647\n",
         {0, 0, 1920, 1080},
         QRect(0, 0, 1920, 1080)},
        {"corner at the bottom of int",
         "Top=-2147483648\nLeft=-2147483648\nWidth=800\nHeight=600\n",
         {560, 240, 1360, 840},
         QRect(560, 240, 800, 600)},
        {"sizes at the bottom of int count as missing",
         "Top=0\nLeft=0\nWidth=-2147483648\nHeight=-2147483648\n",
         {0, 0, 627, 486},
         QRect(0, 0, 627, 486)},
        {"far left with the widest width",
         "Top=0\nLeft=-2147483000\nWidth=2147483647\nHeight=600\n",
         {0, 240, 1920, 840},
         QRect(0, 240, 1920, 600)},
        {"on the screen but wider than int reaches",
         "Top=10\nLeft=1900\nWidth=2147483647\nHeight=100\n",
         {0, 490, 1920, 590},
         QRect(0, 490, 1920, 100)},
        {"hexadecimal ends of int",
         "Top=0x80000000\nLeft=$7FFFFFFF\nWidth=0x7FFFFFFF\nHeight=0xFFFFFFFF\n",
         {0, 297, 1920, 783},
         QRect(0, 297, 1920, 486)},
        {"numbers beyond int are no numbers",
         "Top=50\nLeft=99999999999\nWidth=800\nHeight=-99999999999\n",
         {10, 50, 810, 536},
         QRect(10, 50, 800, 486)},
        {"no numbers at all",
         "Top=1e3\nLeft=abc\nWidth=12px\nHeight=\n",
         {10, 20, 637, 506},
         QRect(10, 20, 627, 486)},
    };
    for (const auto &c : cases) {
        for (const bool placement : {true, false}) {
            // The trace names the case and the mode on every failing check inside this loop.
            SCOPED_TRACE(std::string(c.what) + (placement ? ", with placement" : ", without"));
            WriteIni("[Main]\n" + c.section);
            // Without placement Restore moves the form, so its geometry is reset before each pass.
            form.setGeometry(5, 5, 300, 200);
            TFormPosSaver s(&form);
            Configure(s);
            s.SetUsePlacement(placement);
            s.Restore();
            if (placement)
                EXPECT_EQ(s.WindowPlacement().rcNormalPosition, c.placed);
            else
                EXPECT_EQ(form.geometry(), c.geometry);
        }
    }
}

TEST_F(FormPosSaverTest, RestoreWithoutPlacementMovesTheForm)
{
    // Cases where Restore sets the form's geometry directly. Off the screen, left 2500 is centred:
    // (1920 - 800) / 2 = 560 and (1080 - 600) / 2 = 240.
    const struct {
        const char *what;
        QByteArray section;
        QRect geometry;
    } cases[] = {
        {"empty section", "", QRect(10, 20, 627, 486)},
        {"stored", "Top=50\nLeft=100\nWidth=800\nHeight=600\n", QRect(100, 50, 800, 600)},
        {"off the screen", "Top=50\nLeft=2500\nWidth=800\nHeight=600\n", QRect(560, 240, 800, 600)},
        {"zero size counts as missing", "Top=50\nLeft=100\nWidth=0\nHeight=0\n", QRect(100, 50, 627, 486)},
    };
    for (const auto &c : cases) {
        WriteIni("[Main]\n" + c.section);
        TFormPosSaver s(&form);
        Configure(s);
        s.SetUsePlacement(false);
        s.Restore();
        EXPECT_EQ(form.geometry(), c.geometry) << c.what;
    }
}

// Configure is not called, so every default is zero. The missing width and height then keep the
// form's own 300 x 200, and the top-left corner comes from the file, giving {100, 50, 400, 250}.
TEST_F(FormPosSaverTest, ZeroDefaultsKeepTheWindowsOwnSize)
{
    WriteIni("[Main]\nTop=50\nLeft=100\nWidth=0\n");
    form.setGeometry(5, 5, 300, 200);
    TFormPosSaver s(&form);
    s.SetIniName(Ini());
    s.Restore();
    EXPECT_EQ(s.WindowPlacement().rcNormalPosition, (TPlacementRect{100, 50, 400, 250}));
}

// Stores into a key store redirected to a temporary folder. The form is saved maximized at x 2500,
// beyond the 1920-pixel screen. The test expects the restore to keep the maximized state and to
// replace the rectangle with the defaults {10, 20, 637, 506}.
TEST_F(FormPosSaverTest, RegistryStoreReplacesAnOffScreenCorner)
{
    QTemporaryDir keys;
    KeyStore::SetFolderOverride(keys.path());
    TFormPosSaver s(&form);
    Configure(s);
    s.SetUseRegistry(true);
    s.SetRegRootKey(_CURRENT_USER);
    s.SetRegKey("Software\\Tessary\\Main");
    form.setGeometry(2500, 100, 800, 600);
    form.setWindowState(Qt::WindowMaximized);
    s.Save();
    form.setWindowState(Qt::WindowNoState);
    s.Restore();
    EXPECT_EQ(s.WindowState(), wsMaximized);
    EXPECT_EQ(s.WindowPlacement().showCmd, SW_SHOWMAXIMIZED);
    EXPECT_EQ(s.WindowPlacement().rcNormalPosition, (TPlacementRect{10, 20, 637, 506}));
    // Clears the stored keys and the folder override, so later tests use neither.
    KeyStore::Reset();
    KeyStore::SetFolderOverride(QString());
}

// Default centring moves the default corner only when Loaded runs with HookShowClose set. On the
// screen: (1920 - 627) / 2 = 646 and (1080 - 486) / 2 = 297. On the main form QRect(100, 100,
// 1027, 686): 100 + (1027 - 627) / 2 = 300 and 100 + (686 - 486) / 2 = 200. Without a main form
// rectangle, or with ApplicationCenter off, the screen is used. Without the hook, 10 and 20 stay.
TEST_F(FormPosSaverTest, DefaultCenterBelongsToTheHookingStep)
{
    const struct {
        bool hook, appCenter;
        std::optional<QRect> mainForm;
        int left, top;
    } cases[] = {
        {true, false, std::nullopt, 646, 297},
        {true, false, QRect(0, 0, 800, 600), 646, 297},
        {true, true, QRect(100, 100, 1027, 686), 300, 200},
        {true, true, std::nullopt, 646, 297},
        {false, false, std::nullopt, 10, 20},
    };
    for (const auto &c : cases) {
        // Set through the raw pointer, because the service instance owns the screen.
        screen->mainForm = c.mainForm;
        Form f;
        TFormPosSaver s(&f);
        Configure(s);
        s.SetDefaultCenter(true);
        s.SetApplicationCenter(c.appCenter);
        s.SetHookShowClose(c.hook);
        s.Loaded();
        EXPECT_EQ(s.DefaultLeft(), c.left) << c.hook << c.appCenter;
        EXPECT_EQ(s.DefaultTop(), c.top) << c.hook << c.appCenter;
    }
}

// Loaded hooks the form, so the restore runs before showEvent and the save runs on close. OnShow
// applies the placement, so the stored rectangle is on the form once show() returns.
TEST_F(FormPosSaverTest, HooksRestoreBeforeTheFormsShowAndSaveOnClose)
{
    WriteIni("[Main]\nTop=50\nLeft=100\nWidth=800\nHeight=600\nWindowState=0\n");
    TFormPosSaver s(&form);
    Configure(s);
    QStringList order;
    s.Restoring = [&](TKVQSaver &) { order << "restore"; };
    s.Saving = [&](TKVQSaver &) { order << "save"; };
    form.OnShow = [&] {
        order << "show";
        s.ApplyPlacement();
    };
    s.Loaded();
    // A second Loaded must not hook twice; the expected order has one restore and one save.
    s.Loaded(); // hooks once only
    form.show();
    EXPECT_EQ(form.geometry(), QRect(100, 50, 800, 600));
    // Moved after the show, so the values read back below can only come from the save on close.
    form.setGeometry(120, 70, 700, 500);
    form.close();
    EXPECT_EQ(order, QStringList({"restore", "show", "save"}));
    IniFile ini(Ini());
    EXPECT_EQ(ini.ReadInteger("Main", "Left", 0), 120);
    EXPECT_EQ(ini.ReadInteger("Main", "Width", 0), 700);
}

TEST_F(FormPosSaverTest, AFailedSaveOnCloseIsReportedAndTheFormStillCloses)
{
    TScriptedMessageService messages;
    // Messages shown in this test go to the scripted service, which records them for the checks
    // below.
    TMessageServiceScope scope(messages);
    TFormPosSaver s(&form);
    // The folder does not exist, so the read on show finds no file and the write on close fails.
    s.SetIniName(dir.filePath("no-such-folder/tessary.ini"));
    s.Loaded();
    form.show();
    EXPECT_TRUE(messages.Shown().empty()) << "reading a missing file is no error";
    form.close();
    EXPECT_FALSE(form.isVisible());
    ASSERT_EQ(messages.Shown().size(), 1u);
    EXPECT_EQ(messages.Shown()[0].Icon, TMsgIcon::Warning);
    EXPECT_EQ(messages.Shown()[0].Text, "Unable to write to " + dir.filePath("no-such-folder/tessary.ini"));
}

// ApplyPlacement turns the show command into a window state and the right and bottom edges into a
// size: {30, 40, 530, 440} becomes QRect(30, 40, 500, 400).
TEST_F(FormPosSaverTest, ApplyPlacementSetsGeometryAndState)
{
    TFormPosSaver s(&form);
    WINDOWPLACEMENT wp;
    wp.showCmd = SW_SHOWMAXIMIZED;
    wp.rcNormalPosition = TPlacementRect{30, 40, 530, 440};
    s.SetWindowPlacement(wp);
    s.ApplyPlacement();
    EXPECT_TRUE(form.windowState() & Qt::WindowMaximized);
    wp.showCmd = SW_SHOWNORMAL;
    s.SetWindowPlacement(wp);
    s.ApplyPlacement();
    EXPECT_EQ(form.windowState(), Qt::WindowNoState);
    EXPECT_EQ(form.geometry(), QRect(30, 40, 500, 400));
}

} // namespace
