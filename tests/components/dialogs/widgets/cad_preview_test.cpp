#include "components/dialogs/dlg_shell_open_adv.h"
#include "components/dialogs/jam_shell_list.h"
#include "components/dialogs/kvq_cad_navigator.h"
#include "components/dialogs/preview_pane.h"
#include "components/services/scripted_message_service.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>

#include <vector>

#include <gtest/gtest.h>

using namespace tessary;

namespace {

void Write(const QString &Path, const QByteArray &Data)
{
    QFile f(Path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(Data);
}

class CadPreview : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fOldHome = qgetenv("HOME");
        qputenv("HOME", fHome.path().toLocal8Bit());
        root = QDir::cleanPath(fTree.path());
        Write(root + "/plan.dxf", "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n0\n10\n0\n20\n0\n11\n100\n21\n50\n"
                                  "0\nENDSEC\n0\nEOF\n");
        Write(root + "/plot.plt", "IN;SP1;PU0,0;PD1000,0,1000,1000,0,1000,0,0;");
        Write(root + "/old.dwg", "AC1015 binary drawing");
        Write(root + "/broken.dxf", "garbage");
        dlg = std::make_unique<TdlgShellOpenAdv>();
        dlg->resize(900, 600);
        dlg->show();
        dlg->ShellList()->SetPath(root);
    }
    void TearDown() override
    {
        dlg.reset();
        qputenv("HOME", fOldHome);
    }
    void Preview(const QString &Name)
    {
        dlg->ShellList()->SetSelected(root + "/" + Name);
        dlg->LoadPreview();
    }

    QTemporaryDir fHome, fTree;
    QByteArray fOldHome;
    QString root;
    TScriptedMessageService boxes;
    TMessageServiceScope scope{boxes};
    std::unique_ptr<TdlgShellOpenAdv> dlg;
};

} // namespace

TEST_F(CadPreview, ReadableDrawingsAreShownAndOthersSayWhy)
{
    struct Case {
        const char *name;
        bool shown;
        const char *reason;
    } cases[] = {
        {"plan.dxf", true, ""},
        {"old.dwg", false, "DWG drawings cannot be read"},
        {"plot.plt", true, ""},
        {"broken.dxf", false, "cannot be read as a DXF"},
    };
    for (const Case &c : cases) {
        Preview(c.name);
        TKVQCadNavigator *nav = dlg->CadPreview();
        EXPECT_EQ(!nav->isHidden(), c.shown) << c.name;
        EXPECT_EQ(dlg->LoadErrorLabel()->isHidden(), c.shown) << c.name;
        EXPECT_EQ(dlg->LoadErrorLabel()->text(), "Unable to Load Drawing");
        EXPECT_TRUE(dlg->PreviewImage()->isHidden()) << c.name;
        if (c.shown) {
            ASSERT_NE(nav->Drawing(), nullptr) << c.name;
            EXPECT_EQ(dlg->LastOpen(), fo_CAD);
            EXPECT_EQ(dlg->LoadedDrawing(), root + "/" + c.name);
            // Something dark was drawn on the white preview.
            QImage img(nav->size().expandedTo(QSize(50, 50)), QImage::Format_RGB32);
            nav->resize(img.size());
            nav->render(&img);
            int ink = 0;
            for (int y = 0; y < img.height(); ++y)
                for (int x = 0; x < img.width(); ++x)
                    ink += qGray(img.pixel(x, y)) < 128;
            EXPECT_GT(ink, 20) << c.name;
        } else {
            EXPECT_TRUE(dlg->LoadErrorLabel()->toolTip().contains(c.reason)) << c.name;
        }
    }
}

TEST(CadNavigator, HeldKeysPickTheToolAndItsCursor)
{
    struct Case {
        int tool, shift, ctrl, ctrlShift;
        Qt::KeyboardModifiers keys;
        TCursor before, cursor;
        bool mouseRect, isTakeoff;
    } cases[] = {
        {0, 0, 0, 0, {}, crKVQHand, 1781, false, true},
        {0, 3, 0, 0, Qt::ShiftModifier, crDefault, crKVQHand, false, false},
        {0, 0, 2, 0, Qt::ControlModifier, crDefault, crKVQZoomSelection, true, false},
        {0, 1, 1, 4, Qt::ShiftModifier | Qt::ControlModifier, crDefault, crKVQZoomIn, false, false},
        {5, 0, 0, 0, {}, crDefault, crKVQHand, false, false},
        // Tool 6 has no cursor of its own: the one shown stays, and no zoom rectangle.
        {6, 0, 0, 0, {}, crKVQZoomSelection, crKVQZoomSelection, false, false},
    };
    for (const Case &c : cases) {
        TKVQCadNavigator nav;
        nav.SetTakeoffCursor(1781);
        // Put the cursor the case starts from in place through a tool that shows it.
        if (c.before == crKVQHand) {
            nav.Tool = 3;
            nav.UpdateCursor({});
        } else if (c.before == crKVQZoomSelection) {
            nav.Tool = 2;
            nav.UpdateCursor({});
        }
        nav.Tool = c.tool;
        nav.ToolShift = c.shift;
        nav.ToolControl = c.ctrl;
        nav.ToolControlShift = c.ctrlShift;
        std::vector<bool> reports;
        nav.OnUpdateCursor = [&](bool takeoff, QObject *) { reports.push_back(takeoff); };
        nav.UpdateCursor(TShiftState{c.keys, {}});
        EXPECT_EQ(nav.CursorNumber(), c.cursor) << c.tool << "/" << c.shift;
        EXPECT_EQ(nav.MouseRect(), c.mouseRect) << c.tool << "/" << c.shift;
        EXPECT_EQ(reports, std::vector<bool>{c.isTakeoff}) << c.tool << "/" << c.shift;
    }
}

TEST(CadNavigator, RotationIsRecordedAndLayoutsAreChecked)
{
    TKVQCadNavigator nav;
    EXPECT_EQ(nav.Pages, 1);
    EXPECT_EQ(nav.PageNo, 1);
    nav.SetRotation(9000);
    EXPECT_EQ(nav.Rotation(), 9000);
    EXPECT_FALSE(nav.SetCurrentLayout(0)); // nothing loaded
    EXPECT_EQ(nav.Drawing(), nullptr);
}
