#include "components/dialogs/dlg_shell_open_adv.h"
#include "components/dialogs/jam_shell_list.h"
#include "components/dialogs/kvq_cad_navigator.h"
#include "components/dialogs/preview_pane.h"
#include "components/services/scripted_message_service.h"
#include "tests/platform/cad/cad_fixtures.h"

#include <QApplication>
#include <QDir>
#include <QEnterEvent>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <vector>

#include <gtest/gtest.h>

using namespace tessary;

namespace {

// Dark pixels of Img within Area.
int InkIn(const QImage &Img, const QRect &Area)
{
    int ink = 0;
    for (int y = Area.top(); y <= Area.bottom(); ++y)
        for (int x = Area.left(); x <= Area.right(); ++x)
            ink += qGray(Img.pixel(x, y)) < 128;
    return ink;
}

void Write(const QString &Path, const QByteArray &Data)
{
    QFile f(Path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(Data);
}

// Starts reading File and waits until the worker hands the drawing back (a generous wait,
// not a measure of speed); false when it was refused.
bool Load(TKVQCadNavigator &Nav, const QString &File)
{
    Nav.LoadFromFile(File);
    EXPECT_TRUE(Nav.Reading());
    EXPECT_EQ(Nav.Drawing(), nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !Nav.Reading(); }, 60'000));
    return Nav.Drawing() != nullptr;
}

// Paints the navigator into Img, waits for a picture being made on the worker thread (a
// generous wait, not a measure of speed) and paints again.
void RenderWhenReady(TKVQCadNavigator &Nav, QImage &Img)
{
    Nav.render(&Img);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Nav.PictureReady(); }, 60'000));
    Nav.render(&Img);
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
        Write(root + "/sheet.dxf",
              "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n0\n67\n1\n10\n0\n20\n0\n11\n10\n21\n10\n"
              "0\nENDSEC\n0\nEOF\n");
        Write(root + "/self.dxf",
              "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n2\nA\n0\nINSERT\n2\nA\n0\nENDBLK\n0\nENDSEC\n"
              "0\nSECTION\n2\nENTITIES\n0\nINSERT\n2\nA\n0\nENDSEC\n0\nEOF\n");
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
    // Previews the file and waits until its drawing has been read, or refused.
    void Preview(const QString &Name)
    {
        dlg->ShellList()->SetSelected(root + "/" + Name);
        dlg->LoadPreview();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !dlg->CadPreview()->Reading(); }, 60'000))
            << Name.toStdString();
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
        {"self.dxf", false, "block \u201CA\u201D inserts itself"},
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
            RenderWhenReady(*nav, img);
            EXPECT_GT(InkIn(img, img.rect()), 20) << c.name;
        } else {
            EXPECT_TRUE(dlg->LoadErrorLabel()->toolTip().contains(QString::fromUtf8(c.reason))) << c.name;
        }
    }
}

TEST_F(CadPreview, ShowingTheDialogAgainHidesTheOldPreviewButKeepsTheDrawing)
{
    Preview("plan.dxf");
    TKVQCadNavigator *nav = dlg->CadPreview();
    ASSERT_FALSE(nav->isHidden());
    EXPECT_TRUE(dlg->Reloaded());
    const TCadDrawing *read = dlg->CADGraphic();
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(dlg->DefaultLayout(), 0);
    dlg->reject();
    dlg->show();
    EXPECT_TRUE(nav->isHidden());
    EXPECT_EQ(dlg->CADGraphic(), read);
    // Selecting the same file again shows it without reading it again.
    dlg->SetReloaded(false);
    Preview("plan.dxf");
    EXPECT_FALSE(nav->isHidden());
    EXPECT_FALSE(dlg->Reloaded());
    EXPECT_EQ(dlg->CADGraphic(), read);
}

TEST_F(CadPreview, ALayoutWithNothingToDrawSaysSo)
{
    Preview("sheet.dxf");
    TKVQCadNavigator *nav = dlg->CadPreview();
    ASSERT_FALSE(nav->isHidden());
    EXPECT_EQ(nav->CurrentLayout(), 0);
    EXPECT_EQ(nav->NothingToDrawText(),
              QStringLiteral("The layout \u201CModel\u201D holds nothing to draw."));
    nav->resize(300, 200);
    QImage img(nav->size(), QImage::Format_RGB32);
    RenderWhenReady(*nav, img);
    EXPECT_GT(InkIn(img, img.rect()), 50); // the words
    Preview("plan.dxf");
    EXPECT_TRUE(nav->NothingToDrawText().isEmpty());
}

TEST_F(CadPreview, ModelIsShownEvenWhenTheFileDefaultsToItsPaperLayout)
{
    Write(root + "/both.dxf", "0\nSECTION\n2\nHEADER\n9\n$TILEMODE\n70\n0\n0\nENDSEC\n"
                              "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n0\n10\n0\n20\n0\n11\n5\n21\n5\n"
                              "0\nLINE\n8\n0\n67\n1\n10\n0\n20\n0\n11\n9\n21\n1\n0\nENDSEC\n0\nEOF\n");
    Preview("both.dxf");
    ASSERT_NE(dlg->CADGraphic(), nullptr);
    EXPECT_EQ(dlg->CADGraphic()->DefaultLayoutIndex, 1);
    EXPECT_EQ(dlg->DefaultLayout(), 0);
    EXPECT_EQ(dlg->CadPreview()->CurrentLayout(), 0);
}

TEST_F(CadPreview, ADrawingSavedAgainIsReadAgain)
{
    Preview("plan.dxf");
    ASSERT_NE(dlg->CADGraphic(), nullptr);
    ASSERT_EQ(dlg->CADGraphic()->Layouts[0].Paths.size(), 1u);
    struct Case {
        const char *what;
        bool rewrite;
        std::size_t lines;
        bool read;
    } cases[] = {
        {"unchanged", false, 1, false}, {"saved again", true, 2, true}, {"unchanged since", false, 2, false}};
    for (const Case &c : cases) {
        // Shown again, the dialog previews the file it holds once more.
        dlg->reject();
        dlg->show();
        if (c.rewrite) {
            Write(root + "/plan.dxf",
                  "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n0\n10\n0\n20\n0\n11\n100\n21\n50\n"
                  "0\nLINE\n8\n0\n10\n0\n20\n50\n11\n100\n21\n0\n0\nENDSEC\n0\nEOF\n");
            // Later than the first write by more than any file system's clock step.
            QFile f(root + "/plan.dxf");
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            f.setFileTime(QDateTime::currentDateTime().addSecs(5), QFileDevice::FileModificationTime);
        }
        dlg->SetReloaded(false);
        Preview("plan.dxf");
        ASSERT_NE(dlg->CADGraphic(), nullptr) << c.what;
        EXPECT_EQ(dlg->CADGraphic()->Layouts[0].Paths.size(), c.lines) << c.what;
        EXPECT_EQ(dlg->Reloaded(), c.read) << c.what;
    }
}

TEST_F(CadPreview, ADrawingThatEndsEarlyIsShownWithANote)
{
    Write(root + "/cut.dxf", "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n0\n10\n0\n20\n0\n11\n100\n21\n50\n"
                             "0\nLINE\n8\n0\n10\n0\n20\n50\n11\n10");
    Preview("cut.dxf");
    TKVQCadNavigator *nav = dlg->CadPreview();
    ASSERT_FALSE(nav->isHidden());
    ASSERT_NE(nav->Drawing(), nullptr);
    EXPECT_EQ(nav->Drawing()->Layouts[0].Paths.size(), 1u);
    EXPECT_TRUE(nav->Warning().contains("ends early")) << nav->Warning().toStdString();
    // The note is written below the picture: dark pixels in the bottom band.
    nav->resize(300, 200);
    QImage img(nav->size(), QImage::Format_RGB32);
    RenderWhenReady(*nav, img);
    EXPECT_GT(InkIn(img, QRect(0, 170, img.width(), img.height() - 170)), 50);
    Preview("plan.dxf");
    EXPECT_TRUE(nav->Warning().isEmpty());
}

TEST_F(CadPreview, LeavingTheNavigatorRestoresTheDefaultCursor)
{
    Preview("plan.dxf");
    TKVQCadNavigator *nav = dlg->CadPreview();
    nav->Tool = 3;
    nav->UpdateCursor({});
    ASSERT_EQ(nav->CursorNumber(), crKVQHand);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(nav, &leave);
    EXPECT_EQ(nav->CursorNumber(), crDefault);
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

TEST(CadNavigator, ShiftAndCtrlChangeTheCursorWhileTheMouseRests)
{
    QWidget window;
    window.resize(200, 200);
    auto *nav = new TKVQCadNavigator(&window);
    nav->resize(200, 200);
    window.show();
    nav->SetTakeoffCursor(1781);
    nav->ToolShift = 3;
    nav->ToolControl = 2;
    std::vector<bool> reports;
    nav->OnUpdateCursor = [&](bool takeoff, QObject *) { reports.push_back(takeoff); };
    QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
    QApplication::sendEvent(nav, &enter);
    EXPECT_EQ(nav->CursorNumber(), 1781);
    QTest::keyPress(&window, Qt::Key_Shift, Qt::NoModifier);
    EXPECT_EQ(nav->CursorNumber(), crKVQHand);
    QTest::keyRelease(&window, Qt::Key_Shift, Qt::ShiftModifier);
    EXPECT_EQ(nav->CursorNumber(), 1781);
    QTest::keyPress(&window, Qt::Key_Control, Qt::NoModifier);
    EXPECT_EQ(nav->CursorNumber(), crKVQZoomSelection);
    EXPECT_TRUE(nav->MouseRect());
    QTest::keyRelease(&window, Qt::Key_Control, Qt::ControlModifier);
    EXPECT_FALSE(nav->MouseRect());
    ASSERT_FALSE(reports.empty());
    EXPECT_TRUE(reports.back());
    // Once the mouse has left, the keys no longer change it.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(nav, &leave);
    QTest::keyPress(&window, Qt::Key_Shift, Qt::NoModifier);
    EXPECT_EQ(nav->CursorNumber(), 1781);
    QTest::keyRelease(&window, Qt::Key_Shift, Qt::ShiftModifier);
}

TEST(CadNavigator, RotationRecordAndConversions)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("square.dxf");
    // A frame from (0, 0) to (100, 100): at 208 x 208 one unit is two pixels.
    Write(file, "0\nSECTION\n2\nENTITIES\n0\nLWPOLYLINE\n8\n0\n90\n4\n70\n1\n10\n0\n20\n0\n10\n100\n20\n0\n"
                "10\n100\n20\n100\n10\n0\n20\n100\n0\nENDSEC\n0\nEOF\n");
    TKVQCadNavigator nav;
    nav.resize(208, 208);
    ASSERT_TRUE(Load(nav, file)) << nav.LastError().toStdString();
    EXPECT_DOUBLE_EQ(nav.ScaleX(), 2);
    EXPECT_DOUBLE_EQ(nav.ScaleY(), 2);
    EXPECT_DOUBLE_EQ(nav.AbsWidth(), 100);
    EXPECT_DOUBLE_EQ(nav.AbsHeight(), 100);
    const TFRect e = nav.Extents();
    EXPECT_EQ((std::vector<double>{e.Left, e.Top, e.Right, e.Bottom}), (std::vector<double>{0, 100, 100, 0}));
    EXPECT_EQ(nav.PictureRect(), QRect(4, 4, 200, 200));
    EXPECT_EQ(nav.PictureRectCenter(), QRect(4, 4, 200, 200).center());
    EXPECT_EQ(nav.OriginX(), 4);
    EXPECT_EQ(nav.OriginY(), 4);
    EXPECT_EQ(nav.PictureWidth(), 208);
    EXPECT_EQ(nav.PictureHeight(), 208);
    EXPECT_EQ(nav.IntGetPoint({10, 20, 0}), QPoint(24, 164));
    EXPECT_EQ(nav.GetDrawingPoint(24, 164), (TKVQRealPoint{10, 20}));
    EXPECT_EQ(nav.PointScreenToDrawing(QPoint(204, 4)), (TKVQRealPoint{100, 100}));
    EXPECT_DOUBLE_EQ(nav.XScreenToDrawing(54), 25);
    EXPECT_DOUBLE_EQ(nav.YScreenToDrawing(54), 75);

    struct Step {
        const char *what;
        std::function<void()> act;
        int rotation;
        int x10, y30; // XDrawingToScreen(10), YDrawingToScreen(30)
    } steps[] = {
        {"unturned", [] {}, 0, 24, 144},
        // The record changes, the picture does not: the axes swap for a quarter turn only.
        {"Rotation 9000 recorded", [&] { nav.SetRotation(9000); }, 9000, 184, 64},
        {"Rotation 27000 recorded", [&] { nav.SetRotation(27000); }, 27000, 24, 144},
        {"Rotation -9000 recorded", [&] { nav.SetRotation(-9000); }, -9000, 184, 64},
        {"Rotation 0 restores", [&] { nav.SetRotation(0); }, 0, 24, 144},
    };
    for (const Step &s : steps) {
        s.act();
        EXPECT_EQ(nav.Rotation(), s.rotation) << s.what;
        EXPECT_EQ(nav.XDrawingToScreen(10), s.x10) << s.what;
        EXPECT_EQ(nav.YDrawingToScreen(30), s.y30) << s.what;
    }
    // Two quarter turns clockwise: the record is -18000 and the picture is upside down; X is
    // X again.
    nav.DoRotation(-9000);
    nav.DoRotation(-9000);
    EXPECT_EQ(nav.Rotation(), -18000);
    const QPoint p = nav.IntGetPoint({10, 10, 0});
    EXPECT_EQ(nav.XDrawingToScreen(10), p.x());
    EXPECT_EQ(nav.YDrawingToScreen(10), p.y());
    EXPECT_GT(p.x(), nav.IntGetPoint({90, 90, 0}).x());
    EXPECT_GT(nav.IntGetPoint({90, 90, 0}).y(), p.y());
    // The control takes the turned picture's size with its border.
    EXPECT_EQ(nav.size(), QSize(208, 208));
    nav.SetRotation(0);
    EXPECT_LT(nav.IntGetPoint({10, 10, 0}).x(), nav.IntGetPoint({90, 90, 0}).x());
}

TEST(CadNavigatorThreads, APictureCutShortSaysSo)
{
    QTemporaryDir dir;
    // A thousand short lines arrayed 95 x 95 times in a wide strip (the bottom of the preview
    // stays blank unless the words are there), and the files that once froze the dialog.
    QByteArray lines;
    for (int i = 0; i < 1000; ++i)
        lines += test::Line(i % 10, i / 10, i % 10 + 5, i / 10 + 3);
    std::vector<test::THostileDrawing> files = test::HostileDrawings();
    files.push_back(
        {"a thousand lines arrayed 95 x 95 times",
         test::Dxf(test::Block("B", lines), test::Insert("B", 0, 0, "70\n95\n71\n95\n44\n110\n45\n20\n")),
         true});
    TKVQCadNavigator nav;
    nav.resize(400, 300);
    QImage img(nav.size(), QImage::Format_RGB32);
    const QRect band(0, img.height() - 20, img.width(), 16);
    for (const test::THostileDrawing &h : files) {
        const QString file = dir.filePath(h.dxf ? "hostile.dxf" : "hostile.plt");
        Write(file, h.data);
        ASSERT_TRUE(Load(nav, file)) << h.what << ": " << nav.LastError().toStdString();
        RenderWhenReady(nav, img);
        // What the budget pays for whole may still meet the time limit on a slow machine.
        if (h.cut) {
            EXPECT_FALSE(nav.PictureResult().Whole) << h.what;
        }
        EXPECT_LE(nav.PictureResult().Work, kCadDrawBudget) << h.what;
        // The band at the bottom holds the words.
        if (!nav.PictureResult().Whole) {
            EXPECT_GT(InkIn(img, band), 100) << h.what;
        }
    }
    // A drawing drawn whole leaves the band blank.
    const QString file = dir.filePath("line.dxf");
    Write(file, "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n0\n10\n0\n20\n0\n11\n100\n21\n20\n0\nENDSEC\n0\nEOF\n");
    ASSERT_TRUE(Load(nav, file));
    RenderWhenReady(nav, img);
    EXPECT_TRUE(nav.PictureResult().Whole);
    EXPECT_EQ(InkIn(img, band), 0);
}

TEST(CadNavigatorThreads, ANewFileCancelsThePictureBeingMade)
{
    QTemporaryDir dir;
    const QString hostile = dir.filePath("array.dxf"), plain = dir.filePath("plain.dxf");
    Write(hostile, test::HostileDrawings()[1].data);
    Write(plain, test::Dxf({}, test::Line(0, 0, 100, 20)));
    TKVQCadNavigator nav;
    nav.resize(400, 300);
    QImage img(nav.size(), QImage::Format_RGB32);
    ASSERT_TRUE(Load(nav, hostile));
    nav.render(&img);
    EXPECT_FALSE(nav.PictureReady());
    // The picture of the file read next is the one shown; the one given up never arrives.
    ASSERT_TRUE(Load(nav, plain));
    RenderWhenReady(nav, img);
    QTest::qWait(200);
    EXPECT_TRUE(nav.PictureReady());
    EXPECT_EQ(nav.PicturesMade(), 1);
    EXPECT_TRUE(nav.PictureResult().Whole);
    // Hidden while its picture is made, the control makes it when shown again.
    ASSERT_TRUE(Load(nav, hostile));
    nav.show();
    nav.render(&img);
    nav.hide();
    nav.show();
    RenderWhenReady(nav, img);
    EXPECT_EQ(nav.PicturesMade(), 2);
    EXPECT_GT(InkIn(img, img.rect()), 1000);
}

TEST(CadNavigator, RepaintsCopyThePicture)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("plan.dxf");
    Write(file, test::Dxf({}, test::Line(0, 0, 100, 20) + test::Line(0, 20, 100, 0)));
    TKVQCadNavigator nav;
    nav.resize(300, 200);
    ASSERT_TRUE(Load(nav, file));
    QImage first(nav.size(), QImage::Format_RGB32), again(nav.size(), QImage::Format_RGB32);
    RenderWhenReady(nav, first);
    EXPECT_EQ(nav.PicturesMade(), 1);
    // Exposes, repaints and a layout chosen again copy the picture.
    nav.render(&again);
    nav.repaint();
    EXPECT_TRUE(nav.SetCurrentLayout(0));
    nav.render(&again);
    EXPECT_EQ(nav.PicturesMade(), 1);
    EXPECT_EQ(first, again);
    EXPECT_GT(InkIn(again, again.rect()), 100);
    // A new size, a turn or the file read again make a new one, once.
    struct Step {
        const char *what;
        std::function<void()> act;
    } steps[] = {
        {"resized", [&] { nav.resize(320, 240); }},
        {"turned", [&] { nav.DoRotation(9000); }},
        {"read again", [&] { ASSERT_TRUE(Load(nav, file)); }},
    };
    int made = 1;
    for (const Step &s : steps) {
        s.act();
        QImage img(nav.size(), QImage::Format_RGB32);
        RenderWhenReady(nav, img);
        nav.render(&img);
        EXPECT_EQ(nav.PicturesMade(), ++made) << s.what;
        EXPECT_GT(InkIn(img, img.rect()), 100) << s.what;
    }
}

TEST(CadNavigatorThreads, FilesAreReadOnTheWorkerAndOnlyTheLastAskedForArrives)
{
    QTemporaryDir dir;
    const QString big = dir.filePath("big.dxf"), plain = dir.filePath("plain.dxf"),
                  broken = dir.filePath("broken.dxf");
    // Lines enough that the read takes a while; the plain drawing is asked for before it ends.
    QByteArray lines;
    for (int i = 0; i < 20'000; ++i)
        lines += test::Line(i % 100, i / 100, i % 100 + 1, i / 100 + 1);
    Write(big, test::Dxf({}, lines));
    Write(plain, test::Dxf({}, test::Line(0, 0, 100, 20)));
    Write(broken, "garbage");
    TKVQCadNavigator nav;
    nav.resize(300, 200);
    std::vector<QString> errors;
    nav.OnLoadError = [&](const QString &Error) { errors.push_back(Error); };
    struct Step {
        const char *what;
        std::function<void()> act;
        std::size_t paths; // of the drawing that arrives; 0: none
        std::size_t errors;
    } steps[] = {
        {"a newer file", [&] { nav.LoadFromFile(big), nav.LoadFromFile(plain); }, 1, 0},
        {"a newer file that cannot be read", [&] { nav.LoadFromFile(big), nav.LoadFromFile(broken); }, 0, 1},
        {"a file that cannot be read, then a readable one",
         [&] { nav.LoadFromFile(broken), nav.LoadFromFile(plain); }, 1, 1},
        {"cleared", [&] { nav.LoadFromFile(big), nav.Clear(); }, 0, 1},
        // Hidden while it is read, the control reads the file again when shown.
        {"hidden and shown", [&] { nav.show(), nav.LoadFromFile(big), nav.hide(), nav.show(); }, 20'000, 1},
    };
    for (const Step &s : steps) {
        s.act();
        // The window's thread has read nothing yet.
        EXPECT_EQ(nav.Drawing(), nullptr) << s.what;
        ASSERT_TRUE(QTest::qWaitFor([&] { return !nav.Reading(); }, 60'000)) << s.what;
        QTest::qWait(100); // what was given up would arrive by now
        ASSERT_EQ(nav.Drawing() != nullptr, s.paths > 0) << s.what;
        if (nav.Drawing()) {
            EXPECT_EQ(nav.Drawing()->Layouts[0].Paths.size(), s.paths) << s.what;
        }
        EXPECT_EQ(errors.size(), s.errors) << s.what;
    }
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(errors[0].contains("cannot be read as a DXF")) << errors[0].toStdString();
    EXPECT_EQ(nav.LastError(), QString());
    QImage img(nav.size(), QImage::Format_RGB32);
    RenderWhenReady(nav, img);
    EXPECT_GT(InkIn(img, img.rect()), 1000);
    // Quick selections take turns: each read waits for the cancelled one before it to stop,
    // and the last file asked for is the one shown.
    for (int i = 0; i < 4; ++i) {
        nav.LoadFromFile(big);
        QTest::qWait(1);
        nav.LoadFromFile(plain);
        QTest::qWait(1);
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return !nav.Reading(); }, 60'000));
    EXPECT_EQ(nav.MostReadsAtOnce(), 1);
    ASSERT_NE(nav.Drawing(), nullptr);
    EXPECT_EQ(nav.Drawing()->Layouts[0].Paths.size(), 1u);
}
