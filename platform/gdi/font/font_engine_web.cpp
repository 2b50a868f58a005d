// The font engine of the browser build: the faces the desktop uses (the
// Liberation, DejaVu Sans Mono and Dancing Script files, bundled into the
// page's file system at build time) opened and rendered with stb_truetype.
// Face names resolve through the same alias file as on the desktop; sizes,
// rendering modes and metrics follow the shared rules of font_faces.cpp.
// What differs: stb_truetype does not hint, so glyphs drawn in the mono
// mode are the smooth outline cut at half coverage, not grid-fitted.
// Depends on font_engine.h and stb_truetype (Debian's libstb-dev).
//
// Sections: 1 engine state  2 typefaces  3 alias file  4 resolution
//           5 FontFace

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <tuple>

#include "platform/gdi/font/font_engine.h"
#include "platform/kernel/kernel.h"
#include "platform/kernel/no_destructor.h"

// Static, so that a program's own copy of stb_truetype cannot clash with it;
// the parts the engine does not call are left unused.
#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb_truetype.h>
#pragma GCC diagnostic pop

// Where the page's files hold the faces and the alias file (vekcc --web
// preloads them there).
#ifndef VEK_WEB_FONT_DIR
#define VEK_WEB_FONT_DIR "/vek-fonts"
#endif

namespace platform {
namespace font {

// ===== 1. Engine state =======================================================

// One opened font file: its bytes (stb_truetype reads them in place), the
// tables the sizing rules need, and what faces are chosen by.
struct Typeface {
  std::string file;
  std::vector<unsigned char> bytes;
  stbtt_fontinfo info{};
  FaceTables tables;
  std::string family, style;
  std::string family_lower;
  int weight = FW_NORMAL;
  bool italic = false;
};

namespace {

struct Resolved {
  Typeface* typeface = nullptr;
  bool embolden = false;
  int weight = FW_NORMAL;  // of the face as drawn
};

struct Engine {
  std::mutex mutex;  // guards everything below and every glyph rendered
  bool started = false;
  std::string alias_file;
  std::vector<std::unique_ptr<Typeface>> typefaces;
  // Alias name (lower case) -> the families it prefers, in order.
  std::map<std::string, std::vector<std::string>> aliases;
  std::map<std::tuple<std::string, int, bool, int>, Resolved> resolutions;
  SizedFaces sized;
};

// Never destroyed, as on the desktop: window threads can still be drawing
// text while exit() runs static destructors.
Engine& TheEngine() {
  static NoDestructor<Engine> engine;
  return *engine;
}

// ===== 2. Typefaces ==========================================================

// The bounded view of one table of the file; empty when it is absent or
// runs past the end.
struct Table {
  const unsigned char* data = nullptr;
  std::size_t length = 0;
  int u16(std::size_t at) const { return at + 2 <= length ? (data[at] << 8) | data[at + 1] : 0; }
  int s16(std::size_t at) const { return static_cast<std::int16_t>(u16(at)); }
};

Table FindTable(const std::vector<unsigned char>& b, const char tag[4]) {
  auto u32 = [&b](std::size_t at) {
    return static_cast<std::uint32_t>(b[at]) << 24 | b[at + 1] << 16 | b[at + 2] << 8 | b[at + 3];
  };
  if (b.size() < 12) return {};
  std::size_t count = (b[4] << 8) | b[5];
  for (std::size_t i = 0; i < count && 12 + 16 * i + 16 <= b.size(); ++i) {
    std::size_t record = 12 + 16 * i;
    if (std::memcmp(&b[record], tag, 4) != 0) continue;
    std::size_t offset = u32(record + 8), length = u32(record + 12);
    if (offset > b.size() || length > b.size() - offset) return {};
    return {b.data() + offset, length};
  }
  return {};
}

// A name of the name table, from the Windows (UTF-16) or the Macintosh
// (Roman) records; ASCII is all our faces' names hold.
std::string FaceName(const stbtt_fontinfo& info, int id) {
  int length = 0;
  const char* s = stbtt_GetFontNameString(&info, &length, STBTT_PLATFORM_ID_MICROSOFT,
                                          STBTT_MS_EID_UNICODE_BMP, STBTT_MS_LANG_ENGLISH, id);
  std::string name;
  if (s) {
    for (int i = 0; i + 1 < length; i += 2) name += s[i] == 0 ? s[i + 1] : '?';
    return name;
  }
  s = stbtt_GetFontNameString(&info, &length, STBTT_PLATFORM_ID_MAC, STBTT_MAC_EID_ROMAN,
                              STBTT_MAC_LANG_ENGLISH, id);
  if (s) name.assign(s, static_cast<std::size_t>(length));
  return name;
}

std::unique_ptr<Typeface> OpenTypeface(const std::filesystem::path& path) {
  auto t = std::make_unique<Typeface>();
  std::ifstream in(path, std::ios::binary);
  t->bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (!in.good() && !in.eof()) return nullptr;
  const Table head = FindTable(t->bytes, "head"), hhea = FindTable(t->bytes, "hhea");
  if (head.length < 54 || hhea.length < 36) return nullptr;
  if (!stbtt_InitFont(&t->info, t->bytes.data(), 0)) return nullptr;
  t->file = path.string();

  FaceTables& f = t->tables;
  f.upem = head.u16(18);
  if (f.upem == 0) return nullptr;
  f.hhea_ascent = hhea.s16(4);
  f.hhea_descent = hhea.s16(6);
  f.hhea_gap = hhea.s16(8);
  f.max_advance = hhea.u16(10);
  // The cell is the Windows ascent + descent, as on the desktop.
  const Table os2 = FindTable(t->bytes, "OS/2");
  if (os2.length >= 78 && os2.u16(74) + os2.u16(76) > 0) {
    f.win_ascent = os2.u16(74);
    f.win_descent = os2.u16(76);
  } else {
    f.win_ascent = f.hhea_ascent;
    f.win_descent = -f.hhea_descent;
  }
  if (f.win_ascent + f.win_descent <= 0) {
    f.win_ascent = head.s16(42);
    f.win_descent = -head.s16(38);
  }
  if (f.win_ascent + f.win_descent <= 0) f.win_ascent = f.upem;
  const stbtt_fontinfo& info = t->info;
  double fallback = os2.length >= 4 && os2.s16(2) > 0 ? os2.s16(2) : f.upem / 2.0;
  f.avg_units = WeightedAverageWidth(
      [&info](char c) -> long {
        int index = stbtt_FindGlyphIndex(&info, static_cast<unsigned char>(c));
        if (index == 0) return -1;
        int advance = 0, bearing = 0;
        stbtt_GetGlyphHMetrics(&info, index, &advance, &bearing);
        return advance;
      },
      fallback);
  f.has_bytecode =
      FindTable(t->bytes, "glyf").length > 0 &&
      (FindTable(t->bytes, "fpgm").length > 0 || FindTable(t->bytes, "prep").length > 0);
  const Table gasp = FindTable(t->bytes, "gasp");
  f.gasp = ParseGasp(gasp.data, gasp.length);

  // The typographic family and style where the file has them (a face
  // whose family name carries its weight, such as "X Light").
  t->family = FaceName(info, 16);
  if (t->family.empty()) t->family = FaceName(info, 1);
  t->style = FaceName(info, 17);
  if (t->style.empty()) t->style = FaceName(info, 2);
  t->family_lower = Lower(t->family);
  if (os2.length >= 64) {
    t->weight = os2.u16(4);
    t->italic = os2.u16(62) & 1;
  } else {
    t->weight = (head.u16(44) & 1) ? FW_BOLD : FW_NORMAL;
    t->italic = head.u16(44) & 2;
  }
  return t;
}

// ===== 3. Alias file =========================================================

constexpr const char* kAliasFileName = "vek-fonts.conf";

// The text between the next `open` and its `close` from `at` on; `at` moves
// past it. Empty with `at` at npos when there is none.
std::string_view Element(std::string_view text, std::size_t& at, std::string_view open,
                         std::string_view close) {
  std::size_t start = text.find(open, at);
  std::size_t end = start == std::string_view::npos ? start : text.find(close, start);
  if (end == std::string_view::npos) {
    at = std::string_view::npos;
    return {};
  }
  start = text.find('>', start);
  at = end + close.size();
  return start < end ? text.substr(start + 1, end - start - 1) : std::string_view();
}

// The alias file is fontconfig's; what the engine reads of it: each alias's
// first family (the name asked for) and the families of its prefer and
// default lists, in order.
void ReadAliases(Engine& e, const std::string& text) {
  std::size_t at = 0;
  while (at != std::string::npos) {
    std::string_view alias = Element(text, at, "<alias", "</alias>");
    if (at == std::string::npos) break;
    std::size_t in = 0;
    std::string name = Lower(std::string(Element(alias, in, "<family", "</family>")));
    if (name.empty()) continue;
    std::vector<std::string>& families = e.aliases[name];
    while (in != std::string_view::npos) {
      std::string_view family = Element(alias, in, "<family", "</family>");
      if (in != std::string_view::npos) families.push_back(Lower(std::string(family)));
    }
  }
}

// Called with the lock held.
void StartEngine(Engine& e) {
  if (e.started) return;
  e.started = true;
  std::error_code ec;
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(VEK_WEB_FONT_DIR, ec)) {
    std::string ext = Lower(entry.path().extension().string());
    if (ext == ".ttf" || ext == ".otf") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());  // the same choice whatever the folder's order
  for (const auto& path : files)
    if (auto t = OpenTypeface(path)) e.typefaces.push_back(std::move(t));
  if (e.typefaces.empty())
    std::fprintf(stderr, "vek: no font files in the page's %s; text is not drawn\n",
                 VEK_WEB_FONT_DIR);

  std::filesystem::path alias = std::filesystem::path(VEK_WEB_FONT_DIR) / kAliasFileName;
  std::ifstream in(alias);
  if (in) {
    ReadAliases(e, std::string(std::istreambuf_iterator<char>(in), {}));
    e.alias_file = alias.string();
  } else if (!e.typefaces.empty()) {
    std::fprintf(stderr, "vek: font alias file %s not loaded; faces follow their own names\n",
                 kAliasFileName);
  }
}

// ===== 4. Resolution =========================================================

// The bundled families that stand for the generic ones, as the desktop's
// fontconfig chooses them where it can.
const std::map<std::string, std::vector<std::string>>& GenericFaces() {
  static NoDestructor<std::map<std::string, std::vector<std::string>>> faces(
      std::map<std::string, std::vector<std::string>>{
          {"serif", {"liberation serif"}},
          {"sans-serif", {"liberation sans"}},
          {"monospace", {"dejavu sans mono", "liberation mono"}},
          {"cursive", {"dancing script"}},
          {"fantasy", {"liberation sans"}}});
  return *faces;
}

constexpr int kSemibold = 600;

// The face of `family` closest to the weight and slant asked for: the slant
// first, then the nearest weight (the heavier of two equally near ones when
// bold is asked, the lighter otherwise).
Typeface* ClosestStyle(Engine& e, const std::string& family, int weight, bool italic) {
  Typeface* best = nullptr;
  long best_score = 0;
  for (auto& t : e.typefaces) {
    if (t->family_lower != family) continue;
    long score = (t->italic != italic ? 100000 : 0) + 2 * std::abs(t->weight - weight) +
                 ((t->weight < weight) == (weight >= kSemibold) ? 1 : 0);
    if (!best || score < best_score) {
      best = t.get();
      best_score = score;
    }
  }
  return best;
}

// Called with the lock held.
const Resolved* Resolve(Engine& e, const FaceRequest& q) {
  auto key = std::make_tuple(q.lower, q.weight, q.italic, q.pitch_family);
  auto it = e.resolutions.find(key);
  if (it != e.resolutions.end()) return it->second.typeface ? &it->second : nullptr;

  std::vector<std::string> families;
  auto add = [&](const std::string& name) {
    auto alias = e.aliases.find(name);
    if (alias == e.aliases.end())
      families.push_back(name);
    else
      families.insert(families.end(), alias->second.begin(), alias->second.end());
  };
  if (!q.lower.empty()) add(q.lower);
  // Then the generic family's faces, then any bundled face at all.
  const auto& generic = GenericFaces().at(GenericFamily(q.pitch_family));
  families.insert(families.end(), generic.begin(), generic.end());
  for (const auto& [name, list] : GenericFaces())
    families.insert(families.end(), list.begin(), list.end());

  Resolved r;
  for (const auto& family : families) {
    r.typeface = ClosestStyle(e, family, q.weight, q.italic);
    if (r.typeface) break;
  }
  if (r.typeface) {
    // Bold asked of a family without it is drawn thicker, as fontconfig
    // has FreeType do on the desktop.
    r.embolden = q.weight >= kSemibold && r.typeface->weight < kSemibold;
    r.weight = r.embolden ? FW_BOLD : r.typeface->weight;
  }
  auto [slot, inserted] = e.resolutions.emplace(key, r);
  return slot->second.typeface ? &slot->second : nullptr;
}

}  // namespace
}  // namespace font

// ===== 5. FontFace ===========================================================

FontFace::~FontFace() = default;

const std::string& FontFace::file() const {
  return typeface_->file;
}

namespace {

// Thicker by `strength` pixels to the right, as FreeType's emboldening
// widens a glyph and its advance.
void Embolden(font::Glyph& g, int strength) {
  const int width = g.width + strength;
  std::vector<std::uint8_t> out(static_cast<std::size_t>(width) * g.rows, 0);
  for (int y = 0; y < g.rows; ++y) {
    const std::uint8_t* src = g.coverage.data() + static_cast<std::size_t>(y) * g.width;
    std::uint8_t* dst = out.data() + static_cast<std::size_t>(y) * width;
    for (int x = 0; x < g.width; ++x)
      for (int k = 0; k <= strength; ++k) dst[x + k] = std::max(dst[x + k], src[x]);
  }
  g.width = width;
  g.coverage = std::move(out);
  g.advance += strength;
}

}  // namespace

const font::Glyph& FontFace::Render(char32_t code) {
  font::Engine& e = font::TheEngine();
  std::lock_guard<std::mutex> lock(e.mutex);
  if (const font::Glyph* done = Cached(code)) return *done;

  auto g = std::make_unique<font::Glyph>();
  const stbtt_fontinfo& info = typeface_->info;
  // A character the face lacks draws its missing-glyph box, except a
  // no-break space, which is a space.
  int index = stbtt_FindGlyphIndex(&info, static_cast<int>(code));
  if (index == 0 && code == 0xA0) index = stbtt_FindGlyphIndex(&info, ' ');
  const float sx = static_cast<float>(x_ppem_ / typeface_->tables.upem);
  const float sy = static_cast<float>(y_ppem_ / typeface_->tables.upem);
  int advance = 0, bearing = 0;
  stbtt_GetGlyphHMetrics(&info, index, &advance, &bearing);
  g->advance = static_cast<int>(std::lround(advance * sx));
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  stbtt_GetGlyphBitmapBox(&info, index, sx, sy, &x0, &y0, &x1, &y1);
  if (x1 > x0 && y1 > y0) {
    g->width = x1 - x0;
    g->rows = y1 - y0;
    g->left = x0;
    g->top = -y0;
    g->coverage.assign(static_cast<std::size_t>(g->width) * g->rows, 0);
    stbtt_MakeGlyphBitmap(&info, g->coverage.data(), g->width, g->rows, g->width, sx, sy, index);
    // One bit of coverage: the outline cut at half.
    if (mode_ == font::RenderMode::kMono)
      for (std::uint8_t& c : g->coverage) c = c >= 128 ? 255 : 0;
  }
  if (embolden_) Embolden(*g, std::max(1, static_cast<int>(std::lround(y_ppem_ / 24))));

  return Keep(code, std::move(g));
}

namespace font {

std::shared_ptr<FontFace> ResolveFontFace(const LOGFONTA& request) {
  Engine& e = TheEngine();
  std::shared_ptr<FontFace> evicted;  // released after the lock
  std::shared_ptr<FontFace> result;
  {
    std::lock_guard<std::mutex> lock(e.mutex);
    StartEngine(e);
    const FaceRequest q = ReadFaceRequest(request);
    const Resolved* r = Resolve(e, q);
    if (!r) {
      SetLastErrorReason(ERROR_FILE_NOT_FOUND, "the page holds no font files");
      return nullptr;
    }
    const Typeface& t = *r->typeface;
    const Sizing s = SizeRequest(t.tables, request);
    const SizedFaces::Key key = SizedFaces::KeyFor(r->typeface, s, r->embolden, r->weight);
    result = e.sized.Find(key);
    if (!result) {
      // The scale is kept in 1/64 pixel, as FreeType keeps it on the desktop.
      const double real_x = key.x26 / 64.0, real_y = key.y26 / 64.0;
      Metrics m = MeasureFace(t.tables, s, real_x, real_y, r->weight);
      result = std::make_shared<FontFace>(r->typeface, nullptr, s.mode, r->embolden, real_x, real_y,
                                          m, t.family, t.style);
      e.sized.Add(key, result);
    }
    evicted = e.sized.Touch(result);
  }
  return result;
}

std::string AliasFilePath() {
  Engine& e = TheEngine();
  std::lock_guard<std::mutex> lock(e.mutex);
  StartEngine(e);
  return e.alias_file;
}

}  // namespace font
}  // namespace platform
