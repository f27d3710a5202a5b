// A rectangle between two drawing points shown in not-xor mode, so that it can follow the
// mouse over a drawing without repainting it: drawing it a second time erases it.
#pragma once

#include "components/viewer/kvq_base_const.h"
#include "components/viewer/kvq_canvas.h"

#include <QPoint>

#include <functional>

namespace tessary {

class TKVQRubberbandComp;
using TGetScaledPointEvent =
    std::function<void(double X, double Y, QPoint &P, TKVQRubberbandComp *Sender)>;

class TKVQRubberbandComp
{
public:
    TKVQRubberbandComp() = default;
    ~TKVQRubberbandComp();
    TKVQRubberbandComp(const TKVQRubberbandComp &) = delete;
    TKVQRubberbandComp &operator=(const TKVQRubberbandComp &) = delete;

    TKVQCanvas *Canvas() const { return fCanvas; }
    void SetCanvas(TKVQCanvas *Value);
    bool RubberBandOn() const { return fRubberBandOn; }
    TColor LineColor() const { return fLineColor; }
    void SetLineColor(TColor Value) { fLineColor = Value; }
    bool Enabled() const { return fEnabled; }
    void SetEnabled(bool Value) { fEnabled = Value; }
    TKVQRealPoint Corner1() const { return fRubberBand1; }
    TKVQRealPoint Corner2() const { return fRubberBand2; }

    TGetScaledPointEvent OnGetScaledPoint;

    void Rubberband(const TKVQRealPoint &pT1, const TKVQRealPoint &pT2, bool bShow);
    void BandOff();
    QPoint OffsetScalePoint(double X, double Y);

private:
    void DrawBand(const TKVQRealPoint &Q1, const TKVQRealPoint &Q2);

    TKVQCanvas *fCanvas = nullptr;
    bool fRubberBandOn = false;
    bool fRubberBanding = false;
    TKVQRealPoint fRubberBand1;
    TKVQRealPoint fRubberBand2;
    TColor fLineColor = 0;
    bool fEnabled = false;
};

} // namespace tessary
