// The metafile player: what the two record decoders (emf_play.cpp,
// wmf_play.cpp) call. Its concerns live in files of their own: the state and
// its mapping onto the device (metafile_state.*, kept here because the
// drawing layer has no transforms), the object table (metafile_objects.*),
// the path and the clip (metafile_paths.*), and the drawing, every shape
// turned into calls of platform/gdi (metafile_draw.cpp); this file's own
// source sets the player up, maps and saves states. Depends on platform/gdi.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/pixel_view.h"
#include "platform/picture/metafile_objects.h"
#include "platform/picture/metafile_paths.h"
#include "platform/picture/metafile_state.h"

namespace platform::picture::detail {

enum class ArcKind { Arc, ArcTo, Chord, Pie };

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
  bool classic() const { return placement_.classic; }

  // ---- attributes ----
  void SetTextColor(COLORREF c) { state_.text_color = c & 0xFFFFFF; }
  void SetBkColor(COLORREF c) { state_.bk_color = c & 0xFFFFFF; }
  void SetBkMode(int mode) { state_.bk_mode = mode == TRANSPARENT ? TRANSPARENT : OPAQUE; }
  void SetRop2(int rop) {
    if (rop >= 1 && rop <= 16) state_.rop2 = rop;
  }
  void SetTextAlign(UINT align) { state_.text_align = align; }
  void SetPolyFillMode(int mode) { state_.poly_fill = mode == kWinding ? kWinding : kAlternate; }
  void SetArcDirection(bool clockwise) { state_.arc_clockwise = clockwise; }
  void SaveState();
  void RestoreState(long long relative);  // -1 is the last saved

  // ---- objects (see ObjectTable) ----
  Object* Slot(std::uint32_t index) { return objects_.Slot(index); }
  bool Has(std::uint32_t index) const { return objects_.Has(index); }
  int FreeSlot() { return objects_.FreeSlot(); }
  void Delete(std::uint32_t index) { objects_.Delete(index, placement_.classic); }
  void Select(const Object& o);
  void SelectStock(std::uint32_t which);  // enhanced files' stock objects

  // ---- drawing (logical coordinates) ----
  void MoveTo(DPoint p);
  void LineTo(DPoint p);
  void Polyline(const std::vector<DPoint>& pts, bool from_current);
  void Polygon(const std::vector<DPoint>& pts);
  void PolyPolygon(const Rings& rings);
  void PolyPolyline(const Rings& lines);
  void PolyBezier(const std::vector<DPoint>& pts, bool from_current);
  void Rectangle(DBox box);
  void RoundRect(DBox box, double corner_w, double corner_h);
  void Ellipse(DBox box);
  void ArcShape(ArcKind kind, DBox box, DPoint start, DPoint end);
  void AngleArc(DPoint center, double radius, double start_deg, double sweep_deg);
  void SetPixel(DPoint p, COLORREF c);
  // Flood fill: type 0 stops at `color`, 1 fills the area of `color`.
  void FloodFill(DPoint p, COLORREF color, UINT type);
  const BrushDesc& CurrentBrush() const { return state_.brush; }
  // Text in Windows-1252 at `ref`; dx are the advances in logical units
  // (may be empty); `rect` is for kEtoOpaque / kEtoClipped.
  void Text(DPoint ref, const std::string& text, const std::vector<double>& dx,
            std::uint32_t options, const DBox* rect);
  // A bitmap's source block (x, y, w, h in the bitmap's top-down pixels)
  // stretched onto a logical rectangle under a ternary raster operation.
  void Bitmap(const PixelView& image, double sx, double sy, double sw, double sh, DBox dest,
              DWORD rop);
  // A raster operation without source (the brush and/or the destination).
  void PatBlt(DBox dest, DWORD rop);
  // Fills a box with a brush of its own (regions, opaque text boxes); the
  // box is logical, or in reference-device pixels for enhanced regions.
  void FillBox(DBox box, const BrushDesc& brush, bool logical);

  // ---- paths ----
  void BeginPath();
  void EndPath() { path_.End(); }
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
  void Remap();
  DPoint ToDevice(DPoint p) const { return to_device_.Apply(p); }
  Rings ToDevice(const Rings& logical) const;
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
  Placement placement_;
  IBox page_clip_;  // the context's clip at the start, within the target
  DrawingState state_;
  SavedStates saved_states_;
  ObjectTable objects_;
  PathRecorder path_;
  Matrix to_device_;            // logical units to device pixels
  Matrix reference_to_device_;  // see DeviceMaps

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
