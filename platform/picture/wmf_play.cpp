// Metafile (.wmf) records: the placeable and standard headers, and the walk
// that reads each record through the bounded reader and calls the player.
// Parameters are 16-bit words, stored last argument first. A record whose
// size is below three words or beyond the end stops the walk.
// Depends on metafile_formats.h and the drawing layer's DIB decoder.
#include <algorithm>

#include "platform/gdi/dib.h"
#include "platform/picture/metafile_formats.h"

namespace platform::picture::detail {
namespace {

// Turns the bytes of a Windows metafile into calls on a Player. ReadWmfHeader has to run first: it
// checks the headers, finds where the records begin and looks ahead through them for the picture's
// window. PlayWmf then walks the same records from that offset, and PlayRecord decodes each one's
// parameters and hands them on. Drawing state and the object table live in the Player, so records
// must be played in file order: create records fill slots that later select, fill and delete
// records name by index. A record that cannot be drawn adds to the player's skipped count, and the
// walk goes on.
constexpr std::uint32_t kPlaceableKey = 0x9AC6CDD7;

// Record functions, by their low byte (the high byte is a size hint that
// writers do not always keep).
enum : unsigned {
  // Walk compares this with the low byte and stops there, so no visitor sees an end record.
  kEof = 0x00,
  kSetBkColor = 0x01,
  kSetBkMode = 0x02,
  kSetMapMode = 0x03,
  kSetRop2 = 0x04,
  kSetRelAbs = 0x05,
  kSetPolyFillMode = 0x06,
  kSetStretchBltMode = 0x07,
  kSetTextCharExtra = 0x08,
  kSetTextColor = 0x09,
  kSetTextJustification = 0x0A,
  kSetWindowOrg = 0x0B,
  kSetWindowExt = 0x0C,
  kSetViewportOrg = 0x0D,
  kSetViewportExt = 0x0E,
  kOffsetWindowOrg = 0x0F,
  kScaleWindowExt = 0x10,
  kOffsetViewportOrg = 0x11,
  kScaleViewportExt = 0x12,
  kLineTo = 0x13,
  kMoveTo = 0x14,
  kExcludeClipRect = 0x15,
  kIntersectClipRect = 0x16,
  kArc = 0x17,
  kEllipse = 0x18,
  kFloodFill = 0x19,
  kPie = 0x1A,
  kRectangle = 0x1B,
  kRoundRect = 0x1C,
  kPatBlt = 0x1D,
  kSaveDc = 0x1E,
  kSetPixel = 0x1F,
  kOffsetClipRgn = 0x20,
  kTextOut = 0x21,
  kBitBlt = 0x22,
  kStretchBlt = 0x23,
  kPolygon = 0x24,
  kPolyline = 0x25,
  kEscape = 0x26,
  kRestoreDc = 0x27,
  kFillRegion = 0x28,
  kFrameRegion = 0x29,
  kInvertRegion = 0x2A,
  kPaintRegion = 0x2B,
  kSelectClipRegion = 0x2C,
  kSelectObject = 0x2D,
  kSetTextAlign = 0x2E,
  kChord = 0x30,
  kSetMapperFlags = 0x31,
  kExtTextOut = 0x32,
  kSetDibToDev = 0x33,
  kSelectPalette = 0x34,
  kRealizePalette = 0x35,
  kAnimatePalette = 0x36,
  kSetPalEntries = 0x37,
  kPolyPolygon = 0x38,
  kResizePalette = 0x39,
  kDibBitBlt = 0x40,
  kDibStretchBlt = 0x41,
  kDibCreatePatternBrush = 0x42,
  kStretchDib = 0x43,
  kExtFloodFill = 0x48,
  kDeleteObject = 0xF0,
  kCreatePalette = 0xF7,
  kCreatePatternBrush = 0xF9,
  kCreatePenIndirect = 0xFA,
  kCreateFontIndirect = 0xFB,
  kCreateBrushIndirect = 0xFC,
  kCreateRegion = 0xFF,
};

// The usage word of a DIB whose colour table holds palette indices instead of colours. Palettes
// are held here only as placeholder objects, so bitmaps marked this way are skipped.
constexpr unsigned kDibPalColors = 1;

// Parameter word i of a record, signed.
double W(const ByteView& r, unsigned i) {
  // Parameters start at byte 6, after the four-byte size and the two-byte function: word 3 is at
  // byte 12.
  return r.I16(6 + 2 * std::uint64_t{i});
}
// The index counts 16-bit words here too: a value at word i fills words i and i + 1, so the next
// parameter is word i + 2.
std::uint32_t Dword(const ByteView& r, unsigned i) {
  return r.U32(6 + 2 * std::uint64_t{i});
}
// A box stored as bottom, right, top, left from word i.
DBox BoxAt(const ByteView& r, unsigned i) {
  // Words 40, 30, 20, 10 give left 10, top 20, right 30, bottom 40.
  return {W(r, i + 3), W(r, i + 2), W(r, i + 1), W(r, i)};
}

bool ReadPoints(const ByteView& r, std::uint64_t at, std::uint64_t n, std::vector<DPoint>* out) {
  // Asks for all n four-byte points before reserving, so a count larger than the record can hold
  // leaves out untouched. Within a point x comes first, unlike the record's other parameters.
  if (!r.Has(at, n, 4)) return false;
  out->reserve(n);
  for (std::uint64_t i = 0; i < n; ++i) {
    out->push_back({double(r.I16(at + 4 * i)), double(r.I16(at + 4 * i + 2))});
  }
  return true;
}

// Header, table and bits follow one another from `at` to the record's end.
std::optional<Image> Dib(const ByteView& r, std::uint64_t at, bool* bottom_up = nullptr) {
  DibRef dib;
  // The offset is tested first because r.size() - at is unsigned and would wrap for a record that
  // ends before its bitmap.
  if (at >= r.size() || !SplitPackedDib(r.data() + at, r.size() - at, &dib)) return std::nullopt;
  return DecodeDibImage(dib, bottom_up);
}

std::string Chars(const ByteView& r, std::uint64_t at, std::uint64_t n) {
  const ByteView s = r.Sub(at, n);
  return std::string(reinterpret_cast<const char*>(s.data()), s.size());
}

// A create record carries no index: the object's number is the slot it lands in. When FreeSlot
// finds none, the object is dropped.
void Create(Player& p, const Object& o) {
  const int slot = p.FreeSlot();
  if (slot >= 0) *p.Slot(static_cast<std::uint32_t>(slot)) = o;
}

// Each case leads to Create, even for palettes and for bitmaps that cannot be drawn. The object
// must still take its slot, or later objects would move down and the indices in select and delete
// records would name the wrong ones.
void CreateRecord(unsigned fn, const ByteView& r, Player& p) {
  Object o;
  switch (fn) {
    case kCreatePenIndirect:
      o.kind = Object::Kind::Pen;
      o.pen.style = r.U16(6);
      // The width is stored as a point. Word 2, its unused y, is passed over, which puts the
      // colour at word 3. A width of zero or less makes the pen cosmetic.
      o.pen.width = W(r, 1);
      o.pen.cosmetic = o.pen.width <= 0;
      o.pen.color = Dword(r, 3) & 0xFFFFFF;
      break;
    case kCreateBrushIndirect: {
      o.kind = Object::Kind::Brush;
      const unsigned style = r.U16(6);
      // Any style other than null and hatched falls back to a solid brush of the stored colour.
      o.brush.style = style == BS_NULL ? BS_NULL : style == BS_HATCHED ? BS_HATCHED : BS_SOLID;
      o.brush.color = Dword(r, 1) & 0xFFFFFF;
      o.brush.hatch = r.U16(12);
      break;
    }
    case kCreateFontIndirect: {
      o.kind = Object::Kind::Font;
      LOGFONTA& lf = o.font;
      lf.lfHeight = r.I16(6);
      lf.lfWidth = r.I16(8);
      lf.lfEscapement = r.I16(10);
      lf.lfOrientation = r.I16(12);
      lf.lfWeight = r.I16(14);
      lf.lfItalic = r.U8(16);
      lf.lfUnderline = r.U8(17);
      lf.lfStrikeOut = r.U8(18);
      lf.lfCharSet = r.U8(19);
      // Bytes 20 and 21, the output and clipping precision, are passed over.
      lf.lfQuality = r.U8(22);
      lf.lfPitchAndFamily = r.U8(23);
      // The name ends at a zero byte, at the record's end or after 31 characters, which leaves the
      // last of lfFaceName's 32 places for the terminator.
      for (std::size_t i = 0; i < 31 && r.Has(24 + i, 1) && r.U8(24 + i) != 0; ++i) {
        lf.lfFaceName[i] = static_cast<char>(r.U8(24 + i));
      }
      break;
    }
    case kDibCreatePatternBrush: {
      o.kind = Object::Kind::Brush;
      std::optional<Image> img;
      // The usage word is tested first, so a palette-indexed bitmap is never decoded. On failure
      // the brush keeps its defaults but still goes into the table.
      if (r.U16(8) == kDibPalColors || !(img = Dib(r, 10))) {
        ++p.skipped;
      } else {
        o.brush = PatternBrush(img->view(), false);
      }
      break;
    }
    case kCreateRegion:
      o.kind = Object::Kind::Region;
      // Only the bounding box is taken, not the scan lines after it, so a region of another shape
      // acts as its bounds. This box is stored left first, so BoxAt would misread it.
      o.region = DBox{W(r, 7), W(r, 8), W(r, 9), W(r, 10)};
      // A failed read counts as empty too, so filling or painting such a region draws nothing.
      o.region_empty =
          r.failed() || o.region.left >= o.region.right || o.region.top >= o.region.bottom;
      break;
    case kCreatePatternBrush:  // a device-dependent bitmap: held, drawn white
      o.kind = Object::Kind::Brush;
      ++p.skipped;
      break;
    default:  // palettes
      o.kind = Object::Kind::Other;
      break;
  }
  Create(p, o);
}

void TextOut(const ByteView& r, Player& p) {
  const std::uint64_t n = r.U16(6);
  // Text is padded to an even length and the position follows it. With n = 5 the text is bytes 8
  // to 12, byte 13 is padding, y is at 14 and x at 16.
  const std::uint64_t after = 8 + ((n + 1) & ~std::uint64_t{1});
  const std::string text = Chars(r, 8, n);
  const DPoint at{double(r.I16(after + 2)), double(r.I16(after))};
  if (r.failed()) {
    ++p.skipped;
    return;
  }
  p.Text(at, text, {}, 0, nullptr);
}

void ExtTextOut(const ByteView& r, Player& p) {
  const DPoint at{W(r, 1), W(r, 0)};
  const std::uint64_t n = r.U16(10);
  const std::uint32_t options = r.U16(12);
  const bool has_rect = (options & (kEtoOpaque | kEtoClipped)) != 0;
  const DBox rect{W(r, 4), W(r, 5), W(r, 6), W(r, 7)};
  // The rectangle's four words, bytes 14 to 21, are stored only with the opaque or clipped option;
  // otherwise the text takes their place.
  const std::uint64_t text_at = has_rect ? 22 : 14;
  const std::string text = Chars(r, text_at, n);
  if (r.failed()) {
    ++p.skipped;
    return;
  }
  std::vector<double> dx;
  const std::uint64_t dx_at = text_at + ((n + 1) & ~std::uint64_t{1});
  // Character advances are optional. They are used only if one for each byte of text fits in the
  // record; otherwise dx stays empty. Three characters at byte 14 put the advances at byte 18.
  if (n > 0 && r.Has(dx_at, n, 2)) {
    for (std::uint64_t i = 0; i < n; ++i) dx.push_back(r.I16(dx_at + 2 * i));
  }
  p.Text(at, text, dx, options, has_rect ? &rect : nullptr);
}

void BitmapRecord(unsigned fn, unsigned high, const ByteView& r, Player& p) {
  // Words 0 and 1 are the raster operation in every form but kSetDibToDev, which stores none and
  // passes SRCCOPY instead.
  const DWORD rop = Dword(r, 0);
  // The forms without a bitmap are the size the function's high byte says
  // and carry one reserved word; they paint with the brush.
  const bool bare = r.size() / 2 == high + 3u;
  std::optional<Image> img;
  bool bottom_up = true;
  switch (fn) {
    case kDibBitBlt: {
      const unsigned k = bare ? 3 : 2;  // words before the destination
      const double sy = W(r, 2), sx = W(r, 3);
      // With a bitmap these are words 4 to 7 and the DIB starts at word 8, byte 22. In the bare
      // form the reserved word 4 moves them to words 5 to 8.
      const double h = W(r, k + 2), w = W(r, k + 3), y = W(r, k + 4), x = W(r, k + 5);
      if (bare) {
        p.PatBlt({x, y, x + w, y + h}, rop);
      } else if ((img = Dib(r, 22))) {
        // This record has one size for source and target, so w and h serve as both.
        p.Bitmap(img->view(), sx, sy, w, h, {x, y, x + w, y + h}, rop);
      } else {
        ++p.skipped;
      }
      return;
    }
    case kDibStretchBlt: {
      const unsigned k = bare ? 7 : 6;
      const double sh = W(r, 2), sw = W(r, 3), sy = W(r, 4), sx = W(r, 5);
      // Words 6 to 9 with a bitmap, which puts the DIB at byte 26; words 7 to 10 in the bare form.
      const double h = W(r, k), w = W(r, k + 1), y = W(r, k + 2), x = W(r, k + 3);
      if (bare) {
        p.PatBlt({x, y, x + w, y + h}, rop);
      } else if ((img = Dib(r, 26))) {
        p.Bitmap(img->view(), sx, sy, sw, sh, {x, y, x + w, y + h}, rop);
      } else {
        ++p.skipped;
      }
      return;
    }
    case kStretchDib: {
      const double sh = W(r, 3), sw = W(r, 4), sy = W(r, 5), sx = W(r, 6);
      const double h = W(r, 7), w = W(r, 8), y = W(r, 9), x = W(r, 10);
      if (r.U16(10) == kDibPalColors || !(img = Dib(r, 28, &bottom_up))) {
        ++p.skipped;
        return;
      }
      // A bottom-up DIB counts its source y from the bottom row, while the view has its top row
      // first. With height 100, sy 10 and sh 30, the source starts at row 60.
      const double top = bottom_up ? img->height - sy - sh : sy;
      p.Bitmap(img->view(), sx, top, sw, sh, {x, y, x + w, y + h}, rop);
      return;
    }
    case kSetDibToDev: {
      const double sy = W(r, 3), sx = W(r, 4), h = W(r, 5), w = W(r, 6), y = W(r, 7), x = W(r, 8);
      if (r.U16(6) == kDibPalColors || !(img = Dib(r, 24, &bottom_up))) {
        ++p.skipped;
        return;
      }
      const double top = bottom_up ? img->height - sy - h : sy;
      p.Bitmap(img->view(), sx, top, w, h, {x, y, x + w, y + h}, SRCCOPY);
      return;
    }
    default:
      ++p.skipped;
  }
}

// Here fn is the low byte alone; high matters only to BitmapRecord. Functions listed as having
// nothing to draw pass without counting, while unlisted ones add to skipped.
void PlayRecord(unsigned fn, unsigned high, const ByteView& r, Player& p) {
  switch (fn) {
    // ---- mapping ----
    case kSetWindowOrg:
      p.SetWindowOrg(W(r, 1), W(r, 0));
      break;
    case kSetWindowExt:
      p.SetWindowExt(W(r, 1), W(r, 0));
      break;
    case kOffsetWindowOrg:
      p.OffsetWindowOrg(W(r, 1), W(r, 0));
      break;
    case kScaleWindowExt:
      // Handed on as x numerator, x denominator, y numerator, y denominator, the reverse of the
      // stored order.
      p.ScaleWindowExt(W(r, 3), W(r, 2), W(r, 1), W(r, 0));
      break;
    case kSetMapMode:
    case kSetViewportOrg:
    case kSetViewportExt:
    case kOffsetViewportOrg:
    case kScaleViewportExt:
      break;  // the target takes the viewport's place
    // ---- attributes and states ----
    case kSetBkColor:
      p.SetBkColor(Dword(r, 0));
      break;
    case kSetTextColor:
      p.SetTextColor(Dword(r, 0));
      break;
    case kSetBkMode:
      p.SetBkMode(r.U16(6));
      break;
    case kSetRop2:
      p.SetRop2(r.U16(6));
      break;
    case kSetPolyFillMode:
      p.SetPolyFillMode(r.U16(6));
      break;
    case kSetTextAlign:
      p.SetTextAlign(r.U16(6));
      break;
    case kSaveDc:
      p.SaveState();
      break;
    case kRestoreDc:
      // Read as signed because RestoreDC takes negative values, -1 meaning the latest saved state.
      p.RestoreState(r.I16(6));
      break;
    case kMoveTo:
      p.MoveTo({W(r, 1), W(r, 0)});
      break;
    // ---- objects ----
    case kSelectObject: {
      const std::uint32_t i = r.U16(6);
      // The index comes straight from the file, so Has must accept it before Slot is dereferenced.
      // An unknown index leaves the current object selected.
      if (p.Has(i)) p.Select(*p.Slot(i));
      break;
    }
    case kSelectClipRegion: {
      const std::uint32_t i = r.U16(6);
      // An index that holds no region lifts the clip, as selecting a null region does in GDI.
      if (p.Has(i) && p.Slot(i)->kind == Object::Kind::Region) {
        p.Select(*p.Slot(i));
      } else {
        p.ResetClip();
      }
      break;
    }
    case kDeleteObject:
      p.Delete(r.U16(6));
      break;
    case kCreatePenIndirect:
    case kCreateBrushIndirect:
    case kCreateFontIndirect:
    case kDibCreatePatternBrush:
    case kCreateRegion:
    case kCreatePatternBrush:
    case kCreatePalette:
      CreateRecord(fn, r, p);
      break;
    // ---- lines and shapes ----
    case kLineTo:
      p.LineTo({W(r, 1), W(r, 0)});
      break;
    case kPolyline:
    case kPolygon: {
      std::vector<DPoint> pts;
      if (!ReadPoints(r, 8, r.U16(6), &pts)) {
        ++p.skipped;
        break;
      }
      if (fn == kPolygon) {
        p.Polygon(pts);
      } else {
        p.Polyline(pts, false);
      }
      break;
    }
    case kPolyPolygon: {
      const std::uint64_t polys = r.U16(6);
      if (!r.Has(8, polys, 2)) {
        ++p.skipped;
        break;
      }
      std::vector<std::vector<DPoint>> rings;
      // The counts come first, then the points of the rings back to back. Two rings of 3 and 4
      // points have counts at bytes 8 and 10 and points at 12 and 24.
      std::uint64_t at = 8 + 2 * polys;
      bool ok = true;
      for (std::uint64_t k = 0; k < polys && ok; ++k) {
        const std::uint64_t n = r.U16(8 + 2 * k);
        std::vector<DPoint> ring;
        ok = ReadPoints(r, at, n, &ring);
        at += 4 * n;
        rings.push_back(std::move(ring));
      }
      // One ring that overruns the record drops the whole shape, so no part of it is drawn.
      if (!ok) {
        ++p.skipped;
        break;
      }
      p.PolyPolygon(rings);
      break;
    }
    case kRectangle:
      p.Rectangle(BoxAt(r, 0));
      break;
    case kRoundRect:
      p.RoundRect(BoxAt(r, 2), W(r, 1), W(r, 0));
      break;
    case kEllipse:
      p.Ellipse(BoxAt(r, 0));
      break;
    case kArc:
    case kPie:
    case kChord: {
      const ArcKind kind = fn == kArc ? ArcKind::Arc : fn == kPie ? ArcKind::Pie : ArcKind::Chord;
      // The box lies above two points: words 3 and 2 are the start of the arc, words 1 and 0 its
      // end.
      p.ArcShape(kind, BoxAt(r, 4), {W(r, 3), W(r, 2)}, {W(r, 1), W(r, 0)});
      break;
    }
    case kSetPixel:
      p.SetPixel({W(r, 3), W(r, 2)}, Dword(r, 0));
      break;
    case kFloodFill:
      // This older record has no mode word. Mode 0 is FLOODFILLBORDER, which fills outward until
      // it meets the given colour.
      p.FloodFill({W(r, 3), W(r, 2)}, Dword(r, 0), 0);
      break;
    case kExtFloodFill:
      p.FloodFill({W(r, 4), W(r, 3)}, Dword(r, 1), r.U16(6));
      break;
    case kPatBlt: {
      const double h = W(r, 2), w = W(r, 3), y = W(r, 4), x = W(r, 5);
      p.PatBlt({x, y, x + w, y + h}, Dword(r, 0));
      break;
    }
    // ---- clipping and regions ----
    case kIntersectClipRect:
      p.IntersectClip(BoxAt(r, 0));
      break;
    case kExcludeClipRect:
      p.ExcludeClip(BoxAt(r, 0));
      break;
    case kOffsetClipRgn:
      p.OffsetClip(W(r, 1), W(r, 0));
      break;
    case kFillRegion:
    case kPaintRegion: {
      const std::uint32_t region = r.U16(6);
      BrushDesc brush = p.CurrentBrush();
      if (fn == kFillRegion) {
        const std::uint32_t b = r.U16(8);
        // The slot must hold a brush, not merely be in use, since its brush field means nothing
        // for another kind of object.
        if (!p.Has(b) || p.Slot(b)->kind != Object::Kind::Brush) {
          ++p.skipped;
          break;
        }
        brush = p.Slot(b)->brush;
      }
      if (!p.Has(region) || p.Slot(region)->kind != Object::Kind::Region) {
        ++p.skipped;
        break;
      }
      // An empty region is valid and simply paints nothing, so it does not count as skipped.
      if (!p.Slot(region)->region_empty) p.FillBox(p.Slot(region)->region, brush, true);
      break;
    }
    // ---- text ----
    case kTextOut:
      TextOut(r, p);
      break;
    case kExtTextOut:
      ExtTextOut(r, p);
      break;
    // ---- bitmaps ----
    case kDibBitBlt:
    case kDibStretchBlt:
    case kStretchDib:
    case kSetDibToDev:
      BitmapRecord(fn, high, r, p);
      break;
    // ---- nothing to draw ----
    case kSetRelAbs:
    case kSetStretchBltMode:
    case kSetTextCharExtra:
    case kSetTextJustification:
    case kSetMapperFlags:
    case kSelectPalette:
    case kRealizePalette:
    case kAnimatePalette:
    case kSetPalEntries:
    case kResizePalette:
    case kEscape:
      break;
    default:
      ++p.skipped;
      break;
  }
}

// Walks the records from `at`; visit(function, record) returns false to stop.
template <typename Visit>
void Walk(const ByteView& file, std::uint64_t at, Visit&& visit) {
  while (file.Has(at, 6)) {
    // The size is stored in 16-bit words. It is widened before doubling, because in 32 bits
    // 0x80000001 words would wrap to 2 bytes.
    const std::uint64_t size = std::uint64_t{file.U32(at)} * 2;
    const unsigned fn = file.U16(at + 4);
    // The lower bound also keeps the walk moving: a size of zero would visit the same record
    // forever.
    if (size < 6 || !file.Has(at, size)) break;
    if ((fn & 0xFF) == kEof) break;
    if (!visit(fn, file.Sub(at, size))) break;
    at += size;
  }
}

}  // namespace

bool ReadWmfHeader(const ByteView& file, WmfHeader* out) {
  WmfHeader h;
  std::uint64_t at = 0;
  if (file.U32(0) == kPlaceableKey) {
    h.placeable = true;
    h.bbox =
        DBox{double(file.I16(6)), double(file.I16(8)), double(file.I16(10)), double(file.I16(12))};
    h.inch = file.U16(14);
    at = 22;
  }
  const unsigned type = file.U16(at), words = file.U16(at + 2), version = file.U16(at + 4);
  // The nine words are the standard header's own length, 18 bytes, so records begin at byte 18, or
  // at byte 40 after a placeable header. On failure out is left unwritten.
  if (file.failed() || (type != 1 && type != 2) || words != 9 ||
      (version != 0x100 && version != 0x300)) {
    return false;
  }
  h.records = at + 18;
  if (h.placeable && (h.inch == 0 || h.bbox.right == h.bbox.left || h.bbox.bottom == h.bbox.top)) {
    h.placeable = false;  // no usable box: shown like a file without one
  }
  bool org = false, ext = false;
  // The first origin and the first extent with both sides nonzero are used, in whichever order
  // they come, and the walk ends once both are found. Later ones affect only playback.
  Walk(file, h.records, [&](unsigned fn, const ByteView& r) {
    if ((fn & 0xFF) == kSetWindowOrg && !org) {
      h.window.left = W(r, 1);
      h.window.top = W(r, 0);
      org = true;
    } else if ((fn & 0xFF) == kSetWindowExt && !ext && W(r, 0) != 0 && W(r, 1) != 0) {
      h.window.right = W(r, 1);
      h.window.bottom = W(r, 0);
      ext = true;
    }
    return !(org && ext);
  });
  if (ext) {
    h.has_window = true;
    // Until here right and bottom held the extent, since the origin may come after it. Origin 100,
    // 50 with extent 2000, 1000 gives right 2100 and bottom 1050; a negative extent puts right
    // below left.
    h.window.right += h.window.left;
    h.window.bottom += h.window.top;
  }
  *out = h;
  return true;
}

// h must come from a successful ReadWmfHeader on this same file, since its records offset is where
// the walk starts.
void PlayWmf(const ByteView& file, const WmfHeader& h, Player& p) {
  Walk(file, h.records, [&](unsigned fn, const ByteView& r) {
    PlayRecord(fn & 0xFF, fn >> 8, r, p);
    return true;
  });
}

}  // namespace platform::picture::detail
