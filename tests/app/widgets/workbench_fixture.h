// The main window with two generated drawings opened through its own open command, and
// helpers that click drawing points, run the comparison and recompute it with the engine.
#pragma once

#include "app/compare_engine.h"
#include "app/workbench.h"
#include "components/dialogs/busy_dialog.h"
#include "components/dialogs/dlg_shell_open_adv.h"
#include "components/viewer/kvq_lead_viewer.h"
#include "components/viewer/kvq_viewer_mouse_if.h"
#include "components/viewer/lead_image.h"
#include "main_window_fixture.h"
#include "tests/support/file_fixtures.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTest>

namespace tessary::test {

// Paper 420 x 320 with a frame and a grid of strokes. The revised drawing adds a solid
// block and lacks one long stroke; Shift moves the whole revised sheet.
struct TDrawingPair {
    static constexpr int W = 420, H = 320;
    static constexpr int AddX0 = 100, AddX1 = 119, AddY0 = 100, AddY1 = 109;
    static constexpr int DelY = 200, DelX0 = 50, DelX1 = 300;
    static bool Common(int x, int y)
    {
        return x < 3 || y < 3 || x >= W - 3 || y >= H - 3 || (x % 60 == 30 && y > 40 && y < 280) ||
               (y % 70 == 35 && x > 20 && x < 400);
    }
    static bool Original(int x, int y)
    {
        return Common(x, y) || (y >= DelY && y <= DelY + 1 && x >= DelX0 && x <= DelX1);
    }
    static bool Revised(int x, int y)
    {
        return Common(x, y) || (x >= AddX0 && x <= AddX1 && y >= AddY0 && y <= AddY1);
    }
};

inline TColor ColorAt(const BITMAPHANDLE &b, int x, int y)
{
    const RGBQUAD q = b.pPalette[L_BitmapRow(&b, y)[x]];
    return RGBColor(q.rgbRed, q.rgbGreen, q.rgbBlue);
}

class WorkbenchTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        original = dir.path() + "/original.tif";
        revised = dir.path() + "/revised.tif";
        fixtures::WriteG4Tiff(original, {{TDrawingPair::W, TDrawingPair::H, 200, 200, TDrawingPair::Original}});
        fixtures::WriteG4Tiff(revised, {{TDrawingPair::W, TDrawingPair::H, 200, 200, TDrawingPair::Revised}});
    }

    Tfrm_Compare &OpenBoth()
    {
        Tfrm_Compare &w = CreateShown();
        w.resize(1200, 800);
        QApplication::processEvents();
        Open(sdOriginal, original);
        Open(sdRevised, revised);
        return w;
    }
    void Open(TSide side, const QString &file)
    {
        drawings.Answers.push_back({file, 1});
        (side == sdOriginal ? window->actOpenOriginal : window->actOpenNew)->trigger();
        ASSERT_TRUE(window->SideLoaded(side)) << file.toStdString();
    }
    TWorkbench &WB() { return window->Workbench(); }
    TKVQLEADViewer *Viewer(TSide side) { return window->Viewer(side); }

    // A left click on the drawing pixel P of a side, as the user makes it.
    void ClickDrawing(TSide side, TKVQRealPoint P)
    {
        const QPoint s = WB().MouseIF(side).PointDrawingToScreen(P);
        QWidget *box = Viewer(side)->PaintBox();
        QTest::mouseMove(box, s);
        QTest::mousePress(box, Qt::LeftButton, {}, s);
        QTest::mouseRelease(box, Qt::LeftButton, {}, s);
    }
    // Picks two points with the Align command, answering Yes to both confirmations.
    void AlignByPicking(TSide side, TKVQRealPoint P1, TKVQRealPoint P2)
    {
        (side == sdOriginal ? window->actAlignOriginal : window->actAlignNew)->trigger();
        messages.Answer(TMsgResult::Yes);
        ClickDrawing(side, P1);
        messages.Answer(TMsgResult::Yes);
        ClickDrawing(side, P2);
    }

    TCompareSettings Settings() const
    {
        TCompareSettings s;
        const Tfrm_Compare &w = *window;
        s.OriginalAlign1 = w.Record(sdOriginal).fAlignPoint1;
        s.OriginalAlign2 = w.Record(sdOriginal).fAlignPoint2;
        s.RevisedAlign1 = w.Record(sdRevised).fAlignPoint1;
        s.RevisedAlign2 = w.Record(sdRevised).fAlignPoint2;
        s.fIncPt1 = w.IncPt1();
        s.fIncPt2 = w.IncPt2();
        s.fExcPt1 = w.ExcPt1();
        s.fExcPt2 = w.ExcPt2();
        s.fAdditionColor = w.AdditionColor();
        s.fDeletionColor = w.DeletionColor();
        s.FilterColor = w.tbColorFilter->value();
        s.FilterPixel = w.tbPixelFilter->value();
        s.ShowChangesOriginal = w.actOptShowChangesOriginal->isChecked();
        return s;
    }

    // The engine's own result on copies of the two drawings as they are now: the shown
    // side's bitmap after a comparison on one thread.
    struct TReference {
        BITMAPHANDLE Original{}, Revised{};
        TMarkCounts Counts;
        ~TReference()
        {
            for (BITMAPHANDLE *b : {&Original, &Revised})
                if (BitmapAllocated(*b))
                    L_FreeBitmap(b);
        }
    };
    std::unique_ptr<TReference> Reference()
    {
        auto r = std::make_unique<TReference>();
        EXPECT_EQ(L_CopyBitmap(&r->Original, &WB().Image(sdOriginal).BitmapHdl(), sizeof(BITMAPHANDLE)), SUCCESS);
        EXPECT_EQ(L_CopyBitmap(&r->Revised, &WB().Image(sdRevised).BitmapHdl(), sizeof(BITMAPHANDLE)), SUCCESS);
        TCompareSide o{&r->Original, [] { return true; }, [] { return true; }};
        TCompareSide v{&r->Revised, [] { return true; }, [] { return true; }};
        TCompareEngine engine;
        EXPECT_TRUE(engine.PrepareComparison(o, v, Settings()));
        EXPECT_TRUE(engine.CompareSingleThread());
        const TCompareResult result = engine.FinishComparison();
        EXPECT_EQ(result.Outcome, TCompareOutcome::Completed);
        r->Counts = result.Counts;
        return r;
    }

    void Compare(unsigned processors)
    {
        WB().Processors = [processors] { return processors; };
        // The pointer rests off the viewers: entering one empties the status line.
        QTest::mouseMove(window->StatusPanel0, QPoint(2, 2));
        window->actCompare->trigger();
    }

    QPushButton *CancelButton()
    {
        return WB().BusyDialog().Dialog()->findChild<QPushButton *>("btnCancel");
    }

    QString original, revised;
};

} // namespace tessary::test
