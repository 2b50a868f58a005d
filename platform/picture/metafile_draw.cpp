// The metafile player's drawing: shapes turned into device polygons or the
// drawing layer's own shapes, text and bitmaps. Every fill goes through the
// drawing layer's poly-polygon under the state's fill mode.
// Depends on metafile_player.h and platform/gdi.
//
// Sections: 1 geometry  2 shapes  3 text  4 bitmaps
#include <algorithm>
#include <cmath>
#include <new>

#include "platform/picture/metafile_player.h"

namespace platform::picture::detail {
namespace {

// Draws the player's shapes, text and bitmaps on dc_, taking logical coordinates and mapping them
// to device space. Most shapes become rings of device points and meet in Draw, which either adds
// them to the path being recorded or fills and strokes them. Upright rectangles and moderate
// ellipses go straight to the drawing layer instead. The pen, brush, clip and current position
// come from state_, and drawing applies the clip before it paints. The current position is kept in
// logical units, so the "to" calls must map it before they replace it.
constexpr double kPi = 3.141592653589793;
// Shapes larger than this (device pixels) are flattened here rather than
// handed to the drawing layer, whose curve walks visit every pixel of them.
constexpr double kNativeShapeLimit = 1 << 14;

}  // namespace

// ===== 1. Geometry ==========================================================

// Points of the ellipse inscribed in `box` (logical), from parameter t0
// through t0 + sweep, in device coordinates.
std::vector<DPoint> Player::Flatten(DBox box, double t0, double sweep) const {
  // Absolute radii make the result independent of the order of the box's corners.
  const double cx = (box.left + box.right) / 2, cy = (box.top + box.bottom) / 2;
  const double rx = std::fabs(box.right - box.left) / 2, ry = std::fabs(box.bottom - box.top) / 2;
  // The sum of the device radii sets the number of steps for a whole ellipse, between 8 and 512.
  // Radii of 50 at scale 1 give 100 steps, and a quarter sweep takes about 25 of them.
  const double size = (rx + ry) * std::max(Scale(), 1e-9);
  const int full = static_cast<int>(std::clamp(size, 8.0, 512.0));
  const int n = std::max(2, static_cast<int>(std::ceil(full * std::fabs(sweep) / (2 * kPi))));
  std::vector<DPoint> pts;
  pts.reserve(static_cast<std::size_t>(n) + 1);
  // Both ends are included, so there are n + 1 points and a full sweep repeats its first point at
  // the end.
  for (int i = 0; i <= n; ++i) {
    const double t = t0 + sweep * i / n;
    pts.push_back(ToDevice({cx + rx * std::cos(t), cy + ry * std::sin(t)}));
  }
  return pts;
}

// Parameters of an arc from the rays through `start` and `end`: counter-
// clockwise as seen on the device unless the arc direction says otherwise.
void Player::ArcAngles(DBox box, DPoint start, DPoint end, double* t0, double* sweep) const {
  const double cx = (box.left + box.right) / 2, cy = (box.top + box.bottom) / 2;
  // The tiny minimum keeps the divisions below defined for a box with no width or height.
  const double rx = std::max(std::fabs(box.right - box.left) / 2, 1e-9);
  const double ry = std::max(std::fabs(box.bottom - box.top) / 2, 1e-9);
  // Dividing by the radii gives the ellipse's parameter, not the plain angle. In a 200 by 100 box
  // a ray through (100, 50) from the centre has parameter 45 degrees, though it rises by only
  // about 27.
  const double a = std::atan2((start.y - cy) / ry, (start.x - cx) / rx);
  const double b = std::atan2((end.y - cy) / ry, (end.x - cx) / rx);
  // With y growing downward on the device, a growing parameter turns
  // clockwise on screen when the mapping keeps orientation.
  bool increasing = to_device_.Det() < 0;
  if (state_.arc_clockwise) increasing = !increasing;
  // The sweep is brought into the range above 0 up to a full turn: from 90 to 0 degrees,
  // increasing, gives -90 and then 270. Equal rays therefore give the whole ellipse, not nothing.
  double s = increasing ? b - a : a - b;
  s = std::fmod(s, 2 * kPi);
  if (s <= 1e-12) s += 2 * kPi;
  *t0 = a;
  *sweep = increasing ? s : -s;
}

// w and h are the full width and height of the corner ellipse. Their halves are capped at half the
// box, so oversized corners meet without crossing.
std::vector<DPoint> Player::RoundRectRing(DBox box, double w, double h) const {
  const double l = std::min(box.left, box.right), r = std::max(box.left, box.right);
  const double t = std::min(box.top, box.bottom), b = std::max(box.top, box.bottom);
  const double rx = std::min(std::fabs(w) / 2, (r - l) / 2),
               ry = std::min(std::fabs(h) / 2, (b - t) / 2);
  std::vector<DPoint> ring;
  auto corner = [&](double cx, double cy, double from) {
    std::vector<DPoint> q = Flatten({cx - rx, cy - ry, cx + rx, cy + ry}, from, kPi / 2);
    ring.insert(ring.end(), q.begin(), q.end());
  };
  // With y growing downward, parameter 0 to a quarter turn is the corner at larger x and y. The
  // corners follow in growing parameter, and the straight sides arise from joining the end of one
  // to the start of the next.
  corner(r - rx, b - ry, 0);
  corner(l + rx, b - ry, kPi / 2);
  corner(l + rx, t + ry, kPi);
  corner(r - rx, t + ry, 3 * kPi / 2);
  return ring;
}

void Player::FlattenBezier(DPoint p0, DPoint p1, DPoint p2, DPoint p3,
                           std::vector<DPoint>* out) const {
  const DPoint d0 = ToDevice(p0), d1 = ToDevice(p1), d2 = ToDevice(p2), d3 = ToDevice(p3);
  const double len = std::hypot(d1.x - d0.x, d1.y - d0.y) + std::hypot(d2.x - d1.x, d2.y - d1.y) +
                     std::hypot(d3.x - d2.x, d3.y - d2.y);
  // About one line per four device pixels of the control polygon, from 1 to 64: a length of 100
  // gives 25. A length that is not finite falls back to a single line.
  const int n = static_cast<int>(std::clamp(std::isfinite(len) ? len / 4 : 1.0, 1.0, 64.0));
  // The start point is not emitted; the caller supplies it, so consecutive segments share their
  // joint without a duplicate.
  for (int i = 1; i <= n; ++i) {
    const double t = static_cast<double>(i) / n, u = 1 - t;
    const double w0 = u * u * u, w1 = 3 * u * u * t, w2 = 3 * u * t * t, w3 = t * t * t;
    out->push_back({w0 * d0.x + w1 * d1.x + w2 * d2.x + w3 * d3.x,
                    w0 * d0.y + w1 * d1.y + w2 * d2.y + w3 * d3.y});
  }
}

// ===== 2. Shapes ============================================================

void Player::Draw(Rings rings, bool closed, bool fill, bool stroke) {
  // A path under construction takes the geometry alone, whatever the current pen and brush are.
  if (path_.recording()) {
    path_.AddFigures(rings, closed);
    return;
  }
  // Open figures are never filled, even if the caller asks for it.
  const bool fills = fill && closed && BrushVisible();
  const bool strokes = stroke && PenVisible();
  if (!fills && !strokes) return;
  ApplyClip();
  // FillRings leaves out rings of fewer than three points, so the combined call is used only when
  // it would lose no outline. Otherwise the interior is painted first and the outlines go on top.
  if (fills && strokes &&
      std::all_of(rings.begin(), rings.end(), [](const auto& r) { return r.size() >= 3; })) {
    // Outlines and interior in one call, so each pixel is painted once.
    FillRings(rings, state_.poly_fill, true);
    return;
  }
  if (fills) FillRings(rings, state_.poly_fill, false);
  if (strokes) StrokeRings(rings, std::vector<bool>(rings.size(), closed));
}

// The rings as one poly-polygon of the drawing layer under the fill mode;
// rings of fewer than three points enclose nothing and are left out.
void Player::FillRings(const Rings& rings, int mode, bool outline) {
  std::vector<POINT> pts;
  std::vector<int> counts;
  for (const auto& ring : rings) {
    if (ring.size() < 3) continue;
    for (const DPoint& p : ring) pts.push_back(ToPoint(p));
    counts.push_back(static_cast<int>(ring.size()));
  }
  // If every ring was too short, the drawing layer is not called at all.
  if (counts.empty()) return;
  ApplyPen(outline);
  ApplyBrush(true);
  // Anything other than kWinding is drawn with the alternate rule.
  platform::SetPolyFillMode(dc_, mode == kWinding ? WINDING : ALTERNATE);
  platform::PolyPolygon(dc_, pts.data(), counts.data(), static_cast<int>(counts.size()));
}

void Player::StrokeRings(const Rings& rings, const std::vector<bool>& closed) {
  ApplyPen(true);
  std::vector<POINT> pts;
  for (std::size_t i = 0; i < rings.size(); ++i) {
    const auto& ring = rings[i];
    if (ring.empty()) continue;
    pts.clear();
    for (const DPoint& p : ring) pts.push_back(ToPoint(p));
    // Only rings of three or more points are closed; with two, the closing line would just retrace
    // the first.
    if (closed[i] && ring.size() > 2) pts.push_back(pts[0]);
    // A lone point is doubled so that the polyline has a segment to draw.
    if (pts.size() == 1) pts.push_back(pts[0]);
    platform::Polyline(dc_, pts.data(), static_cast<int>(pts.size()));
  }
}

// While a path is recorded, a move also begins a new figure there.
void Player::MoveTo(DPoint p) {
  state_.position = p;
  if (path_.recording()) path_.StartFigure(ToDevice(p));
}

// A line is a one-point polyline from the current position, so it shares the path handling and the
// position update.
void Player::LineTo(DPoint p) {
  Polyline({p}, true);
}

void Player::Polyline(const std::vector<DPoint>& pts, bool from_current) {
  if (pts.empty()) return;
  std::vector<DPoint> ring;
  ring.reserve(pts.size() + 1);
  // The old position must be mapped before the assignment below replaces it with the last point.
  if (from_current) ring.push_back(ToDevice(state_.position));
  for (const DPoint& p : pts) ring.push_back(ToDevice(p));
  if (from_current) state_.position = pts.back();
  if (from_current && path_.figure_open()) {
    // The first ring point is where the open figure already ends, so it is skipped.
    path_.ExtendFigure(ring.begin() + 1, ring.end());
    return;
  }
  Draw({std::move(ring)}, false, false, true);
  // Draw has just added the ring to the path as a figure; leaving it open lets a following "to"
  // call continue it.
  if (path_.recording()) path_.KeepFigureOpen();
}

void Player::Polygon(const std::vector<DPoint>& pts) {
  std::vector<DPoint> ring;
  ring.reserve(pts.size());
  for (const DPoint& p : pts) ring.push_back(ToDevice(p));
  Draw({std::move(ring)}, true, true, true);
}

// Keeps one ring per figure, in order, including empty ones; the fill and stroke steps skip those.
Rings Player::ToDevice(const Rings& logical) const {
  Rings rings;
  rings.reserve(logical.size());
  for (const auto& figure : logical) {
    std::vector<DPoint>& ring = rings.emplace_back();
    ring.reserve(figure.size());
    for (const DPoint& p : figure) ring.push_back(ToDevice(p));
  }
  return rings;
}

void Player::PolyPolygon(const Rings& polys) {
  Draw(ToDevice(polys), true, true, true);
}

void Player::PolyPolyline(const Rings& lines) {
  Draw(ToDevice(lines), false, false, true);
}

// Cubic segments: start point, then three points per segment (the start is
// the current position for the "to" form).
void Player::PolyBezier(const std::vector<DPoint>& pts, bool from_current) {
  std::vector<DPoint> all;
  if (from_current) all.push_back(state_.position);
  all.insert(all.end(), pts.begin(), pts.end());
  // One segment needs four points including the start. With fewer, nothing is drawn and the
  // position does not move.
  if (all.size() < 4) return;
  std::vector<DPoint> ring{ToDevice(all[0])};
  std::size_t i = 0;
  // Points that do not complete a segment are ignored. Nine points give two segments, i stops at
  // 6, and point 6 becomes the new position.
  for (; i + 3 < all.size(); i += 3)
    FlattenBezier(all[i], all[i + 1], all[i + 2], all[i + 3], &ring);
  if (from_current) state_.position = all[i];
  if (from_current && path_.figure_open()) {
    path_.ExtendFigure(ring.begin() + 1, ring.end());
    return;
  }
  Draw({std::move(ring)}, false, false, true);
  if (path_.recording()) path_.KeepFigureOpen();
}

void Player::Rectangle(DBox box) {
  // An upright box outside a path can go to the drawing layer as a rectangle. Under any other
  // mapping the four corners must be mapped separately, because two of them no longer describe the
  // shape.
  if (!path_.recording() && to_device_.AxisAligned()) {
    IBox d = BoxOf(ToDevice({box.left, box.top}), ToDevice({box.right, box.bottom}));
    // Widening a box to at least one pixel keeps the right and bottom values from falling below
    // left and top when 1 is subtracted further down.
    if (d.right - d.left < 2 || d.bottom - d.top < 2) {
      d.right = std::max(d.right, d.left + 1);
      d.bottom = std::max(d.bottom, d.top + 1);
    }
    if (!BrushVisible() && !PenVisible()) return;
    ApplyClip();
    ApplyPen(PenVisible());
    ApplyBrush(BrushVisible());
    // The box leaves out its right column and bottom row.
    platform::Rectangle(dc_, static_cast<int>(d.left), static_cast<int>(d.top),
                        static_cast<int>(d.right - 1), static_cast<int>(d.bottom - 1));
    return;
  }
  Draw({{ToDevice({box.left, box.top}), ToDevice({box.right, box.top}),
         ToDevice({box.right, box.bottom}), ToDevice({box.left, box.bottom})}},
       true, true, true);
}

void Player::RoundRect(DBox box, double w, double h) {
  Draw({RoundRectRing(box, w, h)}, true, true, true);
}

// Returns the device box for a shape the drawing layer can draw itself, or false when the caller
// must flatten it: in a path, under a mapping that is not axis-aligned, or beyond the size limit.
bool Player::NativeBox(DBox box, IBox* out) const {
  if (path_.recording() || !to_device_.AxisAligned()) return false;
  IBox d = BoxOf(ToDevice({box.left, box.top}), ToDevice({box.right, box.bottom}));
  if (d.right - d.left > kNativeShapeLimit || d.bottom - d.top > kNativeShapeLimit) return false;
  // Drops the right column and bottom row as Rectangle does, without letting the box turn inside
  // out.
  d.right = std::max(d.left, d.right - 1);
  d.bottom = std::max(d.top, d.bottom - 1);
  *out = d;
  return true;
}

void Player::Ellipse(DBox box) {
  IBox d;
  if (NativeBox(box, &d)) {
    if (!BrushVisible() && !PenVisible()) return;
    ApplyClip();
    ApplyPen(PenVisible());
    ApplyBrush(BrushVisible());
    platform::Ellipse(dc_, static_cast<int>(d.left), static_cast<int>(d.top),
                      static_cast<int>(d.right), static_cast<int>(d.bottom));
    return;
  }
  std::vector<DPoint> ring = Flatten(box, 0, 2 * kPi);
  // The full sweep ends on its first point again; the closed ring does not need the repeat.
  ring.pop_back();
  Draw({std::move(ring)}, true, true, true);
}

// The four kinds share the same flattened arc and differ in how it is joined: left open, linked to
// the current position, closed by a straight line, or closed through the centre.
void Player::ArcShape(ArcKind kind, DBox box, DPoint start, DPoint end) {
  double t0 = 0, sweep = 0;
  ArcAngles(box, start, end, &t0, &sweep);
  std::vector<DPoint> pts = Flatten(box, t0, sweep);
  const double cx = (box.left + box.right) / 2, cy = (box.top + box.bottom) / 2;
  const double rx = std::fabs(box.right - box.left) / 2, ry = std::fabs(box.bottom - box.top) / 2;
  const double t1 = t0 + sweep;
  switch (kind) {
    case ArcKind::Arc:
      Draw({std::move(pts)}, false, false, true);
      return;
    case ArcKind::ArcTo: {
      // Opens a figure at the current position if a path has none, so the connecting line and the
      // arc become one figure.
      MoveToIfPath();
      Polyline({DPoint{cx + rx * std::cos(t0), cy + ry * std::sin(t0)}}, true);
      std::vector<DPoint> dev = std::move(pts);
      // The arc begins at the point the connecting line has just reached, so the repeated point
      // adds no length.
      if (path_.figure_open()) {
        path_.ExtendFigure(dev.begin(), dev.end());
      } else {
        Draw({std::move(dev)}, false, false, true);
      }
      // The flattened points are in device space, so the logical end point is worked out again
      // from the parameter.
      state_.position = {cx + rx * std::cos(t1), cy + ry * std::sin(t1)};
      return;
    }
    case ArcKind::Chord:
      Draw({std::move(pts)}, true, true, true);
      return;
    case ArcKind::Pie:
      // With the centre as last point, closing the ring draws both radii.
      pts.push_back(ToDevice({cx, cy}));
      Draw({std::move(pts)}, true, true, true);
      return;
  }
}

void Player::MoveToIfPath() {
  if (path_.recording() && !path_.figure_open()) MoveTo(state_.position);
}

void Player::AngleArc(DPoint c, double radius, double start_deg, double sweep_deg) {
  // One test on the sum covers all three values: an infinity or a NaN in any of them makes the sum
  // non-finite, even when two infinities cancel.
  if (!std::isfinite(radius + start_deg + sweep_deg)) return;
  // The sweep is capped at ten turns either way.
  const double a0 = start_deg * kPi / 180, sw = std::clamp(sweep_deg, -3600.0, 3600.0) * kPi / 180;
  // Angles turn counter-clockwise in logical space with y growing downward.
  const int n = static_cast<int>(std::clamp(std::fabs(sw) * radius * Scale() / 4, 2.0, 720.0));
  std::vector<DPoint> pts;
  // The points stay logical because Polyline maps them and needs the last one as the new position.
  for (int i = 0; i <= n; ++i) {
    const double a = a0 + sw * i / n;
    // The sine is subtracted because y grows downward: 90 degrees is the point straight above the
    // centre.
    pts.push_back({c.x + radius * std::cos(a), c.y - radius * std::sin(a)});
  }
  MoveToIfPath();
  // Starting from the current position also draws the line that leads to the arc.
  Polyline(pts, true);
}

void Player::SetPixel(DPoint p, COLORREF c) {
  // Single pixels have no outline to record, so they are dropped inside a path.
  if (path_.recording()) return;
  ApplyClip();
  const POINT d = ToPoint(ToDevice(p));
  // The mask keeps the three colour bytes and clears the top byte.
  SetPixelV(dc_, d.x, d.y, c & 0xFFFFFF);
}

void Player::FloodFill(DPoint p, COLORREF color, UINT type) {
  if (path_.recording() || !BrushVisible()) return;
  ApplyClip();
  ApplyBrush(true);
  const POINT d = ToPoint(ToDevice(p));
  // Type 1 fills the connected area that has this colour; other values fill outward until this
  // colour is met as a border.
  ExtFloodFill(dc_, d.x, d.y, color & 0xFFFFFF, type == 1 ? FLOODFILLSURFACE : FLOODFILLBORDER);
}

void Player::PatBlt(DBox dest, DWORD rop) {
  const IBox d = BoxOf(ToDevice({dest.left, dest.top}), ToDevice({dest.right, dest.bottom}));
  // Limiting the area to the clip box first keeps the transfer small, however large the record's
  // rectangle is.
  const IBox area = Intersect(d, ClipBox());
  if (area.Empty()) return;
  ApplyClip();
  ApplyBrush(true);
  // There is no source context, so `rop` has to be one that combines only the brush and the
  // destination.
  BitBlt(dc_, static_cast<int>(area.left), static_cast<int>(area.top),
         static_cast<int>(area.right - area.left), static_cast<int>(area.bottom - area.top),
         nullptr, 0, 0, rop);
}

void Player::FillBox(DBox box, const BrushDesc& brush, bool logical) {
  // Boxes that are not in logical coordinates go through the reference mapping instead of the
  // current one.
  const Matrix& m = logical ? to_device_ : reference_to_device_;
  IBox d = BoxOf(m.Apply({box.left, box.top}), m.Apply({box.right, box.bottom}));
  d = Intersect(d, ClipBox());
  if (d.Empty() || brush.style == BS_NULL) return;
  ApplyClip();
  // The temporary brush is owned here and released when the function returns.
  std::unique_ptr<GdiObject, GdiDeleter> b(MakeBrush(brush));
  if (!b) return;
  // A pattern brush with its own colours is painted with those; otherwise the state's text and
  // background colours apply.
  const bool own = brush.style == BS_PATTERN && brush.own_colors;
  platform::SetTextColor(dc_, own ? brush.fore : state_.text_color);
  platform::SetBkColor(dc_, own ? brush.back : state_.bk_color);
  platform::SetBkMode(dc_, state_.bk_mode);
  const RECT r{static_cast<LONG>(d.left), static_cast<LONG>(d.top), static_cast<LONG>(d.right),
               static_cast<LONG>(d.bottom)};
  FillRect(dc_, &r, static_cast<HBRUSH>(b.get()));
}

// ===== 3. Text ==============================================================

void Player::Text(DPoint ref, const std::string& text, const std::vector<double>& dx,
                  std::uint32_t options, const DBox* rect) {
  if (path_.recording()) return;
  // Clipped text narrows the clip held in state_, so the old one is saved for the end of the call.
  const IBox saved_clip = state_.clip;
  const bool saved_has = state_.has_clip;
  // The background is filled before the clip is narrowed and before the text, which must lie on
  // top of it.
  if (rect != nullptr && (options & kEtoOpaque)) {
    BrushDesc bk;
    bk.color = state_.bk_color;
    FillBox(*rect, bk, true);
  }
  if (rect != nullptr && (options & kEtoClipped)) IntersectClip(*rect);
  ApplyClip();
  ApplyFont();
  platform::SetTextColor(dc_, state_.text_color);
  platform::SetBkColor(dc_, state_.bk_color);
  platform::SetBkMode(dc_, state_.bk_mode);
  SetROP2(dc_, R2_COPYPEN);
  const bool update_cp = (state_.text_align & TA_UPDATECP) != 0;
  // In this mode the given reference point is ignored and text starts at the current position.
  if (update_cp) ref = state_.position;
  // TA_BASELINE and TA_CENTER contain all the bits of their groups, so they serve as masks for the
  // vertical and horizontal alignment.
  const UINT vertical = state_.text_align & TA_BASELINE;
  const UINT horizontal = state_.text_align & TA_CENTER;
  double total = 0;
  // Explicit advances are used only if there is one for each byte and the font is not slanted,
  // since the loop below steps along x alone.
  const bool spaced = !dx.empty() && dx.size() >= text.size() && state_.font.lfEscapement == 0;
  if (spaced) {
    // Characters are placed one by one, so alignment is done by hand: a total of 100 moves centred
    // text back by 50.
    for (std::size_t i = 0; i < text.size(); ++i) total += dx[i];
    double x = ref.x;
    if (horizontal == TA_CENTER)
      x -= total / 2;
    else if (horizontal == TA_RIGHT)
      x -= total;
    platform::SetTextAlign(dc_, TA_LEFT | vertical);
    for (std::size_t i = 0; i < text.size(); ++i) {
      // Each position is mapped from the unrounded logical x, so rounding errors do not add up
      // along the line.
      const POINT p = ToPoint(ToDevice({x, ref.y}));
      TextOutA(dc_, p.x, p.y, &text[i], 1);
      x += dx[i];
    }
  } else {
    platform::SetTextAlign(dc_, horizontal | vertical);
    const POINT p = ToPoint(ToDevice(ref));
    TextOutA(dc_, p.x, p.y, text.data(), static_cast<int>(text.size()));
    SIZE size{0, 0};
    GetTextExtentPoint32A(dc_, text.data(), static_cast<int>(text.size()), &size);
    // The measured width is in device units and is divided by the horizontal scale: 50 pixels at
    // scale 2 advance the position by 25.
    const double xs = std::hypot(to_device_.a, to_device_.b);
    total = xs > 0 ? size.cx / xs : 0;
  }
  if (update_cp) state_.position.x += total;
  if (rect != nullptr && (options & kEtoClipped)) {
    state_.clip = saved_clip;
    state_.has_clip = saved_has;
    // The device context still holds the narrowed clip; the flag makes the next ApplyClip load the
    // restored one.
    clip_dirty_ = true;
  }
}

// ===== 4. Bitmaps ===========================================================

// The source block is resampled here, nearest pixel, straight to the
// destination pixels that the clip leaves, and put down with one block
// transfer: the cost follows the visible area, not the sizes in the file.
void Player::Bitmap(const PixelView& image, double sx, double sy, double sw, double sh, DBox dest,
                    DWORD rop) {
  if (path_.recording() || image.width <= 0 || image.height <= 0) return;
  const DPoint p0 = ToDevice({dest.left, dest.top}), p1 = ToDevice({dest.right, dest.bottom});
  bool mirror_x = p1.x < p0.x, mirror_y = p1.y < p0.y;
  // A negative source size means the block is read backwards: sx = 10 with sw = -4 becomes sx = 6
  // with sw = 4. Toggling the flag lets a mirrored source and a mirrored destination cancel out.
  if (sw < 0) {
    sx += sw;
    sw = -sw;
    mirror_x = !mirror_x;
  }
  if (sh < 0) {
    sy += sh;
    sh = -sh;
    mirror_y = !mirror_y;
  }
  const IBox d = BoxOf(p0, p1);
  const IBox area = Intersect(d, ClipBox());
  if (area.Empty() || sw == 0 || sh == 0) return;
  const int w = static_cast<int>(area.right - area.left),
            h = static_cast<int>(area.bottom - area.top);
  std::vector<std::uint32_t> px;
  std::vector<int> cols;
  // If memory runs out, this bitmap is left out and playing goes on.
  try {
    px.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    cols.resize(static_cast<std::size_t>(w));
  } catch (const std::bad_alloc&) {
    return;
  }
  const double dw = static_cast<double>(d.right - d.left),
               dh = static_cast<double>(d.bottom - d.top);
  // Maps a fraction of the destination to a source index. With 2 source pixels over 4, pixel 0 has
  // u = 0.125 and picks 0, while pixel 2 has 0.625 and picks 1; mirrored, pixel 0 picks 1. The
  // clamp keeps a source block that reaches outside the image from reading beyond it.
  auto pick = [](double u, bool mirror, double s0, double s, int limit) {
    if (mirror) u = 1 - u;
    const double v = std::floor(s0 + u * s);
    return static_cast<int>(std::clamp(v, 0.0, static_cast<double>(limit - 1)));
  };
  // Columns are the same for every row, so they are worked out once. Offsets count from the full
  // box, not the visible part, so clipping does not shift the picture.
  for (int x = 0; x < w; ++x) {
    cols[static_cast<std::size_t>(x)] =
        pick((area.left + x - d.left + 0.5) / dw, mirror_x, sx, sw, image.width);
  }
  for (int y = 0; y < h; ++y) {
    const int row = pick((area.top + y - d.top + 0.5) / dh, mirror_y, sy, sh, image.height);
    const std::uint32_t* src = image.row(row);
    std::uint32_t* out = px.data() + static_cast<std::size_t>(y) * w;
    for (int x = 0; x < w; ++x) out[x] = src[cols[static_cast<std::size_t>(x)]];
  }
  HBITMAP bmp = CreateBitmap(w, h, 1, 32, px.data());
  if (bmp == nullptr) return;
  std::unique_ptr<GdiObject, GdiDeleter> own_bmp(bmp);
  HDC mem = CreateCompatibleDC(nullptr);
  if (mem == nullptr) return;
  HGDIOBJ old = SelectObject(mem, bmp);
  ApplyClip();
  // The raster operation may involve the brush, so it is set even though a bitmap is drawn.
  ApplyBrush(BrushVisible());
  BitBlt(dc_, static_cast<int>(area.left), static_cast<int>(area.top), w, h, mem, 0, 0, rop);
  // The bitmap must be out of the memory context before own_bmp deletes it on return.
  SelectObject(mem, old);
  DeleteDC(mem);
}

}  // namespace platform::picture::detail
