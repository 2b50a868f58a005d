// Fonts and text on device contexts: CreateFontA, CreateFontIndirectA,
// TextOutA (alignment, update of the current position, opaque cells, clip,
// origin, 90-degree escapement steps), extents, metrics and the face name.
// Depends on gdi.h and font_engine.h (and SSE2 intrinsics where the target has
// them: glyphs are blended four pixels at a time).

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/gdi/font/font_engine.h"
#include "platform/gdi/gdi.h"
#include "platform/kernel/no_destructor.h"
#include "platform/kernel/system_error.h"

namespace platform {
namespace {

using font::Glyph;

// Text frame: u runs along the baseline, v up from it. For each quarter
// turn, the device direction of u (d) and of v (n); the screen's y grows
// downward, so an escapement of 900 writes upward.
struct Frame {
  int dx, dy;  // d
  int nx, ny;  // n
};
constexpr Frame kFrames[4] = {{1, 0, 0, -1}, {0, -1, -1, 0}, {-1, 0, 0, 1}, {0, 1, 1, 0}};

struct Box {
  long long left, top, right, bottom;  // half-open, device pixels
};

Box Intersect(const Box& a, const Box& b) {
  return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
          std::min(a.bottom, b.bottom)};
}

// Where the DC lets us write: the bitmap, cut by the clip rectangle.
Box WritableBox(const DeviceContext& dc) {
  Box box{0, 0, dc.bitmap->width, dc.bitmap->height};
  if (dc.has_clip) box = Intersect(box, {dc.clip.left, dc.clip.top, dc.clip.right, dc.clip.bottom});
  return box;
}

// fg over dst at coverage a / 255, rounded, two channels at a time (red and
// blue share one multiply, 16 bits apart).
inline std::uint32_t Blend(std::uint32_t dst, std::uint32_t fg, unsigned a) {
  if (a == 255) return fg;
  const unsigned inv = 255 - a;
  std::uint32_t rb = (fg & 0xFF00FF) * a + (dst & 0xFF00FF) * inv + 0x800080;
  std::uint32_t g = (fg & 0x00FF00) * a + (dst & 0x00FF00) * inv + 0x008000;
  rb = ((rb + ((rb >> 8) & 0xFF00FF)) >> 8) & 0xFF00FF;
  g = ((g + ((g >> 8) & 0x00FF00)) >> 8) & 0x00FF00;
  return rb | g;
}

#if defined(__SSE2__)
// Four pixels d at coverages a4 (one byte each, lowest first): fg over d as
// Blend does it pixel by pixel. In 16-bit lanes t = fg * a + d * (255 - a)
// + 128 is at most 65153, so no lane overflows, and (t * 257) >> 16 is
// Blend's (t + (t >> 8)) >> 8 exactly (the t / 256 that the latter drops
// is less than one), so every result equals Blend's. An uncovered pixel keeps all
// four bytes; a covered one gets a zero fourth byte.
inline __m128i Blend4(__m128i d, std::uint32_t a4, __m128i fg16) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i c255 = _mm_set1_epi16(255);
  const __m128i c128 = _mm_set1_epi16(128);
  const __m128i c257 = _mm_set1_epi16(257);
  __m128i a = _mm_cvtsi32_si128(static_cast<int>(a4));
  a = _mm_unpacklo_epi8(a, a);
  a = _mm_unpacklo_epi16(a, a);  // each coverage byte in all four bytes of its pixel
  __m128i lanes[2];
  for (int half = 0; half < 2; ++half) {
    __m128i a16 = half ? _mm_unpackhi_epi8(a, zero) : _mm_unpacklo_epi8(a, zero);
    __m128i d16 = half ? _mm_unpackhi_epi8(d, zero) : _mm_unpacklo_epi8(d, zero);
    __m128i t =
        _mm_add_epi16(_mm_mullo_epi16(fg16, a16), _mm_mullo_epi16(d16, _mm_sub_epi16(c255, a16)));
    lanes[half] = _mm_mulhi_epu16(_mm_add_epi16(t, c128), c257);
  }
  __m128i out = _mm_packus_epi16(lanes[0], lanes[1]);
  __m128i keep = _mm_or_si128(
      _mm_set1_epi32(0x00FFFFFF),
      _mm_and_si128(_mm_cmpeq_epi32(a, zero), _mm_set1_epi32(static_cast<int>(0xFF000000u))));
  return _mm_and_si128(out, keep);
}
#endif

// fg over n pixels at coverages cov[i] / 255, as Blend does pixel by pixel.
void BlendSpan(std::uint32_t* dst, const std::uint8_t* cov, long long n, std::uint32_t fg) {
#if defined(__SSE2__)
  const __m128i fg_px = _mm_set1_epi32(static_cast<int>(fg));
  const __m128i fg16 = _mm_unpacklo_epi8(fg_px, _mm_setzero_si128());
  long long i = 0;
  for (; i + 4 <= n; i += 4) {
    std::uint32_t a4;
    std::memcpy(&a4, cov + i, 4);
    if (a4 == 0) continue;
    auto* p = reinterpret_cast<__m128i*>(dst + i);
    if (a4 == 0xFFFFFFFFu)
      _mm_storeu_si128(p, fg_px);
    else
      _mm_storeu_si128(p, Blend4(_mm_loadu_si128(p), a4, fg16));
  }
  // The last one to three pixels: loaded and stored alone, since the pixels
  // after them are not ours to rewrite.
  int rest = static_cast<int>(n - i);
  if (rest == 0) return;
  std::uint32_t a4 = cov[i];
  if (rest > 1) a4 |= static_cast<std::uint32_t>(cov[i + 1]) << 8;
  if (rest > 2) a4 |= static_cast<std::uint32_t>(cov[i + 2]) << 16;
  if (a4 == 0) return;
  std::uint32_t* p = dst + i;
  __m128i d = rest == 1 ? _mm_cvtsi32_si128(static_cast<int>(p[0]))
                        : _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
  if (rest == 3) d = _mm_unpacklo_epi64(d, _mm_cvtsi32_si128(static_cast<int>(p[2])));
  d = Blend4(d, a4, fg16);
  if (rest == 1) {
    p[0] = static_cast<std::uint32_t>(_mm_cvtsi128_si32(d));
    return;
  }
  _mm_storel_epi64(reinterpret_cast<__m128i*>(p), d);
  if (rest == 3) p[2] = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(d, 8)));
#else
  for (long long i = 0; i < n; ++i)
    if (cov[i]) dst[i] = Blend(dst[i], fg, cov[i]);
#endif
}

// One glyph, upright, with its top-left pixel at device (x, y).
void BlitUpright(Bitmap& bm, const Box& clip, const Glyph& g, long long x, long long y,
                 std::uint32_t fg) {
  long long x0 = std::max(x, clip.left), x1 = std::min(x + g.width, clip.right);
  long long y0 = std::max(y, clip.top), y1 = std::min(y + g.rows, clip.bottom);
  if (x0 >= x1) return;
  for (long long py = y0; py < y1; ++py) {
    const std::uint8_t* src = g.coverage.data() + (py - y) * g.width + (x0 - x);
    BlendSpan(bm.row(static_cast<int>(py)) + x0, src, x1 - x0, fg);
  }
}

// One glyph turned by `steps` quarter turns about the origin (ox, oy). The
// upright pixel at frame offset (u, v) (v down from the baseline) covers the
// square [u, u+1) x [v, v+1); turned, that square is the device pixel
//   1: (ox + v, oy - u - 1)   2: (ox - u - 1, oy - v - 1)   3: (ox - v - 1, oy + u)
// The loop runs over the clipped device box and reads each pixel back.
void BlitTurned(Bitmap& bm, const Box& clip, const Glyph& g, int steps, long long ox, long long oy,
                long long gu, long long gv, std::uint32_t fg) {
  long long w = g.width, h = g.rows;
  Box box;
  switch (steps) {
    case 1:
      box = {ox + gv, oy - gu - w, ox + gv + h, oy - gu};
      break;
    case 2:
      box = {ox - gu - w, oy - gv - h, ox - gu, oy - gv};
      break;
    default:
      box = {ox - gv - h, oy + gu, ox - gv, oy + gu + w};
      break;
  }
  box = Intersect(box, clip);
  for (long long py = box.top; py < box.bottom; ++py) {
    std::uint32_t* row = bm.row(static_cast<int>(py));
    for (long long px = box.left; px < box.right; ++px) {
      long long u, v;
      switch (steps) {
        case 1:
          u = oy - py - 1;
          v = px - ox;
          break;
        case 2:
          u = ox - px - 1;
          v = oy - py - 1;
          break;
        default:
          u = py - oy;
          v = ox - px - 1;
          break;
      }
      unsigned a = g.coverage[static_cast<std::size_t>((v - gv) * w + (u - gu))];
      if (a) row[px] = Blend(row[px], fg, a);
    }
  }
}

void FillBox(Bitmap& bm, const Box& box, std::uint32_t pixel) {
  for (long long y = box.top; y < box.bottom; ++y)
    std::fill(bm.row(static_cast<int>(y)) + box.left, bm.row(static_cast<int>(y)) + box.right,
              pixel);
}

LONG ClampLong(long long v) {
  return static_cast<LONG>(std::clamp<long long>(v, INT32_MIN, INT32_MAX));
}

// The shared 1x1 placeholder of a fresh memory DC is never written.
bool Drawable(const DeviceContext* dc) {
  return dc->bitmap && !dc->bitmap->stock && dc->bitmap->bits_pixel == 32 && dc->bitmap->pixels &&
         dc->bitmap->width > 0 && dc->bitmap->height > 0;
}

// Fonts made here, owned until font::DeleteFont. DeleteObject's registry
// has no way in for objects made outside its module, so fonts keep their
// own; a handle from elsewhere is simply not found. A font handed over with
// ReleaseWhenUnselected is freed by the next sweep once no device context
// holds it (the pages of a closed window are deleted without asking us).
// Never destroyed, for the same reason as the engine.
struct FontEntry {
  std::unique_ptr<Font> font;
  bool release_when_unselected = false;
};
struct FontRegistry {
  std::mutex lock;
  std::unordered_map<const Font*, FontEntry> fonts;
};
FontRegistry& Fonts() {
  static NoDestructor<FontRegistry> r;
  return *r;
}

// Moves the fonts that nothing holds any more into `doomed` (freed by the
// caller after the lock: freeing a font may free its face).
void Sweep(FontRegistry& r, std::vector<std::unique_ptr<Font>>& doomed) {
  for (auto it = r.fonts.begin(); it != r.fonts.end();) {
    if (it->second.release_when_unselected && it->second.font->selections.load() == 0) {
      doomed.push_back(std::move(it->second.font));
      it = r.fonts.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace

namespace font {

bool DeleteFont(HFONT font) {
  std::unique_ptr<Font> doomed;  // declared first: freed after the lock
  FontRegistry& r = Fonts();
  std::lock_guard<std::mutex> lock(r.lock);
  auto it = r.fonts.find(font);
  if (it == r.fonts.end() || font->selections.load() != 0) return false;
  doomed = std::move(it->second.font);
  r.fonts.erase(it);
  return true;
}

void ReleaseWhenUnselected(HFONT font) {
  std::vector<std::unique_ptr<Font>> doomed;
  FontRegistry& r = Fonts();
  std::lock_guard<std::mutex> lock(r.lock);
  auto it = r.fonts.find(font);
  if (it != r.fonts.end()) it->second.release_when_unselected = true;
  Sweep(r, doomed);
}

std::size_t LiveFonts() {
  FontRegistry& r = Fonts();
  std::lock_guard<std::mutex> lock(r.lock);
  return r.fonts.size();
}

}  // namespace font

HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                  DWORD underline, DWORD strike_out, DWORD charset, DWORD out_precision,
                  DWORD clip_precision, DWORD quality, DWORD pitch_and_family,
                  const char* face_name) {
  LOGFONTA request{};
  request.lfHeight = height;
  request.lfWidth = width;
  request.lfEscapement = escapement;
  request.lfOrientation = orientation;
  request.lfWeight = weight;
  request.lfItalic = static_cast<BYTE>(italic);
  request.lfUnderline = static_cast<BYTE>(underline);
  request.lfStrikeOut = static_cast<BYTE>(strike_out);
  request.lfCharSet = static_cast<BYTE>(charset);
  request.lfOutPrecision = static_cast<BYTE>(out_precision);
  request.lfClipPrecision = static_cast<BYTE>(clip_precision);
  request.lfQuality = static_cast<BYTE>(quality);
  request.lfPitchAndFamily = static_cast<BYTE>(pitch_and_family);
  if (face_name) {
    std::size_t n = strnlen(face_name, sizeof request.lfFaceName - 1);
    std::memcpy(request.lfFaceName, face_name, n);
  }
  return CreateFontIndirectA(&request);
}

// A font whose face cannot be found is still made (as the platform does):
// text drawn with it falls back to the default font.
HFONT CreateFontIndirectA(const LOGFONTA* request) {
  if (!request) return nullptr;
  return FailWithoutMemory<HFONT>(nullptr, [&]() -> HFONT {
    auto f = std::make_unique<Font>();
    f->request = *request;
    f->face = font::ResolveFontFace(f->request);
    Font* raw = f.get();
    std::vector<std::unique_ptr<Font>> doomed;
    FontRegistry& r = Fonts();
    std::lock_guard<std::mutex> lock(r.lock);
    Sweep(r, doomed);
    r.fonts.emplace(raw, FontEntry{std::move(f)});
    return raw;
  });
}

namespace {

// The reference point is (x, y), or the current position with
// TA_UPDATECP. It sits on the box of character cells: left, centre or right
// along the line, top, baseline or bottom across it, in the text's own
// (possibly turned) axes. With TA_UPDATECP the position moves by the advance
// along the line for left alignment and back by it for right alignment.
BOOL TextOutInMemory(HDC dc, int x, int y, const char* text, int length) {
  if (!dc || length < 0 || (length > 0 && !text)) return FALSE;
  const Font& font = font::EffectiveFont(dc);
  FontFace* face = font.face.get();
  if (!face) return FALSE;
  const font::Metrics& m = face->metrics();
  int steps = font::EscapementSteps(font.request.lfEscapement);
  const Frame& f = kFrames[steps];

  const std::u32string chars = ReadText(std::string_view(text, static_cast<std::size_t>(length)));
  long long width = face->Advance(chars);
  UINT align = dc->text_align;
  bool update_cp = align & TA_UPDATECP;
  long long u_ref = 0;
  if ((align & TA_CENTER) == TA_CENTER)
    u_ref = width / 2;
  else if ((align & TA_CENTER) == TA_RIGHT)
    u_ref = width;
  long long v_ref = m.ascent;
  if ((align & TA_BASELINE) == TA_BASELINE)
    v_ref = 0;
  else if ((align & TA_BASELINE) == TA_BOTTOM)
    v_ref = -m.descent;

  POINT ref = update_cp ? dc->pos : POINT{x, y};
  if (update_cp && (align & TA_CENTER) != TA_CENTER) {
    long long sign = (align & TA_CENTER) == TA_RIGHT ? -1 : 1;
    dc->pos.x = ClampLong(dc->pos.x + sign * width * f.dx);
    dc->pos.y = ClampLong(dc->pos.y + sign * width * f.dy);
  }
  if (!Drawable(dc)) return TRUE;

  // Baseline start in device pixels.
  long long ox = static_cast<long long>(ref.x) + dc->origin.x - u_ref * f.dx - v_ref * f.nx;
  long long oy = static_cast<long long>(ref.y) + dc->origin.y - u_ref * f.dy - v_ref * f.ny;
  Bitmap& bm = *dc->bitmap;
  Box clip = WritableBox(*dc);

  if (dc->bk_mode == OPAQUE && !chars.empty()) {
    // The cell box: u in [0, width), v in (-descent, ascent], turned.
    long long ax = ox + f.nx * m.ascent, ay = oy + f.ny * m.ascent;  // corner (0, ascent)
    long long bx = ox + width * f.dx - f.nx * m.descent;             // corner (width, -descent)
    long long by = oy + width * f.dy - f.ny * m.descent;
    Box cell{std::min(ax, bx), std::min(ay, by), std::max(ax, bx), std::max(ay, by)};
    Box fill = Intersect(cell, clip);
    if (fill.left < fill.right && fill.top < fill.bottom)
      FillBox(bm, fill, ColorToPixel(dc->bk_color));
  }

  std::uint32_t fg = ColorToPixel(dc->text_color);
  long long pen = 0;
  for (const char32_t c : chars) {
    const Glyph& g = face->glyph(c);
    if (g.width > 0 && g.rows > 0) {
      long long gx = pen + g.left, gy = -g.top;  // upright offset from the origin
      if (steps == 0)
        BlitUpright(bm, clip, g, ox + gx, oy + gy, fg);
      else
        BlitTurned(bm, clip, g, steps, ox, oy, gx, gy, fg);
    }
    pen += g.advance;
  }
  return TRUE;
}

// The extent of the unturned text: the sum of its advances by the cell
// height. An empty text has no extent in either direction.
BOOL TextExtentInMemory(HDC dc, const char* text, int length, SIZE* size) {
  if (!dc || !size || length < 0 || (length > 0 && !text)) return FALSE;
  FontFace* face = font::EffectiveFont(dc).face.get();
  if (!face) {
    *size = {0, 0};
    return FALSE;
  }
  size->cx = ClampLong(face->Advance(text, length));
  size->cy = length > 0 ? face->metrics().height : 0;
  return TRUE;
}

}  // namespace

// The text's characters and glyphs take memory in proportion to its length:
// without it the call fails.
BOOL TextOutA(HDC dc, int x, int y, const char* text, int length) {
  return FailWithoutMemory<BOOL>(FALSE, [&] { return TextOutInMemory(dc, x, y, text, length); });
}

BOOL GetTextExtentPoint32A(HDC dc, const char* text, int length, SIZE* size) {
  return FailWithoutMemory<BOOL>(FALSE, [&] { return TextExtentInMemory(dc, text, length, size); });
}

BOOL GetTextMetricsA(HDC dc, TEXTMETRICA* metrics) {
  if (!dc || !metrics) return FALSE;
  FontFace* face = font::EffectiveFont(dc).face.get();
  if (!face) return FALSE;
  const font::Metrics& m = face->metrics();
  *metrics = {m.height,           m.ascent,         m.descent,        m.internal_leading,
              m.external_leading, m.ave_char_width, m.max_char_width, m.weight};
  return TRUE;
}

// Copies the resolved family name; returns the characters copied including
// the terminator, or with a null buffer the size a buffer needs.
int GetTextFaceA(HDC dc, int size, char* name) {
  if (!dc) return 0;
  FontFace* face = font::EffectiveFont(dc).face.get();
  std::string family = face ? face->family() : std::string();
  if (!name) return static_cast<int>(family.size()) + 1;
  if (size <= 0) return 0;
  std::size_t n = std::min<std::size_t>(family.size(), static_cast<std::size_t>(size) - 1);
  std::memcpy(name, family.data(), n);
  name[n] = '\0';
  return static_cast<int>(n) + 1;
}

}  // namespace platform
