// Enhanced metafile records: the header, and the walk that reads each record
// through the bounded reader and calls the player. Records are taken in file
// order only; a record whose size is below 8 or beyond the end stops the walk.
// Depends on metafile_formats.h and the drawing layer's DIB decoder.
#include <algorithm>
#include <cmath>

#include "platform/gdi/dib.h"
#include "platform/picture/metafile_formats.h"

namespace platform::picture::detail {
namespace {

constexpr std::uint32_t kEmfSignature = 0x464D4520;  // " EMF"

// Record types.
enum : std::uint32_t {
  kHeader = 1,
  kPolyBezier = 2,
  kPolygon = 3,
  kPolyline = 4,
  kPolyBezierTo = 5,
  kPolylineTo = 6,
  kPolyPolyline = 7,
  kPolyPolygon = 8,
  kSetWindowExtEx = 9,
  kSetWindowOrgEx = 10,
  kSetViewportExtEx = 11,
  kSetViewportOrgEx = 12,
  kSetBrushOrgEx = 13,
  kEof = 14,
  kSetPixelV = 15,
  kSetMapperFlags = 16,
  kSetMapMode = 17,
  kSetBkMode = 18,
  kSetPolyFillMode = 19,
  kSetRop2 = 20,
  kSetStretchBltMode = 21,
  kSetTextAlign = 22,
  kSetColorAdjustment = 23,
  kSetTextColor = 24,
  kSetBkColor = 25,
  kOffsetClipRgn = 26,
  kMoveToEx = 27,
  kSetMetaRgn = 28,
  kExcludeClipRect = 29,
  kIntersectClipRect = 30,
  kScaleViewportExtEx = 31,
  kScaleWindowExtEx = 32,
  kSaveDc = 33,
  kRestoreDc = 34,
  kSetWorldTransform = 35,
  kModifyWorldTransform = 36,
  kSelectObject = 37,
  kCreatePen = 38,
  kCreateBrushIndirect = 39,
  kDeleteObject = 40,
  kAngleArc = 41,
  kEllipse = 42,
  kRectangle = 43,
  kRoundRect = 44,
  kArc = 45,
  kChord = 46,
  kPie = 47,
  kSelectPalette = 48,
  kCreatePalette = 49,
  kSetPaletteEntries = 50,
  kResizePalette = 51,
  kRealizePalette = 52,
  kExtFloodFill = 53,
  kLineTo = 54,
  kArcTo = 55,
  kPolyDraw = 56,
  kSetArcDirection = 57,
  kSetMiterLimit = 58,
  kBeginPath = 59,
  kEndPath = 60,
  kCloseFigure = 61,
  kFillPath = 62,
  kStrokeAndFillPath = 63,
  kStrokePath = 64,
  kFlattenPath = 65,
  kWidenPath = 66,
  kSelectClipPath = 67,
  kAbortPath = 68,
  kGdiComment = 70,
  kFillRgn = 71,
  kFrameRgn = 72,
  kInvertRgn = 73,
  kPaintRgn = 74,
  kExtSelectClipRgn = 75,
  kBitBlt = 76,
  kStretchBlt = 77,
  kMaskBlt = 78,
  kPlgBlt = 79,
  kSetDiBitsToDevice = 80,
  kStretchDiBits = 81,
  kExtCreateFontIndirectW = 82,
  kExtTextOutA = 83,
  kExtTextOutW = 84,
  kPolyBezier16 = 85,
  kPolygon16 = 86,
  kPolyline16 = 87,
  kPolyBezierTo16 = 88,
  kPolylineTo16 = 89,
  kPolyPolyline16 = 90,
  kPolyPolygon16 = 91,
  kPolyDraw16 = 92,
  kCreateMonoBrush = 93,
  kCreateDibPatternBrushPt = 94,
  kExtCreatePen = 95,
  kSetIcmMode = 98,
  kSetLayout = 115,
};

constexpr std::uint32_t kDibPalColors = 1;
constexpr std::uint32_t kEtoPdy = 0x2000;

// x is at `at` and y four bytes on, both signed 32-bit. Wrapping them in doubles lets later
// scaling keep fractions.
DPoint Pt32(const ByteView& r, std::uint64_t at) {
  return {static_cast<double>(r.I32(at)), static_cast<double>(r.I32(at + 4))};
}
DBox Box32(const ByteView& r, std::uint64_t at) {
  return {static_cast<double>(r.I32(at)), static_cast<double>(r.I32(at + 4)),
          static_cast<double>(r.I32(at + 8)), static_cast<double>(r.I32(at + 12))};
}

// Points of a poly record: a count at 24, then 32- or 16-bit pairs from 28.
bool ReadPoints(const ByteView& r, bool small, std::vector<DPoint>* out) {
  // Bytes 8 to 23 hold the record's bounding rectangle, which is not used here, so the count comes
  // at 24.
  const std::uint32_t n = r.U32(24);
  const unsigned unit = small ? 4 : 8;
  // A count that the record cannot hold is refused before any memory is reserved for it. With
  // 16-bit pairs, 10 points need bytes 28 to 67.
  if (r.failed() || !r.Has(28, n, unit)) return false;
  out->reserve(n);
  for (std::uint32_t i = 0; i < n; ++i) {
    const std::uint64_t at = 28 + std::uint64_t{i} * unit;
    out->push_back(small ? DPoint{double(r.I16(at)), double(r.I16(at + 2))} : Pt32(r, at));
  }
  return true;
}

// Poly-poly records: the count of polygons at 24, of all points at 28, the
// polygons' counts from 32, then the points.
bool ReadPolyPoints(const ByteView& r, bool small, std::vector<std::vector<DPoint>>* out) {
  const std::uint32_t polys = r.U32(24), total = r.U32(28);
  const unsigned unit = small ? 4 : 8;
  // The points start after the whole list of counts. Two polygons of 3 and 4 points put the first
  // point at 40, and with 16-bit pairs the second polygon starts at 40 + 3 * 4 = 52.
  const std::uint64_t points_at = 32 + std::uint64_t{polys} * 4;
  if (r.failed() || !r.Has(32, polys, 4) || !r.Has(points_at, total, unit)) return false;
  std::uint64_t next = 0;
  out->reserve(polys);
  for (std::uint32_t k = 0; k < polys; ++k) {
    const std::uint32_t n = r.U32(32 + std::uint64_t{k} * 4);
    // next never passes total, so the subtraction cannot wrap. Counts that add up to less than
    // total are accepted and the spare points are ignored. On a refusal `out` may already hold
    // some polygons, so callers must not draw from it.
    if (n > total - next) return false;
    std::vector<DPoint> poly;
    poly.reserve(n);
    for (std::uint32_t i = 0; i < n; ++i, ++next) {
      const std::uint64_t at = points_at + next * unit;
      poly.push_back(small ? DPoint{double(r.I16(at)), double(r.I16(at + 2))} : Pt32(r, at));
    }
    out->push_back(std::move(poly));
  }
  return true;
}

// The bitmap a record carries: header at offBmi, bits at offBits, both
// measured from the record's start.
std::optional<Image> RecordDib(const ByteView& r, std::uint64_t off_at, bool* bottom_up = nullptr) {
  // Four consecutive fields are read from off_at: header offset, header size, bits offset, bits
  // size. Callers therefore pass the position of the first one only, such as 16 for a pattern
  // brush or 84 for a blit.
  const std::uint32_t off_bmi = r.U32(off_at), cb_bmi = r.U32(off_at + 4);
  const std::uint32_t off_bits = r.U32(off_at + 8), cb_bits = r.U32(off_at + 12);
  // A header size of zero is how a record says it carries no bitmap.
  if (r.failed() || cb_bmi == 0) return std::nullopt;
  const ByteView info = r.Sub(off_bmi, cb_bmi);
  const ByteView bits = r.Sub(off_bits, cb_bits);
  if (r.failed()) return std::nullopt;
  return DecodeDibImage(DibRef{info.data(), info.size(), bits.data(), bits.size()}, bottom_up);
}

std::string FaceName(const ByteView& r, std::uint64_t at) {
  // Counts UTF-16 units up to the terminator, at most 32. The bounds are tested before each read,
  // so a name cut short by the record's end is used as far as it goes.
  std::size_t n = 0;
  while (n < 32 && r.Has(at + 2 * n, 2) && r.U16(at + 2 * n) != 0) ++n;
  const ByteView face = r.Sub(at, 2 * n);
  return Utf16To1252(face.data(), n);
}

void ExtTextOut(const ByteView& r, bool wide, Player& p) {
  // All fixed fields are read first and checked together below, along with the string itself. The
  // string and spacing offsets count from the start of the record.
  const DPoint ref = Pt32(r, 36);
  const std::uint32_t n = r.U32(44), off_string = r.U32(48), options = r.U32(52);
  const DBox rect = Box32(r, 56);
  const std::uint32_t off_dx = r.U32(72);
  const ByteView chars = r.Sub(off_string, std::uint64_t{n} * (wide ? 2 : 1));
  if (r.failed()) {
    ++p.skipped;
    return;
  }
  const std::string text = wide ? Utf16To1252(chars.data(), n)
                                : std::string(reinterpret_cast<const char*>(chars.data()), n);
  std::vector<double> dx;
  // With this option the spacing array holds x and y pairs, and only the x values are used. For
  // three characters they are read at off_dx + 0, 8 and 16 instead of 0, 4 and 8.
  const unsigned step = (options & kEtoPdy) ? 2 : 1;
  // Spacing that is absent or does not fit in the record is not an error: dx stays empty and the
  // text is still passed on.
  if (off_dx != 0 && r.Has(off_dx, std::uint64_t{n} * step, 4)) {
    dx.reserve(n);
    for (std::uint32_t i = 0; i < n; ++i) dx.push_back(r.I32(off_dx + 4ull * i * step));
  }
  // The rectangle's fields are in the record whatever the options say, so it is handed on only
  // when an option gives it a use.
  const bool has_rect = (options & (kEtoOpaque | kEtoClipped)) != 0;
  p.Text(ref, text, dx, options, has_rect ? &rect : nullptr);
}

// Region data (a header of 32 bytes, then rectangles): its bounding box.
bool RegionBox(const ByteView& r, std::uint64_t at, std::uint64_t size, DBox* box) {
  // Only the bounds at offset 16 of the region header are read. A region made of many rectangles
  // is therefore treated as the one box around them, both for clipping and for filling.
  if (size < 32 || !r.Has(at, size)) return false;
  *box = Box32(r, at + 16);
  return !r.failed();
}

// Turns one record into a call on the player. Offsets count from the record's start, so after the
// type and size the first parameter is at 8. Records that cannot be drawn raise p.skipped and the
// walk goes on, so one bad record does not end the picture.
void PlayRecord(std::uint32_t type, const ByteView& r, Player& p) {
  switch (type) {
    // ---- mapping ----
    case kSetMapMode:
      p.SetMapMode(r.I32(8));
      break;
    case kSetWindowExtEx:
      p.SetWindowExt(r.I32(8), r.I32(12));
      break;
    case kSetWindowOrgEx:
      p.SetWindowOrg(r.I32(8), r.I32(12));
      break;
    case kSetViewportExtEx:
      p.SetViewportExt(r.I32(8), r.I32(12));
      break;
    case kSetViewportOrgEx:
      p.SetViewportOrg(r.I32(8), r.I32(12));
      break;
    case kScaleViewportExtEx:
      p.ScaleViewportExt(r.I32(8), r.I32(12), r.I32(16), r.I32(20));
      break;
    case kScaleWindowExtEx:
      p.ScaleWindowExt(r.I32(8), r.I32(12), r.I32(16), r.I32(20));
      break;
    case kSetWorldTransform:
    case kModifyWorldTransform: {
      // The six floats are in the order m11, m12, m21, m22, dx, dy. Both record types share this
      // layout, and the modify record adds its mode at 32.
      const Matrix m{r.F32(8), r.F32(12), r.F32(16), r.F32(20), r.F32(24), r.F32(28)};
      // A record cut short must not replace the current transform with partly read numbers.
      if (r.failed()) break;
      if (type == kSetWorldTransform) {
        p.SetWorldTransform(m);
      } else {
        p.ModifyWorldTransform(m, static_cast<int>(r.U32(32)));
      }
      break;
    }
    // ---- attributes and states ----
    case kSetBkMode:
      p.SetBkMode(r.I32(8));
      break;
    case kSetPolyFillMode:
      p.SetPolyFillMode(r.I32(8));
      break;
    case kSetRop2:
      p.SetRop2(r.I32(8));
      break;
    case kSetTextAlign:
      p.SetTextAlign(r.U32(8));
      break;
    case kSetTextColor:
      p.SetTextColor(r.U32(8));
      break;
    case kSetBkColor:
      p.SetBkColor(r.U32(8));
      break;
    case kSetArcDirection:
      // The value 2 is AD_CLOCKWISE; any other value passes false.
      p.SetArcDirection(r.U32(8) == 2);
      break;
    case kSaveDc:
      p.SaveState();
      break;
    case kRestoreDc:
      p.RestoreState(r.I32(8));
      break;
    case kMoveToEx:
      p.MoveTo(Pt32(r, 8));
      break;
    // ---- objects ----
    case kSelectObject: {
      const std::uint32_t ih = r.U32(8);
      // The top bit marks a stock object instead of a slot in the file's own table: 0x80000005
      // selects stock object 5, NULL_BRUSH. A plain handle that the table does not have is
      // ignored, and the current object stays selected.
      if (ih & 0x80000000u) {
        p.SelectStock(ih & 0x7FFFFFFFu);
      } else if (p.Has(ih)) {
        p.Select(*p.Slot(ih));
      }
      break;
    }
    case kDeleteObject:
      p.Delete(r.U32(8));
      break;
    case kCreatePen: {
      // The size is checked before the slot is touched, so a short record leaves whatever the
      // handle held before.
      if (r.size() < 28) break;
      Object o;
      o.kind = Object::Kind::Pen;
      o.pen.style = r.U32(12);
      o.pen.width = r.I32(16);
      // A width of zero or less is a cosmetic pen. The width is stored as a point in the record,
      // and only its x part at 16 is read.
      o.pen.cosmetic = o.pen.width <= 0;
      o.pen.color = r.U32(24) & 0xFFFFFF;
      *p.Slot(r.U32(8)) = o;
      break;
    }
    case kExtCreatePen: {
      // 52 bytes are the fixed part of the record; the user-defined dash lengths follow from
      // there.
      if (r.size() < 52) break;
      Object o;
      o.kind = Object::Kind::Pen;
      o.pen.style = r.U32(28);
      o.pen.cosmetic = (o.pen.style & PS_GEOMETRIC) == 0;
      o.pen.width = static_cast<double>(r.U32(32));
      o.pen.color = r.U32(40) & 0xFFFFFF;
      // A pen with a null brush marks nothing, so its line style becomes PS_NULL while the other
      // style bits are kept. This has to come before the dash test below, which then finds no user
      // style and reads no dashes.
      if (r.U32(36) == BS_NULL) o.pen.style = (o.pen.style & ~PS_STYLE_MASK) | PS_NULL;
      const std::uint32_t n = r.U32(48);
      if ((o.pen.style & PS_STYLE_MASK) == PS_USERSTYLE) {
        if (n == 0 || !r.Has(52, n, 4)) {
          // Clearing the style bits leaves 0, PS_SOLID, so a user style without readable dashes
          // draws a plain line.
          o.pen.style &= ~PS_STYLE_MASK;
        } else {
          // At most 16 dash lengths are taken, the limit GDI sets for user styles. Further entries
          // are dropped.
          for (std::uint32_t i = 0; i < n && i < 16; ++i)
            o.pen.dashes.push_back(r.U32(52 + 4ull * i));
        }
      }
      *p.Slot(r.U32(8)) = o;
      break;
    }
    case kCreateBrushIndirect: {
      if (r.size() < 24) break;
      Object o;
      o.kind = Object::Kind::Brush;
      const std::uint32_t style = r.U32(12);
      // Styles other than null and hatched fall back to solid with the record's colour.
      o.brush.style = style == BS_NULL ? BS_NULL : style == BS_HATCHED ? BS_HATCHED : BS_SOLID;
      o.brush.color = r.U32(16) & 0xFFFFFF;
      o.brush.hatch = static_cast<int>(r.U32(20));
      *p.Slot(r.U32(8)) = o;
      break;
    }
    case kCreateMonoBrush:
    case kCreateDibPatternBrushPt: {
      Object o;
      o.kind = Object::Kind::Brush;
      std::optional<Image> img;
      // Bitmaps whose colour table holds palette indices are turned down first, since palette
      // records are not played here and there would be nothing to look the indices up in.
      if (r.U32(12) == kDibPalColors || !(img = RecordDib(r, 16))) {
        ++p.skipped;  // the slot still takes a brush: the default white one
      } else {
        o.brush = PatternBrush(img->view(), type == kCreateMonoBrush);
      }
      *p.Slot(r.U32(8)) = o;
      break;
    }
    case kExtCreateFontIndirectW: {
      // The handle ends at 12 and a wide LOGFONT takes 92 bytes, so after this test the fields and
      // the 32-unit face name at 40 are all inside the record.
      if (r.size() < 12 + 92) break;
      Object o;
      o.kind = Object::Kind::Font;
      LOGFONTA& lf = o.font;
      lf.lfHeight = r.I32(12);
      lf.lfWidth = r.I32(16);
      lf.lfEscapement = r.I32(20);
      lf.lfOrientation = r.I32(24);
      lf.lfWeight = r.I32(28);
      lf.lfItalic = r.U8(32);
      lf.lfUnderline = r.U8(33);
      lf.lfStrikeOut = r.U8(34);
      lf.lfCharSet = r.U8(35);
      lf.lfQuality = r.U8(38);
      lf.lfPitchAndFamily = r.U8(39);
      const std::string face = FaceName(r, 40);
      // At most 31 bytes are copied, so the last of the 32 in lfFaceName is left untouched for the
      // terminator.
      std::copy_n(face.data(), std::min<std::size_t>(face.size(), 31), lf.lfFaceName);
      *p.Slot(r.U32(8)) = o;
      break;
    }
    case kCreatePalette: {
      Object o;
      // The palette's entries are not read. The handle still gets an object, of a kind that is
      // neither pen, brush nor font, in place of what the slot held.
      o.kind = Object::Kind::Other;
      *p.Slot(r.U32(8)) = o;
      break;
    }
    // ---- lines and shapes ----
    case kLineTo:
      p.LineTo(Pt32(r, 8));
      break;
    case kPolyline:
    case kPolyline16:
    case kPolylineTo:
    case kPolylineTo16:
    case kPolygon:
    case kPolygon16:
    case kPolyBezier:
    case kPolyBezier16:
    case kPolyBezierTo:
    case kPolyBezierTo16: {
      // The 16-bit types handled here are numbered from kPolyBezier16 upwards and their 32-bit
      // twins lie below it, so one comparison tells the point size.
      const bool small = type >= kPolyBezier16;
      std::vector<DPoint> pts;
      if (!ReadPoints(r, small, &pts)) {
        ++p.skipped;
        break;
      }
      // Both groups list the five shapes in the same order, so a shift maps one to the other:
      // kPolyline16 is 87, and 87 - 85 + 2 gives 4, kPolyline. Renumbering either group would
      // break this.
      const std::uint32_t base = small ? type - kPolyBezier16 + kPolyBezier : type;
      if (base == kPolyline) p.Polyline(pts, false);
      if (base == kPolylineTo) p.Polyline(pts, true);
      if (base == kPolygon) p.Polygon(pts);
      if (base == kPolyBezier) p.PolyBezier(pts, false);
      if (base == kPolyBezierTo) p.PolyBezier(pts, true);
      break;
    }
    case kPolyPolyline:
    case kPolyPolyline16:
    case kPolyPolygon:
    case kPolyPolygon16: {
      std::vector<std::vector<DPoint>> polys;
      if (!ReadPolyPoints(r, type >= kPolyBezier16, &polys)) {
        ++p.skipped;
        break;
      }
      if (type == kPolyPolygon || type == kPolyPolygon16) {
        p.PolyPolygon(polys);
      } else {
        p.PolyPolyline(polys);
      }
      break;
    }
    case kRectangle:
      p.Rectangle(Box32(r, 8));
      break;
    case kRoundRect:
      p.RoundRect(Box32(r, 8), r.I32(24), r.I32(28));
      break;
    case kEllipse:
      p.Ellipse(Box32(r, 8));
      break;
    case kArc:
    case kArcTo:
    case kChord:
    case kPie: {
      const ArcKind kind = type == kArc     ? ArcKind::Arc
                           : type == kArcTo ? ArcKind::ArcTo
                           : type == kChord ? ArcKind::Chord
                                            : ArcKind::Pie;
      // After the ellipse's box come the two points, at 24 and 32, that fix where the arc starts
      // and ends.
      p.ArcShape(kind, Box32(r, 8), Pt32(r, 24), Pt32(r, 32));
      break;
    }
    case kAngleArc:
      p.AngleArc(Pt32(r, 8), r.U32(16), r.F32(20), r.F32(24));
      break;
    case kSetPixelV:
      p.SetPixel(Pt32(r, 8), r.U32(16));
      break;
    case kExtFloodFill:
      p.FloodFill(Pt32(r, 8), r.U32(16), r.U32(20));
      break;
    // ---- paths ----
    case kBeginPath:
      p.BeginPath();
      break;
    case kEndPath:
      p.EndPath();
      break;
    case kCloseFigure:
      p.CloseFigure();
      break;
    case kAbortPath:
      p.AbortPath();
      break;
    case kFillPath:
      p.FillPath();
      break;
    case kStrokePath:
      p.StrokePath();
      break;
    case kStrokeAndFillPath:
      p.StrokeAndFillPath();
      break;
    case kSelectClipPath:
      p.SelectClipPath(static_cast<int>(r.U32(8)));
      break;
    case kFlattenPath:
    case kWidenPath:
      break;  // paths are flat already; a widened path is stroked as it is
    // ---- clipping ----
    case kIntersectClipRect:
      p.IntersectClip(Box32(r, 8));
      break;
    case kExcludeClipRect:
      p.ExcludeClip(Box32(r, 8));
      break;
    case kOffsetClipRgn:
      p.OffsetClip(r.I32(8), r.I32(12));
      break;
    case kExtSelectClipRgn: {
      const std::uint32_t cb = r.U32(8), mode = r.U32(12);
      DBox box;
      // Mode 5 is RGN_COPY. Copying without a region removes the clip, so that case has its own
      // branch, while other modes without a usable region change nothing.
      if (RegionBox(r, 16, cb, &box)) {
        p.SetClipRegion(box, false, static_cast<int>(mode));
      } else if (mode == 5) {
        p.ResetClip();
      }
      break;
    }
    case kFillRgn:
    case kPaintRgn: {
      // Fill: bounds, region size, brush, region. Paint: bounds, size, region.
      const bool fill = type == kFillRgn;
      const std::uint32_t cb = r.U32(24);
      DBox box;
      if (!RegionBox(r, fill ? 32 : 28, cb, &box)) {
        ++p.skipped;
        break;
      }
      BrushDesc brush = p.CurrentBrush();
      if (fill) {
        const std::uint32_t ih = r.U32(28);
        // Has is tested first because Slot's result is used directly. A handle that now names a
        // pen or font is refused too, since its brush fields would mean nothing.
        if (!p.Has(ih) || p.Slot(ih)->kind != Object::Kind::Brush) {
          ++p.skipped;
          break;
        }
        brush = p.Slot(ih)->brush;
      }
      p.FillBox(box, brush, false);
      break;
    }
    // ---- text ----
    case kExtTextOutA:
    case kExtTextOutW:
      ExtTextOut(r, type == kExtTextOutW, p);
      break;
    // ---- bitmaps ----
    case kBitBlt:
    case kStretchBlt: {
      const DPoint at = Pt32(r, 24);
      const double w = r.I32(32), h = r.I32(36);
      const DWORD rop = r.U32(40);
      // Negative widths or heights are kept, so right may be less than left; the player receives
      // the box as written.
      const DBox dest{at.x, at.y, at.x + w, at.y + h};
      if (r.failed()) {
        ++p.skipped;
        break;
      }
      // 88 is the bitmap header's size, the second of the four fields that RecordDib reads from
      // 84. It is tested here so that a blit without a source is painted and not counted as
      // skipped.
      if (r.U32(88) == 0) {  // no source: the brush alone
        p.PatBlt(dest, rop);
        break;
      }
      std::optional<Image> img;
      if (r.U32(80) == kDibPalColors || !(img = RecordDib(r, 84))) {
        ++p.skipped;
        break;
      }
      // The source block is in the source context's logical units, which
      // its transform (scale and offset) takes to the bitmap's pixels.
      double sx = r.I32(44), sy = r.I32(48);
      // Only the stretching record has source sizes, at 100 and 104. A plain blit copies one to
      // one, so its source takes the destination's size.
      double sw = type == kStretchBlt ? r.I32(100) : w;
      double sh = type == kStretchBlt ? r.I32(104) : h;
      const double m11 = r.F32(52), m22 = r.F32(64), dx = r.F32(68), dy = r.F32(72);
      // One NaN or infinity among the four makes the sum non-finite, so a single test covers them
      // all. A zero scale would shrink the source to nothing; in either case the block is used
      // untransformed.
      if (std::isfinite(m11 + m22 + dx + dy) && m11 != 0 && m22 != 0) {
        // With m11 = 2 and dx = 10, a source x of 5 becomes 20 and a width of 4 becomes 8. Sizes
        // are scaled but not shifted.
        sx = sx * m11 + dx;
        sy = sy * m22 + dy;
        sw *= m11;
        sh *= m22;
      }
      p.Bitmap(img->view(), sx, sy, sw, sh, dest, rop);
      break;
    }
    case kStretchDiBits:
    case kSetDiBitsToDevice: {
      const bool stretch = type == kStretchDiBits;
      bool bottom_up = true;
      std::optional<Image> img;
      if (r.U32(64) == kDibPalColors || !(img = RecordDib(r, 48, &bottom_up))) {
        ++p.skipped;
        break;
      }
      const DPoint at = Pt32(r, 24);
      const double sx = r.I32(32), sy = r.I32(36), sw = r.I32(40), sh = r.I32(44);
      // The two records agree up to offset 64 and differ after it. Only the stretching one has an
      // operation at 68 and a destination size at 72 and 76, so the other draws at source size
      // with SRCCOPY.
      const double w = stretch ? r.I32(72) : sw, h = stretch ? r.I32(76) : sh;
      const DWORD rop = stretch ? r.U32(68) : SRCCOPY;
      // Source rows of a bottom-up bitmap count from its last row.
      const double top = bottom_up ? img->height - sy - sh : sy;
      p.Bitmap(img->view(), sx, top, sw, sh, DBox{at.x, at.y, at.x + w, at.y + h}, rop);
      break;
    }
    // ---- held by the reference device, or nothing to draw ----
    case kSetBrushOrgEx:
    case kSetMapperFlags:
    case kSetStretchBltMode:
    case kSetColorAdjustment:
    case kSetMetaRgn:
    case kSelectPalette:
    case kSetPaletteEntries:
    case kResizePalette:
    case kRealizePalette:
    case kSetMiterLimit:
    case kGdiComment:  // EMF+ records and other annotations travel in these
    case kSetIcmMode:
    case kSetLayout:
      break;
    default:
      // Besides unknown numbers, this takes some types named above that have no case: PolyDraw in
      // both sizes, MaskBlt, PlgBlt, FrameRgn and InvertRgn.
      ++p.skipped;
      break;
  }
}

}  // namespace

bool ReadEmfHeader(const ByteView& file, EmfHeader* out) {
  if (file.U32(0) != kHeader || file.U32(40) != kEmfSignature) return false;
  const std::uint32_t size = file.U32(4);
  // 88 bytes reach to the end of the millimetre sizes at 80 and 84, the last fields read below.
  // Longer headers are accepted and their extra fields ignored.
  if (file.failed() || size < 88 || size > file.size()) return false;
  out->bounds = Box32(file, 8);
  out->frame = Box32(file, 24);
  out->device_w = file.I32(72);
  out->device_h = file.I32(76);
  out->mm_w = file.I32(80);
  out->mm_h = file.I32(84);
  return !file.failed();
}

void PlayEmf(const ByteView& file, const EmfHeader& h, Player& p) {
  // The frame is in hundredths of a millimetre; the records draw in the
  // reference device's pixels.
  const double ppmm_x = h.mm_w > 0 && h.device_w > 0 ? h.device_w / h.mm_w : 96 / 25.4;
  // A device 1000 pixels and 250 mm high gives 4 pixels per millimetre, so a frame bottom of 5000
  // (50 mm) becomes 5000 * 4 / 100 = 200 pixels. Without usable sizes, 96 pixels per inch is
  // assumed.
  const double ppmm_y = h.mm_h > 0 && h.device_h > 0 ? h.device_h / h.mm_h : 96 / 25.4;
  DBox frame{h.frame.left * ppmm_x / 100, h.frame.top * ppmm_y / 100, h.frame.right * ppmm_x / 100,
             h.frame.bottom * ppmm_y / 100};
  // A file without a usable frame is shown by its bounds.
  if (!(frame.right > frame.left) || !(frame.bottom > frame.top)) {
    // The bounds include their last pixel, hence the added one: 0 to 99 is 100 pixels wide.
    frame = DBox{h.bounds.left, h.bounds.top, h.bounds.right + 1, h.bounds.bottom + 1};
  }
  p.UseReferenceFrame(frame, ppmm_x, ppmm_y);
  // The walk starts behind the header, whose size ReadEmfHeader has checked; it must have
  // succeeded on this file first.
  std::uint64_t at = file.U32(4);
  while (file.Has(at, 8)) {
    const std::uint32_t type = file.U32(at), size = file.U32(at + 4);
    // A size of 0 would leave `at` where it is and the loop would never end. Any size of 8 or more
    // moves it forward.
    if (size < 8 || !file.Has(at, size)) break;
    // Each record is read through a view of its own, so its offsets are limited by its own size
    // and cannot reach into the next record.
    const ByteView record = file.Sub(at, size);
    if (type == kEof) break;
    if (type != kHeader) PlayRecord(type, record, p);
    at += size;
  }
}

std::optional<Image> DecodeDibImage(const DibRef& dib, bool* bottom_up) {
  DibPictureSize size;
  if (!MeasureDib(dib, DibPixelOptions{}, &size)) return std::nullopt;
  Image img;
  try {
    // The factors are widened before multiplying, because a product of two ints can overflow for a
    // large bitmap.
    img.pixels.resize(static_cast<std::size_t>(size.width) * static_cast<std::size_t>(size.height));
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
  img.width = size.width;
  img.height = size.height;
  if (!DecodeDibPixels(dib, DibPixelOptions{}, img.view())) return std::nullopt;
  // Written only once decoding has succeeded; after a failure the caller's value stands.
  if (bottom_up != nullptr) *bottom_up = !size.top_down;
  return img;
}

// Reduces a bitmap to what a brush can hold, judged by its top left 8 by 8 pixels. One colour
// gives a solid brush, two give a pattern, and more give a solid brush of their average. A mono
// bitmap always gives a pattern.
BrushDesc PatternBrush(const PixelView& img, bool mono) {
  BrushDesc b;
  std::uint32_t colors[2] = {0, 0};
  int distinct = 0;
  std::uint64_t sum[3] = {0, 0, 0};
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      // The remainders repeat a bitmap smaller than 8 pixels, so one 4 wide is sampled twice
      // across. The image must not be empty, or this divides by zero.
      const std::uint32_t px = img.row(y % img.height)[x % img.width];
      for (int k = 0; k < 3; ++k) sum[k] += (px >> (8 * k)) & 0xFF;
      if (distinct == 0) {
        colors[0] = px;
        distinct = 1;
      } else if (px == colors[0]) {
        continue;
      } else if (distinct == 1) {
        colors[1] = px;
        distinct = 2;
      } else if (px != colors[1]) {
        // 3 stands for three or more; the exact number is not needed.
        distinct = 3;
      }
    }
  }
  auto rgb = [](std::uint32_t px) { return PixelToColor(px); };
  if (!mono && distinct == 1) {
    b.color = rgb(colors[0]);
    return b;
  }
  if (!mono && distinct > 2) {
    // The sums cover 64 samples. sum[2] is red, because red is the third byte of a pixel, while
    // RGB takes red first.
    b.color = RGB(static_cast<unsigned>(sum[2] / 64), static_cast<unsigned>(sum[1] / 64),
                  static_cast<unsigned>(sum[0] / 64));
    return b;
  }
  b.style = BS_PATTERN;
  b.own_colors = !mono;
  b.fore = rgb(colors[0]);
  b.back = rgb(colors[1]);
  for (int y = 0; y < 8; ++y) {
    std::uint8_t row = 0;
    for (int x = 0; x < 8; ++x) {
      const std::uint32_t px = img.row(y % img.height)[x % img.width];
      const unsigned luma = ((px >> 16) & 0xFF) + ((px >> 8) & 0xFF) + (px & 0xFF);
      // For mono, a pixel counts as light when its channels average above 127: 0x808080 sums to
      // 384, over 381, and is set, while 0x7F7F7F sums to exactly 381 and is not. Otherwise a set
      // bit means the second colour, b.back.
      const bool set = mono ? luma > 3 * 127 : px == colors[1];
      // The leftmost pixel is the highest bit, so a row with only its first and last pixels set is
      // 0x81.
      if (set) row = static_cast<std::uint8_t>(row | (0x80 >> x));
    }
    b.pattern[y] = row;
  }
  return b;
}

}  // namespace platform::picture::detail
