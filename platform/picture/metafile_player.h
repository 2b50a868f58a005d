// The metafile player's drawing state and the drawing it does: the mapping
// from logical to device coordinates (mapping mode, window and viewport,
// world transform) kept here because the drawing layer has no transforms,
// the object table, saved states, paths and clipping, and every shape turned
// into calls of platform/gdi. The two record decoders (emf_play.cpp,
// wmf_play.cpp) read records and call this. Depends on platform/gdi only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"

namespace platform::picture::detail {

struct DPoint {
  double x = 0, y = 0;
};
// Logical rectangle as a record gives it (not normalised).
struct DBox {
  double left = 0, top = 0, right = 0, bottom = 0;
};

// Row-vector affine map: x' = a x + c y + e, y' = b x + d y + f.
struct Matrix {
  double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
  DPoint Apply(DPoint p) const { return {a * p.x + c * p.y + e, b * p.x + d * p.y + f}; }
  // This map followed by `next`.
  Matrix Then(const Matrix& n) const {
    return {a * n.a + b * n.c, a * n.b + b * n.d,       c * n.a + d * n.c,
            c * n.b + d * n.d, e * n.a + f * n.c + n.e, e * n.b + f * n.d + n.f};
  }
  double Det() const { return a * d - b * c; }
  bool AxisAligned() const { return b == 0 && c == 0; }
};

// Mapping modes and other record values shared by both formats.
constexpr int kMmText = 1, kMmLoMetric = 2, kMmHiMetric = 3, kMmLoEnglish = 4, kMmHiEnglish = 5,
              kMmTwips = 6, kMmIsotropic = 7, kMmAnisotropic = 8;
constexpr int kAlternate = 1, kWinding = 2;
constexpr std::uint32_t kEtoOpaque = 0x2, kEtoClipped = 0x4;

struct PenDesc {
  DWORD style = PS_SOLID;  // style word: kind, caps, joins, geometric
  double width = 0;        // logical units; 0 draws one pixel wide
  bool cosmetic = true;    // one device pixel whatever the mapping
  COLORREF color = 0;
  std::vector<DWORD> dashes;  // PS_USERSTYLE
};

struct BrushDesc {
  UINT style = BS_SOLID;
  COLORREF color = RGB(255, 255, 255);
  int hatch = 0;
  std::uint8_t pattern[8] = {};  // BS_PATTERN rows, set bit = `back`
  // A pattern made from a colour bitmap carries its own two colours; a
  // monochrome brush takes the text and background colours when drawn.
  bool own_colors = false;
  COLORREF fore = 0, back = RGB(255, 255, 255);
};

// A decoded device-independent bitmap: top row first, 0x00RRGGBB.
struct DibImage {
  int width = 0, height = 0;
  bool bottom_up = true;  // as stored in the file
  std::vector<std::uint32_t> pixels;
};

struct Object {
  enum class Kind { Empty, Pen, Brush, Font, Region, Other };
  Kind kind = Kind::Empty;
  PenDesc pen;
  BrushDesc brush;
  LOGFONTA font{};
  bool region_empty = true;
  DBox region;  // bounding box, in the units the format gives it
};

enum class ArcKind { Arc, ArcTo, Chord, Pie };

// Device rectangle, half-open, in whole pixels.
struct IBox {
  long long left = 0, top = 0, right = 0, bottom = 0;
  bool Empty() const { return left >= right || top >= bottom; }
};

class Player {
 public:
  // Draws onto hdc inside `target` (device coordinates, half-open). The
  // context's own state is put back when the player ends.
  Player(HDC hdc, const RECT& target);
  ~Player();
  Player(const Player&) = delete;
  Player& operator=(const Player&) = delete;

  // ---- mapping ----
  // Enhanced files: logical units map to the reference device's pixels by
  // the mapping mode, and `frame` (reference pixels) maps onto the target.
  void UseReferenceFrame(DBox frame, double px_per_mm_x, double px_per_mm_y);
  // Classic files: the window maps straight onto the target; viewport
  // records are for the device the file was made on and are not applied.
  void UseWindowOnTarget(DBox window);
  void SetMapMode(int mode);
  void SetWindowOrg(double x, double y);
  void SetWindowExt(double x, double y);
  void SetViewportOrg(double x, double y);
  void SetViewportExt(double x, double y);
  void OffsetWindowOrg(double x, double y);
  void OffsetViewportOrg(double x, double y);
  void ScaleWindowExt(double xn, double xd, double yn, double yd);
  void ScaleViewportExt(double xn, double xd, double yn, double yd);
  void SetWorldTransform(const Matrix& m);
  void ModifyWorldTransform(const Matrix& m, int mode);
  bool classic() const { return classic_; }

  // ---- attributes ----
  void SetTextColor(COLORREF c) { st_.text_color = c & 0xFFFFFF; }
  void SetBkColor(COLORREF c) { st_.bk_color = c & 0xFFFFFF; }
  void SetBkMode(int mode) { st_.bk_mode = mode == TRANSPARENT ? TRANSPARENT : OPAQUE; }
  void SetRop2(int rop) {
    if (rop >= 1 && rop <= 16) st_.rop2 = rop;
  }
  void SetTextAlign(UINT align) { st_.text_align = align; }
  void SetPolyFillMode(int mode) { st_.poly_fill = mode == kWinding ? kWinding : kAlternate; }
  void SetArcDirection(bool clockwise) { st_.arc_clockwise = clockwise; }
  void SaveState();
  void RestoreState(long long relative);  // -1 is the last saved

  // ---- objects ----
  // Objects by index: enhanced files name the index; classic files take the
  // lowest free one, of at most 65535.
  Object* Slot(std::uint32_t index);
  bool Has(std::uint32_t index) const;
  int FreeSlot();  // lowest empty index (classic files), -1 when full
  void Delete(std::uint32_t index);
  void Select(const Object& o);
  void SelectStock(std::uint32_t which);  // enhanced files' stock objects

  // ---- drawing (logical coordinates) ----
  void MoveTo(DPoint p);
  void LineTo(DPoint p);
  void Polyline(const std::vector<DPoint>& pts, bool from_current);
  void Polygon(const std::vector<DPoint>& pts);
  void PolyPolygon(const std::vector<std::vector<DPoint>>& rings);
  void PolyPolyline(const std::vector<std::vector<DPoint>>& lines);
  void PolyBezier(const std::vector<DPoint>& pts, bool from_current);
  void Rectangle(DBox box);
  void RoundRect(DBox box, double corner_w, double corner_h);
  void Ellipse(DBox box);
  void ArcShape(ArcKind kind, DBox box, DPoint start, DPoint end);
  void AngleArc(DPoint center, double radius, double start_deg, double sweep_deg);
  void SetPixel(DPoint p, COLORREF c);
  // Flood fill: type 0 stops at `color`, 1 fills the area of `color`.
  void FloodFill(DPoint p, COLORREF color, UINT type);
  const BrushDesc& CurrentBrush() const { return st_.brush; }
  // Text in Windows-1252 at `ref`; dx are the advances in logical units
  // (may be empty); `rect` is for kEtoOpaque / kEtoClipped.
  void Text(DPoint ref, const std::string& text, const std::vector<double>& dx,
            std::uint32_t options, const DBox* rect);
  // A bitmap's source block (x, y, w, h in the bitmap's top-down pixels)
  // stretched onto a logical rectangle under a ternary raster operation.
  void Bitmap(const DibImage& image, double sx, double sy, double sw, double sh, DBox dest,
              DWORD rop);
  // A raster operation without source (the brush and/or the destination).
  void PatBlt(DBox dest, DWORD rop);
  // Fills a box with a brush of its own (regions, opaque text boxes); the
  // box is logical, or in reference-device pixels for enhanced regions.
  void FillBox(DBox box, const BrushDesc& brush, bool logical);

  // ---- paths ----
  void BeginPath();
  void EndPath() { in_path_ = false; }
  void AbortPath();
  void CloseFigure();
  void FillPath() { FinishPath(true, false); }
  void StrokePath() { FinishPath(false, true); }
  void StrokeAndFillPath() { FinishPath(true, true); }
  void SelectClipPath(int mode);

  // ---- clipping ----
  void IntersectClip(DBox logical);
  void ExcludeClip(DBox logical);
  // A region's bounding box as the clip: logical units, or reference-device
  // pixels for enhanced files; mode 1 intersects, 5 replaces.
  void SetClipRegion(DBox box, bool logical, int mode = 5);
  void ResetClip();
  void OffsetClip(double dx, double dy);

  // Records not drawn, counted by the decoders.
  int skipped = 0;

 private:
  struct State {
    int map_mode = kMmText;
    double wox = 0, woy = 0, wex = 1, wey = 1;
    double vox = 0, voy = 0, vex = 1, vey = 1;
    Matrix world;
    PenDesc pen;
    BrushDesc brush;
    LOGFONTA font{};
    COLORREF text_color = 0, bk_color = RGB(255, 255, 255);
    int bk_mode = OPAQUE, rop2 = R2_COPYPEN, poly_fill = kAlternate;
    UINT text_align = 0;
    bool arc_clockwise = false;
    DPoint pos;             // current position, logical
    bool has_clip = false;  // clip in device pixels, within the target
    IBox clip;
  };
  using Rings = std::vector<std::vector<DPoint>>;  // device coordinates

  void Remap();
  DPoint Dev(DPoint p) const { return m_.Apply(p); }
  double Scale() const;
  std::vector<DPoint> Flatten(DBox box, double t0, double sweep) const;
  std::vector<DPoint> RoundRectRing(DBox box, double w, double h) const;
  void FlattenBezier(DPoint p0, DPoint p1, DPoint p2, DPoint p3, std::vector<DPoint>* out) const;
  void ArcAngles(DBox box, DPoint start, DPoint end, double* t0, double* sweep) const;
  bool NativeBox(DBox box, IBox* out) const;
  void MoveToIfPath();
  void SetClipBox(IBox box, int mode);
  HBRUSH MakeBrush(const BrushDesc& b);
  // Strokes and/or fills device rings: in a path they are added to it.
  void Draw(Rings rings, bool closed, bool fill, bool stroke);
  // Fills device rings under a fill mode, with the pen's outlines when
  // `outline`.
  void FillRings(const Rings& rings, int mode, bool outline);
  void StrokeRings(const Rings& rings, const std::vector<bool>& closed);
  void FinishPath(bool fill, bool stroke);
  void AddToPath(const Rings& rings, bool closed);

  // Context set-up for a drawing call.
  bool PenVisible() const;
  bool BrushVisible() const;
  void ApplyPen(bool visible);
  void ApplyBrush(bool visible);
  void ApplyBrushColors();
  void ApplyClip();
  IBox ClipBox() const;
  void ApplyFont();

  HDC dc_;
  IBox target_;
  IBox page_clip_;  // the context's clip at the start, within the target
  bool classic_ = false;
  DBox frame_{0, 0, 1, 1};
  double ppmm_x_ = 96 / 25.4, ppmm_y_ = 96 / 25.4;
  State st_;
  std::vector<State> saved_;
  long long phantom_saves_ = 0;  // saves beyond the cap, so restores still pair
  std::map<std::uint32_t, Object> objects_;
  std::vector<std::uint32_t> freed_;  // min-heap of freed classic slots
  std::uint32_t next_slot_ = 0;       // classic slots below this were handed out
  Matrix m_;                          // logical to device
  Matrix page_;                       // page space (after the world transform) to device
  Matrix ref_;  // reference-device pixels (enhanced) or logical (classic) to device

  bool in_path_ = false;
  Rings path_;
  std::vector<bool> path_closed_;
  bool figure_open_ = false;

  // What the context holds now, made from the state on demand.
  struct GdiDeleter {
    void operator()(GdiObject* o) const;
  };
  std::unique_ptr<GdiObject, GdiDeleter> pen_obj_, brush_obj_, font_obj_;
  bool pen_dirty_ = true, brush_dirty_ = true, font_dirty_ = true, clip_dirty_ = true;
  bool pen_null_ = false, brush_null_ = false;
  PenDesc made_pen_;
  BrushDesc made_brush_;
  LOGFONTA made_font_{};
  double made_scale_ = -1;

  // The context's own state, put back at the end.
  HGDIOBJ old_pen_, old_brush_, old_font_;
  COLORREF old_text_, old_bk_;
  int old_bk_mode_, old_rop2_, old_poly_fill_;
  UINT old_align_;
  POINT old_origin_, old_pos_;
  bool old_has_clip_;
  RECT old_clip_;
};

// Windows-1252 from UTF-16; characters outside it become '?'.
std::string Utf16To1252(const std::uint8_t* data, std::size_t count);

}  // namespace platform::picture::detail
