/*
 * Checks TDrawingInfoCompare: the values a new record starts with, and how Initialize resets the
 * drawing fields but leaves the takeoff state, takeoff mode and point array as they were. It also
 * checks that a copied record does not share state with its source.
 */
#include "app/drawing_record.h"

#include <gtest/gtest.h>

using namespace tessary;

TEST(DrawingRecord, NewRecordHasDefinedValues)
{
    const TDrawingInfoCompare r;
    EXPECT_TRUE(r.fFileName.isEmpty());
    EXPECT_TRUE(r.fPath.isEmpty());
    EXPECT_EQ(r.fPage, 0);
    EXPECT_EQ(r.fAlignPoint1, (TKVQRealPoint{0, 0}));
    EXPECT_EQ(r.fAlignPoint2, (TKVQRealPoint{0, 0}));
    EXPECT_FALSE(r.fMultiPage);
    EXPECT_EQ(r.fSizeX, 0);
    EXPECT_EQ(r.fSizeY, 0);
    EXPECT_FALSE(r.fAligned);
    EXPECT_EQ(r.fRotation, 0);
    EXPECT_FALSE(r.fUseAcrobat);
    // The multiplier starts at -1.0, not 0.
    EXPECT_EQ(r.fAcrobatMultiplier, -1.0);
    EXPECT_FALSE(r.fRevised);
    EXPECT_EQ(r.fTakeoffState, 0);
    EXPECT_EQ(r.fTakeoffMode, tm_None);
    for (const auto &p : r.fPointArray)
        EXPECT_EQ(p, (TKVQRealPoint{0, 0}));
    EXPECT_FALSE(r.fResizeDrawing);
}

TEST(DrawingRecord, InitializeResetsTheDrawingAndKeepsThePicking)
{
    TDrawingInfoCompare r;
    r.fFileName = "a.tif";
    r.fPath = "/d/";
    r.fPage = 3;
    r.fAlignPoint1 = {1, 2};
    r.fAlignPoint2 = {3, 4};
    r.fMultiPage = true;
    r.fSizeX = 10;
    r.fSizeY = 20;
    r.fAligned = true;
    r.fRotation = 9000;
    r.fUseAcrobat = true;
    r.fAcrobatMultiplier = 0.5;
    r.fTakeoffState = 1;
    r.fTakeoffMode = tm_Region;
    r.fPointArray = {TKVQRealPoint{5, 6}, TKVQRealPoint{7, 8}, TKVQRealPoint{9, 10}};

    // The two arguments set fRevised and fResizeDrawing, as the checks after both calls show.
    r.Initialize(true, true);

    EXPECT_TRUE(r.fRevised);
    EXPECT_TRUE(r.fResizeDrawing);
    EXPECT_TRUE(r.fFileName.isEmpty());
    EXPECT_TRUE(r.fPath.isEmpty());
    EXPECT_EQ(r.fPage, 0);
    EXPECT_EQ(r.fAlignPoint1, (TKVQRealPoint{0, 0}));
    EXPECT_EQ(r.fAlignPoint2, (TKVQRealPoint{0, 0}));
    EXPECT_FALSE(r.fMultiPage);
    EXPECT_EQ(r.fSizeX, 0);
    EXPECT_EQ(r.fSizeY, 0);
    EXPECT_FALSE(r.fAligned);
    EXPECT_EQ(r.fRotation, 0);
    EXPECT_FALSE(r.fUseAcrobat);
    EXPECT_EQ(r.fAcrobatMultiplier, -1.0);
    // The takeoff state, the mode and the point array survive Initialize unchanged.
    EXPECT_EQ(r.fTakeoffState, 1);
    EXPECT_EQ(r.fTakeoffMode, tm_Region);
    EXPECT_EQ(r.fPointArray[2], (TKVQRealPoint{9, 10}));

    r.Initialize(false, false);
    EXPECT_FALSE(r.fRevised);
    EXPECT_FALSE(r.fResizeDrawing);
}

TEST(DrawingRecord, CopiesAreIndependent)
{
    TDrawingInfoCompare main;
    main.fAlignPoint1 = {1, 1};
    // The copy is taken before the changes, so neither the point nor the QString name may follow
    // main.
    const TDrawingInfoCompare worker = main;
    main.fAlignPoint1 = {2, 2};
    main.fFileName = "b.tif";
    EXPECT_EQ(worker.fAlignPoint1, (TKVQRealPoint{1, 1}));
    EXPECT_TRUE(worker.fFileName.isEmpty());
}
