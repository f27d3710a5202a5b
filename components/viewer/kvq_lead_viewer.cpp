/*
 * Shows a bitmap held by a TKVQLEADImage in a paint box, with two scroll bars beside it. The view
 * consists of fPictureRect, the part of the bitmap that is shown, fDestRect, where that part lands
 * in the paint box, and fZoom, the number of screen pixels per bitmap pixel. Every zoom entry
 * point turns its arguments into a top-left bitmap point and a percent and goes through ZoomTo.
 * ZoomTo clips the picture rectangle, places the destination, recomputes fZoom from the rounded
 * sides and sets the scroll bars. Painting renders through fRaster into the canvas image and keeps
 * a copy in fLayer, so an unchanged view is copied back instead of rendered again. Resizes go
 * through FollowResize with status changes muted.
 */
#include "components/viewer/kvq_lead_viewer.h"

#include "components/dialogs/busy_dialog.h"
#include "components/services/hourglass_cursor.h"
#include "components/viewer/lead_image.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QLocale>
#include <QMenu>
#include <QScrollBar>
#include <QTimer>

#include <QHash>

#include <algorithm>
#include <cstring>
#include <cmath>
#include <limits>

namespace tessary {

namespace {

// Round for screen and bitmap positions: far-off values are held inside the int range.
int RoundPixel(double v)
{
    // A non-finite value gives 0. The limit is a quarter of the int range, so adding a screen
    // offset such as fDestRect.Left to the result stays in range.
    if (!std::isfinite(v))
        return 0;
    constexpr double lim = std::numeric_limits<int>::max() / 4;
    return static_cast<int>(std::clamp(std::nearbyint(v), -lim, lim));
}

int TruncPixel(double v)
{
    if (!std::isfinite(v))
        return 0;
    constexpr double lim = std::numeric_limits<int>::max() / 4;
    // Truncates toward zero: 2.9 gives 2 and -2.9 gives -2.
    return static_cast<int>(std::clamp(std::trunc(v), -lim, lim));
}

// A scroll bar's settings as the classic controls count them; Qt's maximum is the last
// position, the classic maximum less the page size plus one.
struct BarSettings {
    int Min = 0, Max = 0, Position = 0, PageSize = 1, SmallChange = 1, LargeChange = 1;
    bool Enabled = false;
};

void ApplyBar(QScrollBar *Bar, const BarSettings &S)
{
    Bar->setMinimum(S.Min);
    // Converts the classic maximum to Qt's last position: Min 0, Max 1000 and PageSize 200 give
    // 801. The maximum never drops below Min.
    Bar->setMaximum(std::max(S.Min, S.Max - S.PageSize + 1));
    // The page and single steps are held at 1 or more. LargeChange is not applied to the bar.
    Bar->setPageStep(std::max(1, S.PageSize));
    Bar->setSingleStep(std::max(1, S.SmallChange));
    Bar->setValue(S.Position);
    Bar->setEnabled(S.Enabled);
}

struct FlagGuard {
    bool &Flag;
    bool Old;
    // Sets the flag and restores its previous value when the guard goes out of scope, so an outer
    // guard's true survives an inner one.
    explicit FlagGuard(bool &f) : Flag(f), Old(f) { Flag = true; }
    ~FlagGuard() { Flag = Old; }
};

// Zero, a negative value, NaN and infinity all ask for a fitted view.
bool ZoomIsFit(double Zoom) { return !std::isfinite(Zoom) || Zoom <= 0.0; }

} // namespace

TKVQLEADViewer::TKVQLEADViewer(QWidget *Parent) : TKVQCustomViewer(Parent)
{
    setFocusPolicy(Qt::NoFocus);
    fTimPan = new QTimer(this);
    // A repeating 150 ms timer that drives PanTimerTick.
    fTimPan->setInterval(150);
    fTimPan->setSingleShot(false);
    connect(fTimPan, &QTimer::timeout, this, [this] { PanTimerTick(); });
    fScrollBarH = new QScrollBar(Qt::Horizontal, this);
    fScrollBarV = new QScrollBar(Qt::Vertical, this);
    fPaintBox = new TKVQPaintBox(this);
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    grid->addWidget(fPaintBox, 0, 0);
    grid->addWidget(fScrollBarV, 0, 1);
    grid->addWidget(fScrollBarH, 1, 0);
    // Both bars start disabled and hidden; SetViewScrollBars shows them.
    for (QScrollBar *bar : {fScrollBarH, fScrollBarV}) {
        bar->setEnabled(false);
        bar->setVisible(false);
        connect(bar, &QScrollBar::valueChanged, this, [this] {
            try {
                ScrollBarChange();
            } catch (const std::exception &) {
                // Nothing escapes into the event loop; the view stays as it was.
            }
        });
    }
    // The paint box forwards its paint, resize and mouse events into the viewer's own handlers.
    fPaintBox->OnPaint = [this] { PaintBoxPaint(); };
    fPaintBox->OnResize = [this] { ImagePanelResize(); };
    fPaintBox->OnMouseDown = [this](Qt::MouseButton b, TShiftState s, int x, int y) {
        PaintBoxMouseDown(b, s, x, y);
    };
    fPaintBox->OnMouseMove = [this](TShiftState s, int x, int y) { PaintBoxMouseMove(s, x, y); };
    fPaintBox->OnMouseUp = [this](Qt::MouseButton b, TShiftState s, int x, int y) {
        PaintBoxMouseUp(b, s, x, y);
    };
    fPaintBox->OnMouseEnter = [this] { PaintBoxMouseEnter(); };
    fPaintBox->OnMouseLeave = [this] { PaintBoxMouseLeave(); };
}

TKVQLEADViewer::~TKVQLEADViewer() = default;

// ---- the image -------------------------------------------------------------------------

bool TKVQLEADViewer::HasBitmap() const
{
    // Both sides must be positive. The zoom and paint paths return early otherwise, so they never
    // divide by a zero bitmap side.
    return fLEADImage && fLEADImage->HasBitmap() && fLEADImage->BitmapWidth() > 0 &&
           fLEADImage->BitmapHeight() > 0;
}
// Without an image, both sides read as 0.
int TKVQLEADViewer::BW() const { return fLEADImage ? fLEADImage->BitmapWidth() : 0; }
int TKVQLEADViewer::BH() const { return fLEADImage ? fLEADImage->BitmapHeight() : 0; }
int TKVQLEADViewer::GetBitsPerPixel() const { return fLEADImage ? fLEADImage->BitmapBits() : 0; }
int TKVQLEADViewer::GetSizeX() const { return BW(); }
int TKVQLEADViewer::GetSizeY() const { return BH(); }
int TKVQLEADViewer::GetDpiX() const { return fLEADImage ? fLEADImage->BitmapXRes() : 0; }
int TKVQLEADViewer::GetDpiY() const { return fLEADImage ? fLEADImage->BitmapYRes() : 0; }
void TKVQLEADViewer::SetDpiX(int Value)
{
    if (fLEADImage)
        fLEADImage->SetBitmapXRes(Value);
}
void TKVQLEADViewer::SetDpiY(int Value)
{
    if (fLEADImage)
        fLEADImage->SetBitmapYRes(Value);
}
int TKVQLEADViewer::GetPages() const { return fLEADImage ? fLEADImage->InfoTotalPages() : 0; }
int TKVQLEADViewer::GetPageNo() const { return fLEADImage ? fLEADImage->Page() : 0; }
QString TKVQLEADViewer::GetFileName() const { return fLEADImage ? fLEADImage->FileName() : QString(); }
// File and page changes go through setFileNamePaged; these setters only throw
// eLEADViewerException.
void TKVQLEADViewer::SetFileName(const QString &) { throw eLEADViewerException("Should not do this"); }
void TKVQLEADViewer::SetPages(int) { throw eLEADViewerException("Should not do this"); }
void TKVQLEADViewer::SetPageNo(int) { throw eLEADViewerException("Should not do this"); }
void TKVQLEADViewer::SetScale(double) { throw eLEADViewerException("Function not yet imlimented"); }
bool TKVQLEADViewer::Error(QString &) { throw eLEADViewerException("Function not yet imlimented"); }

void TKVQLEADViewer::setFileNamePaged(const QString &newFileName, int newPage)
{
    if (fLEADImage)
        fLEADImage->LoadFile(newFileName, newPage);
}

// Adds the render cache's bytes to the size of the saved layer copy.
std::size_t TKVQLEADViewer::CacheBytes() const
{
    return fRaster.MemoryBytes() + static_cast<std::size_t>(fLayer.sizeInBytes());
}

// Drops both caches, so the next paint renders again from the bitmap.
void TKVQLEADViewer::DrawingChanged()
{
    fRaster.Reset();
    fLayerValid = false;
    InvalidateBox();
}

// Covers the bitmap from (0, 0) to its size; both Z fields stay 0.
TFRect TKVQLEADViewer::GetDrawingRectangle() const
{
    TFRect r;
    r.Right = BW();
    r.Bottom = BH();
    return r;
}
TRect TKVQLEADViewer::GetDrawingRect() const { return TRect{0, 0, BW(), BH()}; }
TKVQRealPoint TKVQLEADViewer::GetDrawingExtents() const { return TKVQRealPoint{double(BW()), double(BH())}; }
TKVQRealPoint TKVQLEADViewer::GetDrawingOrigin() const
{
    // Returns the top-left bitmap pixel that is currently shown, not the bitmap's own corner.
    return TKVQRealPoint{double(fPictureRect.Left), double(fPictureRect.Top)};
}
QPoint TKVQLEADViewer::GetPictureRectCenter() const
{
    return QPoint((fPictureRect.Left + fPictureRect.Right) / 2, (fPictureRect.Top + fPictureRect.Bottom) / 2);
}
int TKVQLEADViewer::GetLogicalWidth() const { return fPaintBox->width(); }
int TKVQLEADViewer::GetLogicalHeight() const { return fPaintBox->height(); }
QPoint TKVQLEADViewer::GetViewerSize() const { return QPoint(fPaintBox->width(), fPaintBox->height()); }

QPoint TKVQLEADViewer::GetCenter() const
{
    return QPoint(RoundPixel(XScreenToDrawing(fPaintBox->width() / 2)),
                  RoundPixel(YScreenToDrawing(fPaintBox->height() / 2)));
}

// The paint box's corners in bitmap pixels. When the bitmap is shown smaller than the box, this
// area can reach past the bitmap.
TRect TKVQLEADViewer::GetPanRect() const
{
    return TRect{RoundPixel(XScreenToDrawing(0)), RoundPixel(YScreenToDrawing(0)),
                 RoundPixel(XScreenToDrawing(fPaintBox->width())),
                 RoundPixel(YScreenToDrawing(fPaintBox->height()))};
}

void TKVQLEADViewer::SetViewScrollBars(bool Value)
{
    fViewScrollBars = Value;
    fScrollBarH->setVisible(Value);
    fScrollBarV->setVisible(Value);
}

QMenu *TKVQLEADViewer::GetViewPopupMenu() const { return fPaintBox->PopupMenu(); }
void TKVQLEADViewer::SetViewPopupMenu(QMenu *Value) { fPaintBox->SetPopupMenu(Value); }
// The cursor number is read from the paint box, where the mouse tools set it.
TCursor TKVQLEADViewer::GetTakeoffCursor() const { return WidgetCursor(fPaintBox); }

// Unlike Invalidate and InvalidateBox, this also repaints both scroll bars.
void TKVQLEADViewer::RepaintViewer()
{
    fPaintBox->Invalidate();
    fScrollBarH->update();
    fScrollBarV->update();
}

void TKVQLEADViewer::Invalidate()
{
    fPaintBox->Invalidate();
}

void TKVQLEADViewer::InvalidateBox()
{
    // Unlike Invalidate, this respects PaintInhibit.
    if (!PaintInhibit())
        fPaintBox->Invalidate();
}

// ---- conversions -------------------------------------------------------------------------

int TKVQLEADViewer::XDrawingToScreen(double X) const
{
    // Example: with picture Left 100, zoom 0.5 and dest Left 20, X = 300 gives (300 - 100) * 0.5 +
    // 20 = 120. XScreenToDrawing maps 120 back to 300.
    return RoundPixel((X - fPictureRect.Left) * fZoom) + fDestRect.Left;
}
int TKVQLEADViewer::YDrawingToScreen(double Y) const
{
    return RoundPixel((Y - fPictureRect.Top) * fZoom) + fDestRect.Top;
}
double TKVQLEADViewer::XScreenToDrawing(int X) const
{
    // A zoom of 0, before any view is set, gives 0 instead of dividing by it.
    return fZoom == 0.0 ? 0.0 : (X - fDestRect.Left) / fZoom + fPictureRect.Left;
}
double TKVQLEADViewer::YScreenToDrawing(int Y) const
{
    return fZoom == 0.0 ? 0.0 : (Y - fDestRect.Top) / fZoom + fPictureRect.Top;
}
QPoint TKVQLEADViewer::GetPoint(const TFPoint &P) const
{
    return QPoint(XDrawingToScreen(P.X), YDrawingToScreen(P.Y));
}
TKVQRealPoint TKVQLEADViewer::PointScreenToDrawing(const QPoint &InPoint) const
{
    return TKVQRealPoint{XScreenToDrawing(InPoint.x()), YScreenToDrawing(InPoint.y())};
}

// ---- view arithmetic ---------------------------------------------------------------------

bool TKVQLEADViewer::WholePicture() const
{
    // Compares sizes only, which is enough because SetPictureRect keeps the rectangle inside the
    // bitmap.
    return fPictureRect.Width() == BW() && fPictureRect.Height() == BH();
}

// The left edge is clamped to 0, then the rectangle is pushed left if it overruns. Example: bitmap
// width 1000, X 900, W 300 gives Left 700 and Right 1000. If W is wider than the bitmap, Left is 0
// and the width shrinks to the bitmap's.
void TKVQLEADViewer::SetPictureRect(int X, int Y, int W, int H)
{
    const int bw = BW(), bh = BH();
    fPictureRect.Left = X < 0 ? 0 : X;
    fPictureRect.Right = fPictureRect.Left + W;
    if (fPictureRect.Right > bw) {
        fPictureRect.Right = bw;
        fPictureRect.Left = std::max(0, bw - W);
    }
    fPictureRect.Top = Y < 0 ? 0 : Y;
    fPictureRect.Bottom = fPictureRect.Top + H;
    if (fPictureRect.Bottom > bh) {
        fPictureRect.Bottom = bh;
        fPictureRect.Top = std::max(0, bh - H);
    }
}

// Two cases. When the whole bitmap is shown, the destination is the picture scaled by fZoom,
// placed at (X, Y) and pushed back inside the box. Otherwise the destination is the whole paint
// box, and the picture rectangle is reshaped to the box's aspect.
TRect TKVQLEADViewer::PlaceDestRect(int X, int Y)
{
    const int pbw = fPaintBox->width(), pbh = fPaintBox->height();
    TRect &pic = fPictureRect;
    const double picW = pic.Width(), picH = pic.Height();
    int w = 0, h = 0, l = 0, t = 0;
    if (WholePicture()) {
        h = RoundPixel(picH * fZoom);
        w = RoundPixel(picW * fZoom);
        // Grows a small picture to a third of the box along its longer side. Example: picture
        // 100x200 at zoom 0.5 gives 50x100; with a box height of 600, h becomes 200 and w becomes
        // 100.
        if (h > w && pbh / 3 > h) {
            h = pbh / 3;
            w = RoundPixel(picW * h / picH);
        }
        if (w > h && pbw / 3 > w) {
            w = pbw / 3;
            h = RoundPixel(picH * w / picW);
        }
        // Never narrower than a pixel: the zoom is recomputed from these sides.
        w = std::clamp(w, 1, std::max(1, pbw));
        h = std::clamp(h, 1, std::max(1, pbh));
        // Places the destination at (X, Y), then pulls it back so it stays inside the box, never
        // left of or above 0.
        l = X;
        if (l + w > pbw)
            l = pbw - w;
        if (l < 0)
            l = 0;
        t = Y;
        if (t + h > pbh)
            t = pbh - h;
        if (t < 0)
            t = 0;
    } else {
        w = pbw;
        h = pbh;
        // needW or needH is the bitmap extent the box's aspect would call for at the current
        // picture height or width, whichever axis binds.
        int needW = BW(), needH = BH();
        const double r1 = h / picH, r2 = w / picW;
        if (r1 < r2)
            needW = TruncPixel(picH * w / h);
        else
            needH = TruncPixel(picW * h / w);
        bool fitted = false;
        // When that extent is larger than the bitmap, the picture spans the whole bitmap on that
        // axis, and the destination shrinks instead.
        if (needW > BW()) {
            pic.Left = 0;
            pic.Right = BW();
            fitted = true;
        }
        if (needH > BH()) {
            pic.Top = 0;
            pic.Bottom = BH();
            fitted = true;
        }
        const double pw = pic.Width(), ph = pic.Height();
        if (fitted) {
            // Keeps the aspect by shrinking one side of the destination. Example: picture 1000x500
            // in a box 800x600 gives 500 / 600 < 1000 / 800, so h becomes 500 * 800 / 1000 = 400.
            // The destination stays at (0, 0).
            if (ph / h > pw / w)
                w = TruncPixel(pw * h / ph);
            else
                h = TruncPixel(ph * w / pw);
            w = std::max(1, w);
            h = std::max(1, h);
        } else if (h / ph < w / pw) {
            // Widens or trims the picture by d on each side to match the box. Example: picture
            // 400x300 in a box 800x400 gives d = (400 - 600) / 2 = -100, so the width becomes 600,
            // which is 2:1 like the box.
            const int d = RoundPixel((pw - ph * w / h) / 2);
            pic.Left += d;
            pic.Right -= d;
        } else {
            const int d = RoundPixel((ph - pw * h / w) / 2);
            pic.Top += d;
            pic.Bottom -= d;
        }
        // A picture side of at least one pixel keeps the zoom division that follows finite.
        if (pic.Width() < 1)
            pic.Right = pic.Left + 1;
        if (pic.Height() < 1)
            pic.Bottom = pic.Top + 1;
    }
    // l and t are set only in the whole-picture case; a partial view always starts at the box's
    // corner.
    return TRect{l, t, l + w, t + h};
}

// NewZoom is a percent. (A, B) is the top-left bitmap pixel, and (ScreenX, ScreenY) is used only
// when the whole bitmap fits.
void TKVQLEADViewer::ZoomTo(int A, int B, int ScreenX, int ScreenY, double NewZoom)
{
    if (ZoomIsFit(NewZoom)) {
        RestoreToFullSize();
        return;
    }
    const int pbw = fPaintBox->width(), pbh = fPaintBox->height();
    if (!HasBitmap() || pbw <= 0 || pbh <= 0)
        return;
    // Compares the current factor with the requested percent in the same units: fZoom 0.5 and
    // NewZoom 50 both round to 5000. A repeat is still carried out after a resize, when fResized
    // is set.
    if (A == fPictureRect.Left && B == fPictureRect.Top &&
        Round(fZoom * 100 * 100) == Round(NewZoom * 100) && !fResized)
        return;
    fResized = false;
    fFitted = false;
    // The popup is held off until the next paint turns it back on.
    if (fPaintBox->PopupMenu())
        fPaintBox->SetAutoPopup(false);
    // Remembers the requested percent, which FollowResize applies again after a resize.
    fZoomAsked = NewZoom;
    if (!fStatusQuiet)
        fFollowed.Valid = false; // a zoom of the user's: the next resize starts from it
    fZoom = NewZoom / 100;
    // Held between one bitmap pixel and the whole bitmap before it becomes an int.
    const double w = std::clamp(pbw / fZoom, 1.0, double(std::max(BW(), 1)) * 2);
    const double h = std::clamp(pbh / fZoom, 1.0, double(std::max(BH(), 1)) * 2);
    SetPictureRect(A, B, RoundPixel(w), RoundPixel(h));
    fDestRect = PlaceDestRect(ScreenX, ScreenY);
    // Recomputed from the rounded sides, taking the smaller ratio. Example: destination 800x400
    // over picture 1000x500 gives 0.8.
    fZoom = std::min(double(fDestRect.Height()) / fPictureRect.Height(),
                     double(fDestRect.Width()) / fPictureRect.Width());
    StatusChange();
    InvalidateBox();
    UpdateScrollBars();
}

void TKVQLEADViewer::ZoomAt(double OrgX, double OrgY, double newZoom)
{
    if (ZoomIsFit(newZoom)) {
        RestoreToFullSize();
        return;
    }
    // The drawing point becomes the top-left, and its present screen position is where the whole
    // picture is placed if it fits.
    ZoomTo(RoundPixel(OrgX), RoundPixel(OrgY), XDrawingToScreen(OrgX), YDrawingToScreen(OrgY), newZoom);
    SizeChange();
}

void TKVQLEADViewer::ZoomAtScreen(int OrgX, int OrgY, double newZoom)
{
    if (ZoomIsFit(newZoom)) {
        RestoreToFullSize();
        return;
    }
    ZoomTo(RoundPixel(XScreenToDrawing(OrgX)), RoundPixel(YScreenToDrawing(OrgY)), OrgX, OrgY, newZoom);
    SizeChange();
}

void TKVQLEADViewer::ZoomCenter(double CtrX, double CtrY, double Zoom)
{
    if (ZoomIsFit(Zoom)) {
        RestoreToFullSize();
        return;
    }
    // Subtracts half the box in bitmap pixels at the new zoom. Example: box width 800 at 200
    // percent is 200 bitmap pixels, so CtrX 500 gives a = 300.
    const int a = RoundPixel(CtrX - fPaintBox->width() / 2.0 / (Zoom / 100));
    const int b = RoundPixel(CtrY - fPaintBox->height() / 2.0 / (Zoom / 100));
    ZoomTo(a, b, XDrawingToScreen(a), YDrawingToScreen(b), Zoom);
    SizeChange();
}

void TKVQLEADViewer::ZoomCenterScreen(int CtrX, int CtrY, double Zoom)
{
    if (ZoomIsFit(Zoom) || fZoom == 0.0) {
        RestoreToFullSize();
        return;
    }
    // The ratio of the new zoom to the current one: 0.5 now and 100 percent asked give f = 2.
    // Unlike the other zoom entry points, this one ends without calling SizeChange.
    const double f = Zoom / 100 / fZoom;
    const int screenX = CtrX - RoundPixel(fDestRect.Width() * f / 2);
    const int screenY = CtrY - RoundPixel(fDestRect.Height() * f / 2);
    const int a = RoundPixel(XScreenToDrawing(CtrX - RoundPixel(fDestRect.Width() / f / 2)));
    const int b = RoundPixel(YScreenToDrawing(CtrY - RoundPixel(fDestRect.Height() / f / 2)));
    ZoomTo(a, b, screenX, screenY, Zoom);
}

void TKVQLEADViewer::RestoreToFullSize()
{
    // Also a viewer without a size yet fits once it gets one.
    fFitted = true;
    const int pbw = fPaintBox->width(), pbh = fPaintBox->height();
    if (!HasBitmap() || pbw <= 0 || pbh <= 0)
        return;
    const int bw = BW(), bh = BH();
    fPictureRect = TRect{0, 0, bw, bh};
    // First fits the bitmap by its smaller ratio. PlaceDestRect may then grow the destination, so
    // the zoom is taken again from the result.
    fZoom = std::min(double(pbh) / bh, double(pbw) / bw);
    fDestRect = PlaceDestRect(0, 0);
    fZoom = std::min(double(fDestRect.Height()) / bh, double(fDestRect.Width()) / bw);
    {
        // Under the guard, the bars' value changes never reach ScrollBarChange. With the page
        // equal to the maximum, each bar is left with a single position and is disabled.
        FlagGuard guard(fIgnoreScrollBar);
        for (auto [bar, max] : {std::pair{fScrollBarH, bw}, std::pair{fScrollBarV, bh}}) {
            BarSettings s;
            s.Max = max;
            s.LargeChange = max / 10;
            s.SmallChange = s.LargeChange / 10;
            s.PageSize = max;
            ApplyBar(bar, s);
        }
    }
    SizeChange();
    InvalidateBox();
}

// When the whole bitmap shows, the bars count paint-box pixels; otherwise they count bitmap
// pixels. Either way the page is centred on the visible area.
void TKVQLEADViewer::UpdateScrollBars()
{
    FlagGuard guard(fIgnoreScrollBar);
    const bool whole = WholePicture();
    auto settings = [&](int max, int extent, int centre) {
        BarSettings s;
        s.Max = max;
        // Example: bitmap width 2000, picture width 500, centre 1250 gives a page of 400, position
        // 1050, and an enabled bar.
        s.LargeChange = extent < max - 1 ? RoundPixel(extent * 0.8) : max;
        s.SmallChange = s.LargeChange / 10;
        s.PageSize = s.LargeChange;
        s.Position = std::max(0, centre - s.PageSize / 2);
        s.Enabled = s.LargeChange < max;
        return s;
    };
    if (whole) {
        ApplyBar(fScrollBarH, settings(fPaintBox->width(), fDestRect.Width(),
                                       (fDestRect.Left + fDestRect.Right) / 2));
        ApplyBar(fScrollBarV, settings(fPaintBox->height(), fDestRect.Height(),
                                       (fDestRect.Top + fDestRect.Bottom) / 2));
    } else {
        ApplyBar(fScrollBarH, settings(BW(), fPictureRect.Width(),
                                       (fPictureRect.Left + fPictureRect.Right) / 2));
        ApplyBar(fScrollBarV, settings(BH(), fPictureRect.Height(),
                                       (fPictureRect.Top + fPictureRect.Bottom) / 2));
    }
}

void TKVQLEADViewer::ScrollBarChange()
{
    if (fIgnoreScrollBar || fZoom == 0.0 || !HasBitmap())
        return;
    // Value plus half a page is the centre the bar stands for; the picture is centred on it at the
    // current zoom.
    const int cx = fScrollBarH->value() + fScrollBarH->pageStep() / 2;
    const int cy = fScrollBarV->value() + fScrollBarV->pageStep() / 2;
    const int w = RoundPixel(fPaintBox->width() / fZoom), h = RoundPixel(fPaintBox->height() / fZoom);
    SetPictureRect(cx - w / 2, cy - h / 2, w, h);
    // Scrolling ends a fitted view, so a later resize keeps this position instead of fitting
    // again.
    fFitted = false;
    InvalidateBox();
    SizeChange();
}

void TKVQLEADViewer::ImagePanelResize()
{
    // OnResize fires only on the first resize after a zoom that went through, since ZoomTo clears
    // fResized.
    if (!fResized && OnResize)
        OnResize(this);
    // Set before the view follows, so that its zoom is not skipped as a repeat, and again
    // after it, so that OnResize still fires once between two zooms of the user's.
    fResized = true;
    FollowResize();
    fResized = true;
}

// A viewer that grows shows more of its drawing, one that shrinks less of it: the view
// keeps its zoom and top-left (a fitted view fits again) instead of leaving the gained
// area empty until the next zoom. The owner hears of it through OnResize alone: a status
// change would end what a zoom of the user's ends (Zoom to Selection).
void TKVQLEADViewer::FollowResize()
{
    if (!HasBitmap() || fPaintBox->width() <= 0 || fPaintBox->height() <= 0)
        return;
    // While muted, ZoomTo raises no status change and keeps fFollowed valid, because it checks
    // fStatusQuiet.
    FlagGuard quiet(fStatusQuiet);
    if (fFitted) {
        RestoreToFullSize();
        return;
    }
    // Before any zoom of the user's, there is nothing to follow.
    if (fZoomAsked <= 0.0)
        return;
    // If the picture still stands where the last follow left it, the follow starts again from the
    // user's top-left. Example: bitmap width 1000, asked left 700; a grow pushes it to 600, and
    // shrinking back restores 700.
    const bool again =
        fFollowed.Valid && fFollowed.Left == fPictureRect.Left && fFollowed.Top == fPictureRect.Top;
    const int left = again ? fFollowed.AskedLeft : fPictureRect.Left;
    const int top = again ? fFollowed.AskedTop : fPictureRect.Top;
    ZoomTo(left, top, fDestRect.Left, fDestRect.Top, fZoomAsked);
    fFollowed = TFollowedView{true, left, top, fPictureRect.Left, fPictureRect.Top};
}

// ---- painting ------------------------------------------------------------------------------

void TKVQLEADViewer::PaintBoxPaint()
{
    if (!HasBitmap() || PaintInhibit() || fZoom == 0.0 || fPaintBox->width() <= 0 ||
        fPaintBox->height() <= 0)
        return;
    QImage *buffer = fPaintBox->Canvas().Image();
    const BITMAPHANDLE &bm = fLEADImage->BitmapHdl();
    // The key holds everything the rendered pixels depend on: both rectangles, the buffer size,
    // the background, the bitmap data pointer and a palette hash.
    LayerKey key{fPictureRect, fDestRect, buffer->size(), fPaintBox->Background().rgb(), bm.pData, 0};
    if (bm.pPalette)
        key.Palette = qHashBits(bm.pPalette, sizeof(RGBQUAD) * 256);
    const QRect dest = fDestRect.ToQRect().intersected(buffer->rect());
    // On a match, the saved layer is copied into the buffer. Otherwise the view is rendered into
    // the buffer, and the destination area is saved into fLayer.
    const bool reuse = fLayerValid && key == fLayerKey;
    if (!reuse)
        fRaster.Render(bm, fPictureRect.ToQRect(), fDestRect.ToQRect(), *buffer,
                       fPaintBox->Background().rgb());
    if (!reuse && fLayer.size() != buffer->size())
        fLayer = QImage(buffer->size(), buffer->format());
    QImage &from = reuse ? fLayer : *buffer;
    QImage &to = reuse ? *buffer : fLayer;
    // Copies only the destination rows, at 4 bytes per pixel, so the buffer and the layer are
    // taken as 32-bit images.
    const std::size_t rowBytes = static_cast<std::size_t>(dest.width()) * 4;
    for (int y = dest.top(); y <= dest.bottom() && !dest.isEmpty(); ++y)
        std::memcpy(to.scanLine(y) + dest.left() * 4, from.constScanLine(y) + dest.left() * 4, rowBytes);
    fLayerKey = key;
    fLayerValid = true;
    // Tells the pan window the zoom in percent and the destination's corners in bitmap pixels.
    if (OnUpdatePanWindow)
        OnUpdatePanWindow(RoundPixel(fZoom * 100),
                          TRect{RoundPixel(XScreenToDrawing(fDestRect.Left)),
                                RoundPixel(YScreenToDrawing(fDestRect.Top)),
                                RoundPixel(XScreenToDrawing(fDestRect.Right)),
                                RoundPixel(YScreenToDrawing(fDestRect.Bottom))},
                          this);
    if (OnDraw)
        OnDraw(this);
    // Turns the popup back on; ZoomTo turned it off.
    fPaintBox->SetAutoPopup(true);
}

// ---- information ---------------------------------------------------------------------------

QString TKVQLEADViewer::GetDrawingInfo() const
{
    QLocale loc;
    // Example in a locale with a dot: 123456.7 at precision 5 reaches 10^5, so it shows as
    // 1.2346E+05; 8.5 shows as 8.50.
    loc.setNumberOptions(QLocale::OmitGroupSeparator);
    // Two decimals, or the exponent form once more digits than Precision precede the point.
    auto fixed = [&](double v, int Precision) {
        if (std::fabs(v) >= std::pow(10.0, Precision))
            return loc.toString(v, 'E', Precision - 1);
        return loc.toString(v, 'f', 2);
    };
    QStringList lines;
    lines << QStringLiteral("Rotation: ") + fixed(fRotation / 100.0, 5);
    lines << QStringLiteral("Width(pixels): ") + QString::number(BW());
    lines << QStringLiteral("Height(pixels): ") + QString::number(BH());
    const int xres = GetDpiX(), yres = GetDpiY();
    // The inch sizes appear only when the resolution is not 0: 2550 pixels at 300 dpi gives 8.50.
    if (xres != 0)
        lines << QStringLiteral("Width(in): ") + fixed(double(GetSizeX()) / xres, 6);
    if (yres != 0)
        lines << QStringLiteral("Height(in): ") + fixed(double(GetSizeY()) / yres, 6);
    lines << QStringLiteral("BitsPerPixel: ") + QString::number(GetBitsPerPixel());
    lines << QStringLiteral("Dpi(H): ") + QString::number(xres);
    lines << QStringLiteral("Dpi(V): ") + QString::number(yres);
    return lines.join(QChar(10));
}

// ---- rotation and reload -------------------------------------------------------------------

void TKVQLEADViewer::doRotate(int newRotation, TColor)
{
    // Starts as a failure, so a missing image or an exception leaves the angle unchanged. Release
    // clears the dialog on every exit.
    fRotateOk = false;
    fBusyDialog = std::make_unique<TBusyDialog>(this);
    struct Release {
        std::unique_ptr<TBusyDialog> &Dialog;
        ~Release() { Dialog.reset(); }
    } release{fBusyDialog};
    fBusyDialog->SetScreenCenter(true);
    fBusyDialog->SetDialogCaption(QStringLiteral("Deskew/Rotate Drawing"));
    fBusyDialog->SetProgressVisible(true);
    fBusyDialog->SetProgressMax(100);
    fBusyDialog->SetProgress(0);
    // Tag carries the angle to RotateExecute, which OnExecute calls from Execute.
    fBusyDialog->Tag = newRotation;
    fBusyDialog->OnExecute = [this](TdlgBusy *Sender) { RotateExecute(Sender); };
    fBusyDialog->Execute();
    release.Dialog.reset();
    // A failed rotation leaves the bitmap as it was, so the angle shown stays as it was.
    if (fRotateOk)
        fRotation += newRotation;
    // The caches are dropped whether or not the rotation succeeded.
    fRaster.Reset();
    fLayerValid = false;
    TKVQCustomViewer::doRotate(newRotation, 0);
}

void TKVQLEADViewer::RotateExecute(TdlgBusy *Sender)
{
    // Without an image, the dialog is closed and fRotateOk stays false.
    if (!fLEADImage) {
        fBusyDialog->CloseDialog();
        return;
    }
    TKVQLEADImage *image = fLEADImage;
    // Closes the dialog and detaches the progress handler whether RotateBitmap returns or throws.
    struct Finally {
        TKVQLEADImage *Image;
        TBusyDialog *Dialog;
        ~Finally()
        {
            Dialog->CloseDialog();
            Image->EnableProgressEvent = false;
            Image->OnProgress = nullptr;
        }
    } finally{image, fBusyDialog.get()};
    image->OnProgress = [this](int Percent, bool &Cancel, void *) {
        if (fBusyDialog)
            fBusyDialog->SetProgress(Percent);
        // The progress handler only reports; it never asks to cancel.
        Cancel = false;
    };
    image->EnableProgressEvent = true;
    fBusyDialog->SetStatusMessage(QString());
    fRotateOk = image->RotateBitmap(-Sender->Tag, 0xFFFFFF);
}

void TKVQLEADViewer::ReloadDrawing()
{
    // Skipped while any override cursor is active, or when there is no image or no reload handler.
    if (QGuiApplication::overrideCursor() || !fLEADImage || !OnResetDrawing)
        return;
    bool result = false;
    {
        // The hourglass is scoped to the handler, so it is gone before the view fits again.
        THourglassCursor hourglass;
        OnResetDrawing(result, this);
    }
    // Only a successful reload drops the caches and fits the view.
    if (result) {
        fRaster.Reset();
        fLayerValid = false;
        RestoreToFullSize();
    }
}

void TKVQLEADViewer::ResetDrawing()
{
    // The base resets the rotation before the reload, and SetRotation(0) runs again after it.
    TKVQCustomViewer::ResetDrawing();
    ReloadDrawing();
    SetRotation(0);
}

} // namespace tessary
