// The font engine: fontconfig chooses faces (through our private alias file,
// in a configuration of our own), FreeType opens, sizes and renders them.
// Depends on font_engine.h, FreeType and fontconfig; nothing else includes
// their headers.
//
// Sections: 1 engine state  2 alias file  3 typefaces  4 resolution
//           5 FontFace
// (The default font, the sizing rules and what else every engine shares:
// font_faces.cpp.)

#include "platform/gdi/font/font_engine.h"

#include "platform/kernel/no_destructor.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_SIZES_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <utility>

namespace platform {
namespace font {

// ===== 1. Engine state =======================================================

// One opened font file with the tables the sizing rules need.
struct Typeface {
  FT_Face face = nullptr;
  std::string file;
  FaceTables tables;
};

namespace {

struct ResolveKey {
  std::string name;  // lower case, suffixes split off
  int weight;
  bool italic;
  int pitch_family;
  auto operator<=>(const ResolveKey&) const = default;
};
struct Resolved {
  Typeface* typeface = nullptr;
  std::string family, style;
  bool embolden = false;
  int weight = FW_NORMAL;  // of the face as drawn
};

struct Engine {
  std::mutex mutex;  // guards everything below and every FreeType call
  bool started = false;
  FcConfig* config = nullptr;
  FT_Library library = nullptr;
  std::string alias_file;
  std::map<std::string, std::unique_ptr<Typeface>> typefaces;  // "file#index"
  std::map<ResolveKey, Resolved> resolutions;
  SizedFaces sized;
};

// Never destroyed: window threads can still be drawing text while exit()
// runs static destructors (a close request ends the process from the window
// thread). Everything it holds stays reachable.
Engine& TheEngine() {
  static NoDestructor<Engine> engine;
  return *engine;
}

// ===== 2. Alias file =========================================================

constexpr const char* kAliasFileName = "vek-fonts.conf";

// The source tree's copy first, so that a build uses the file beside its
// sources even when an older version is installed.
std::string FindAliasFile() {
  for (const char* dir : {VEK_DATA_DIR_BUILD, VEK_DATA_DIR_INSTALL}) {
    std::error_code ec;
    std::filesystem::path p = std::filesystem::path(dir) / kAliasFileName;
    if (std::filesystem::is_regular_file(p, ec)) return p.string();
  }
  return {};
}

// Called with the lock held. Our own configuration, never the process's
// current one, so that other users of fontconfig in the program (a toolkit,
// cairo) keep their own answers.
bool StartEngine(Engine& e) {
  if (e.started) return e.config && e.library;
  e.started = true;
  e.config = FcInitLoadConfigAndFonts();
  if (!e.config) {
    std::fprintf(stderr, "vek: fontconfig could not start; text is not drawn\n");
    return false;
  }
  e.alias_file = FindAliasFile();
  if (e.alias_file.empty() ||
      !FcConfigParseAndLoad(e.config, reinterpret_cast<const FcChar8*>(e.alias_file.c_str()),
                            FcTrue)) {
    std::fprintf(stderr, "vek: font alias file %s not loaded; faces follow the system's choice\n",
                 kAliasFileName);
    e.alias_file.clear();
  }
  if (FT_Init_FreeType(&e.library) != 0) {
    e.library = nullptr;
    std::fprintf(stderr, "vek: FreeType could not start; text is not drawn\n");
    return false;
  }
  return true;
}

// ===== 3. Typefaces ==========================================================

std::vector<std::pair<int, int>> ReadGasp(FT_Face face) {
  FT_ULong length = 0;
  if (FT_Load_Sfnt_Table(face, TTAG_gasp, 0, nullptr, &length) != 0 || length < 4) return {};
  std::vector<FT_Byte> table(length);
  if (FT_Load_Sfnt_Table(face, TTAG_gasp, 0, table.data(), &length) != 0) return {};
  return ParseGasp(table.data(), table.size());
}

bool HasTable(FT_Face face, FT_ULong tag) {
  FT_ULong length = 0;
  return FT_Load_Sfnt_Table(face, tag, 0, nullptr, &length) == 0 && length > 0;
}

Typeface* OpenTypeface(Engine& e, const std::string& file, int index) {
  std::string key = file + "#" + std::to_string(index);
  auto it = e.typefaces.find(key);
  if (it != e.typefaces.end()) return it->second.get();
  FT_Face face = nullptr;
  if (FT_New_Face(e.library, file.c_str(), index, &face) != 0) return nullptr;
  if (!FT_IS_SCALABLE(face) || face->units_per_EM == 0) {
    FT_Done_Face(face);
    return nullptr;
  }
  FT_Select_Charmap(face, FT_ENCODING_UNICODE);
  auto t = std::make_unique<Typeface>();
  t->face = face;
  t->file = file;
  FaceTables& f = t->tables;
  f.upem = face->units_per_EM;
  // The cell is the Windows ascent + descent; hhea (FreeType's own
  // ascender) differs a lot on some faces and would make glyphs too large.
  auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  auto* hhea = static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
  f.hhea_ascent = hhea ? hhea->Ascender : face->ascender;
  f.hhea_descent = hhea ? hhea->Descender : face->descender;
  f.hhea_gap = hhea ? hhea->Line_Gap : 0;
  if (os2 && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
    f.win_ascent = os2->usWinAscent;
    f.win_descent = os2->usWinDescent;
  } else {
    f.win_ascent = f.hhea_ascent;
    f.win_descent = -f.hhea_descent;
  }
  if (f.win_ascent + f.win_descent <= 0) {
    f.win_ascent = static_cast<int>(face->bbox.yMax);
    f.win_descent = static_cast<int>(-face->bbox.yMin);
  }
  if (f.win_ascent + f.win_descent <= 0) f.win_ascent = f.upem;
  double fallback = os2 && os2->xAvgCharWidth > 0 ? os2->xAvgCharWidth : f.upem / 2.0;
  f.avg_units = WeightedAverageWidth(
      [face](char c) -> long {
        FT_UInt index = FT_Get_Char_Index(face, static_cast<unsigned char>(c));
        FT_Fixed advance = 0;
        if (index == 0 || FT_Get_Advance(face, index, FT_LOAD_NO_SCALE, &advance) != 0) return -1;
        return advance;
      },
      fallback);
  f.max_advance = face->max_advance_width;
  f.has_bytecode =
      HasTable(face, TTAG_glyf) && (HasTable(face, TTAG_fpgm) || HasTable(face, TTAG_prep));
  f.gasp = ReadGasp(face);
  Typeface* raw = t.get();
  e.typefaces.emplace(std::move(key), std::move(t));
  return raw;
}

// ===== 4. Resolution =========================================================

std::string PatternString(FcPattern* p, const char* object) {
  FcChar8* s = nullptr;
  if (FcPatternGetString(p, object, 0, &s) != FcResultMatch || !s) return {};
  return reinterpret_cast<const char*>(s);
}

// Called with the lock held.
const Resolved* Resolve(Engine& e, const ResolveKey& key, const std::string& name) {
  auto it = e.resolutions.find(key);
  if (it != e.resolutions.end()) return it->second.typeface ? &it->second : nullptr;

  Resolved r;
  FcPattern* pattern = FcPatternCreate();
  if (!name.empty())
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
  FcPatternAddString(pattern, FC_FAMILY,
                     reinterpret_cast<const FcChar8*>(GenericFamily(key.pitch_family)));
  FcPatternAddDouble(pattern, FC_WEIGHT, FcWeightFromOpenTypeDouble(key.weight));
  FcPatternAddInteger(pattern, FC_SLANT, key.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  if ((key.pitch_family & 3) == FIXED_PITCH) FcPatternAddInteger(pattern, FC_SPACING, FC_MONO);
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  FcConfigSubstitute(e.config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(e.config, pattern, &result);
  FcPatternDestroy(pattern);
  if (match) {
    std::string file = PatternString(match, FC_FILE);
    int index = 0;
    FcPatternGetInteger(match, FC_INDEX, 0, &index);
    FcBool embolden = FcFalse;
    FcPatternGetBool(match, FC_EMBOLDEN, 0, &embolden);
    double weight = FC_WEIGHT_REGULAR;
    FcPatternGetDouble(match, FC_WEIGHT, 0, &weight);
    r.typeface = file.empty() ? nullptr : OpenTypeface(e, file, index);
    r.family = PatternString(match, FC_FAMILY);
    r.style = PatternString(match, FC_STYLE);
    r.embolden = embolden;
    r.weight = embolden ? FW_BOLD : static_cast<int>(FcWeightToOpenTypeDouble(weight));
    FcPatternDestroy(match);
  }
  auto [slot, inserted] = e.resolutions.emplace(key, std::move(r));
  return slot->second.typeface ? &slot->second : nullptr;
}

}  // namespace

}  // namespace font

// ===== 5. FontFace ===========================================================

FontFace::~FontFace() {
  std::lock_guard<std::mutex> lock(font::TheEngine().mutex);
  FT_Done_Size(size_);
}

const std::string& FontFace::file() const {
  return typeface_->file;
}

const font::Glyph& FontFace::Render(char32_t code) {
  font::Engine& e = font::TheEngine();
  std::lock_guard<std::mutex> lock(e.mutex);
  if (const font::Glyph* done = Cached(code)) return *done;

  auto g = std::make_unique<font::Glyph>();
  FT_Face face = typeface_->face;
  FT_Activate_Size(size_);
  // A character the face lacks (control characters included, and any
  // character beyond the code page the face has no glyph for) draws the
  // face's missing-glyph box, except a no-break space, which is a space.
  FT_UInt index = FT_Get_Char_Index(face, code);
  if (index == 0 && code == 0xA0) index = FT_Get_Char_Index(face, ' ');
  FT_Int32 load = mode_ == font::RenderMode::kMono ? FT_LOAD_TARGET_MONO : FT_LOAD_TARGET_LIGHT;
  if (FT_Load_Glyph(face, index, load) == 0) {
    FT_GlyphSlot slot = face->glyph;
    if (embolden_) FT_GlyphSlot_Embolden(slot);
    bool ok = slot->format == FT_GLYPH_FORMAT_BITMAP ||
              FT_Render_Glyph(slot, mode_ == font::RenderMode::kMono ? FT_RENDER_MODE_MONO
                                                                     : FT_RENDER_MODE_NORMAL) == 0;
    // Measured from the same load as drawn: full hinting changes advances.
    g->advance = static_cast<int>((slot->advance.x + 32) >> 6);
    const FT_Bitmap& b = slot->bitmap;
    if (ok && (b.pixel_mode == FT_PIXEL_MODE_MONO || b.pixel_mode == FT_PIXEL_MODE_GRAY)) {
      g->width = static_cast<int>(b.width);
      g->rows = static_cast<int>(b.rows);
      g->left = slot->bitmap_left;
      g->top = slot->bitmap_top;
      g->coverage.resize(static_cast<std::size_t>(g->width) * g->rows);
      for (int y = 0; y < g->rows; ++y) {
        const unsigned char* src = b.buffer + static_cast<std::ptrdiff_t>(y) * b.pitch;
        std::uint8_t* dst = g->coverage.data() + static_cast<std::size_t>(y) * g->width;
        for (int x = 0; x < g->width; ++x) {
          if (b.pixel_mode == FT_PIXEL_MODE_MONO)
            dst[x] = (src[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
          else
            dst[x] = static_cast<std::uint8_t>(
                b.num_grays == 256 ? src[x] : src[x] * 255 / (b.num_grays - 1));
        }
      }
    }
  }
  return Keep(code, std::move(g));
}

namespace font {

std::shared_ptr<FontFace> ResolveFontFace(const LOGFONTA& request) {
  Engine& e = TheEngine();
  std::shared_ptr<FontFace> evicted;  // released after the lock: its destructor locks
  std::shared_ptr<FontFace> result;
  {
    std::lock_guard<std::mutex> lock(e.mutex);
    if (!StartEngine(e)) return nullptr;

    const FaceRequest q = ReadFaceRequest(request);
    ResolveKey key{q.lower, q.weight, q.italic, q.pitch_family};
    const Resolved* r = Resolve(e, key, q.name);
    if (!r) return nullptr;
    const Typeface& t = *r->typeface;

    const Sizing s = SizeRequest(t.tables, request);
    const SizedFaces::Key skey = SizedFaces::KeyFor(r->typeface, s, r->embolden, r->weight);
    result = e.sized.Find(skey);
    if (!result) {
      FT_Size size = nullptr;
      if (FT_New_Size(t.face, &size) != 0) return nullptr;
      FT_Activate_Size(size);
      if (FT_Set_Char_Size(t.face, skey.x26, skey.y26, 72, 72) != 0) {
        FT_Done_Size(size);
        return nullptr;
      }
      // FreeType keeps a fractional scale, which the metrics follow.
      const int upem = t.tables.upem;
      double real_y = size->metrics.y_scale / 65536.0 * upem / 64.0;
      double real_x = size->metrics.x_scale / 65536.0 * upem / 64.0;
      Metrics m = MeasureFace(t.tables, s, real_x, real_y, r->weight);
      result = std::make_shared<FontFace>(r->typeface, size, s.mode, r->embolden, real_x, real_y, m,
                                          r->family, r->style);
      e.sized.Add(skey, result);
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
