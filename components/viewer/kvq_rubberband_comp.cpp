/*
 * Shows at most one rubber-band rectangle on a canvas in not-xor mode and erases it by drawing the
 * same corners again. Rubberband alone changes the shown state: it erases the old band, then draws
 * and records the new one. While a band is on, a redraw of its current corners is registered with
 * the canvas under this component.
 */
#include "components/viewer/kvq_rubberband_comp.h"

namespace tessary {

namespace {
// Sets the flag for the scope it lives in and clears it on every exit, early returns included.
struct FlagGuard {
    bool &Flag;
    explicit FlagGuard(bool &f) : Flag(f) { Flag = true; }
    ~FlagGuard() { Flag = false; }
};
} // namespace

TKVQRubberbandComp::~TKVQRubberbandComp()
{
    if (fCanvas)
        fCanvas->ClearTransient(this);
}

void TKVQRubberbandComp::SetCanvas(TKVQCanvas *Value)
{
    if (fCanvas)
        fCanvas->ClearTransient(this);
    fCanvas = Value;
    // A band already on is registered again with the new canvas but is not drawn there.
    if (fCanvas && fRubberBandOn)
        fCanvas->SetTransient(this, [this] { DrawBand(fRubberBand1, fRubberBand2); });
}

QPoint TKVQRubberbandComp::OffsetScalePoint(double X, double Y)
{
    QPoint p(0, 0);
    // Without a handler every point maps to (0, 0).
    if (OnGetScaledPoint)
        OnGetScaledPoint(X, Y, p, this);
    return p;
}

void TKVQRubberbandComp::DrawBand(const TKVQRealPoint &Q1, const TKVQRealPoint &Q2)
{
    if (!fCanvas)
        return;
    const QPoint a = OffsetScalePoint(Q1.X, Q1.Y);
    const QPoint b = OffsetScalePoint(Q2.X, Q2.Y);
    const TPenMode oldMode = fCanvas->Pen.Mode;
    fCanvas->Pen.Style = psSolid;
    fCanvas->Pen.Color = fLineColor;
    fCanvas->Pen.Mode = pmNotXor;
    fCanvas->Pen.Width = 1;
    fCanvas->MoveTo(a.x(), a.y());
    fCanvas->LineTo(a.x(), b.y());
    fCanvas->LineTo(b.x(), b.y());
    fCanvas->LineTo(b.x(), a.y());
    fCanvas->LineTo(a.x(), a.y());
    fCanvas->Pen.Color = 0;
    fCanvas->Pen.Style = psSolid;
    fCanvas->Pen.Mode = oldMode;
}

void TKVQRubberbandComp::Rubberband(const TKVQRealPoint &pT1, const TKVQRealPoint &pT2, bool bShow)
{
    if (fRubberBanding)
        return;
    FlagGuard guard(fRubberBanding);
    // Drawing the same band again would erase it, so an unchanged band is left as it is.
    if (bShow && fRubberBandOn && fRubberBand1 == pT1 && fRubberBand2 == pT2)
        return;
    if (fRubberBandOn) {
        DrawBand(fRubberBand1, fRubberBand2);
        fRubberBandOn = false;
        fRubberBand1 = TKVQRealPoint{};
        fRubberBand2 = TKVQRealPoint{};
        if (fCanvas)
            fCanvas->ClearTransient(this);
    }
    // When disabled, an old band is still erased but no new one is shown.
    if (!fEnabled)
        return;
    if (bShow) {
        // Copies first: the arguments may be this component's own corners.
        const TKVQRealPoint q1 = pT1, q2 = pT2;
        DrawBand(q1, q2);
        fRubberBand1 = q1;
        fRubberBand2 = q2;
        fRubberBandOn = true;
        if (fCanvas)
            fCanvas->SetTransient(this, [this] { DrawBand(fRubberBand1, fRubberBand2); });
    }
}

void TKVQRubberbandComp::BandOff()
{
    if (fRubberBandOn) {
        const TKVQRealPoint q1 = fRubberBand1, q2 = fRubberBand2;
        Rubberband(q1, q2, false);
    }
}

} // namespace tessary
