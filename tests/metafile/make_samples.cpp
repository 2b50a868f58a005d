// Writes the metafiles under tests/metafile/data with libuemf: each scene as
// an enhanced metafile and as a placeable metafile with the same shapes, so
// that libwmf's rendering of the metafile is the reference for both. What
// only enhanced files can say (world transforms, Bezier curves, paths, other
// mapping modes, 32-bit points) the metafile twin says with geometry worked
// out here. Run by make_references.sh; depends on libuemf only.
#include <uemf.h>
#include <uemf_utf.h>
#include <uwmf.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct P {
  double x, y;
};

// Both files at once. Logical units: 2 per pixel of the 400 x 200 picture.
class Twin {
 public:
  Twin(const std::string& dir, const std::string& name)
      : emf_name_(dir + "/" + name + ".emf"), wmf_name_(dir + "/" + name + ".wmf") {
    emf_start(emf_name_.c_str(), 1 << 16, 1 << 12, &et_);
    emf_htable_create(128, 128, &eht_);
    // Reference device: 400 x 200 pixels on 100 x 50 mm; the frame is all of it.
    U_RECTL bounds{0, 0, 399, 199}, frame{0, 0, 10000, 5000};
    U_SIZEL dev{400, 200}, mm{100, 50};
    Emf(U_EMRHEADER_set(bounds, frame, nullptr, 0, nullptr, dev, mm, 0));
    Emf(U_EMRSETMAPMODE_set(U_MM_ANISOTROPIC));
    Emf(U_EMRSETWINDOWEXTEX_set(U_SIZEL{800, 400}));
    Emf(U_EMRSETVIEWPORTEXTEX_set(U_SIZEL{400, 200}));

    wmf_start(wmf_name_.c_str(), 1 << 16, 1 << 12, &wt_);
    wmf_htable_create(128, 128, &wht_);
    U_PAIRF size{800.0f / 1440, 400.0f / 1440};  // inches, at 1440 units each
    wmf_header_append(reinterpret_cast<U_METARECORD*>(U_WMRHEADER_set(&size, 1440)), wt_, 1);
    Wmf(U_WMRSETWINDOWORG_set(U_POINT16{0, 0}));
    Wmf(U_WMRSETWINDOWEXT_set(U_POINT16{800, 400}));
    // A white ground over the whole frame: libwmf sizes its picture by the
    // bounds of what is drawn, and this makes them the frame.
    Pen(U_PS_NULL, 0, U_COLORREF{0, 0, 0, 0});
    Brush(U_BS_SOLID, U_COLORREF{255, 255, 255, 0});
    Rectangle(0, 0, 800, 400);
  }
  ~Twin() {
    Emf(U_EMREOF_set(0, nullptr, et_));
    emf_finish(et_, eht_);
    emf_free(&et_);
    emf_htable_free(&eht_);
    Wmf(U_WMREOF_set());
    wmf_finish(wt_);
    wmf_free(&wt_);
    wmf_htable_free(&wht_);
  }

  void Emf(char* rec) { emf_append(reinterpret_cast<U_ENHMETARECORD*>(rec), et_, 1); }
  void Wmf(char* rec) { wmf_append(reinterpret_cast<U_METARECORD*>(rec), wt_, 1); }

  // Objects: made, selected, and the one they replace deleted.
  void Pen(std::uint32_t style, int width, U_COLORREF c) {
    std::uint32_t ih = 0;
    Emf(createpen_set(&ih, eht_, logpen_set(style, U_POINT{width, 0}, c)));
    Emf(selectobject_set(ih, eht_));
    if (emf_pen_) Emf(deleteobject_set(&emf_pen_, eht_));
    emf_pen_ = ih;
    std::uint32_t iw = 0;
    Wmf(wcreatepenindirect_set(&iw, wht_, U_PEN_set(style, width, c)));
    Wmf(wselectobject_set(iw, wht_));
    if (wmf_pen_set_) Wmf(wdeleteobject_set(&wmf_pen_, wht_));
    wmf_pen_ = iw;
    wmf_pen_set_ = true;
  }
  void Brush(std::uint32_t style, U_COLORREF c, int hatch = 0) {
    std::uint32_t ih = 0;
    Emf(createbrushindirect_set(&ih, eht_, logbrush_set(style, c, hatch)));
    Emf(selectobject_set(ih, eht_));
    if (emf_brush_) Emf(deleteobject_set(&emf_brush_, eht_));
    emf_brush_ = ih;
    std::uint32_t iw = 0;
    Wmf(wcreatebrushindirect_set(&iw, wht_, U_WLOGBRUSH_set(style, c, hatch)));
    Wmf(wselectobject_set(iw, wht_));
    if (wmf_brush_set_) Wmf(wdeleteobject_set(&wmf_brush_, wht_));
    wmf_brush_ = iw;
    wmf_brush_set_ = true;
  }

  static U_RECTL R32(int l, int t, int r, int b) { return U_RECTL{l, t, r, b}; }
  static U_RECT16 R16(int l, int t, int r, int b) {
    return U_RECT16{int16_t(l), int16_t(t), int16_t(r), int16_t(b)};
  }
  static U_POINT16 P16(int x, int y) { return U_POINT16{int16_t(x), int16_t(y)}; }

  void Rectangle(int l, int t, int r, int b) {
    Emf(U_EMRRECTANGLE_set(R32(l, t, r, b)));
    Wmf(U_WMRRECTANGLE_set(R16(l, t, r, b)));
  }
  void Ellipse(int l, int t, int r, int b) {
    Emf(U_EMRELLIPSE_set(R32(l, t, r, b)));
    Wmf(U_WMRELLIPSE_set(R16(l, t, r, b)));
  }
  void RoundRect(int l, int t, int r, int b, int w, int h) {
    Emf(U_EMRROUNDRECT_set(R32(l, t, r, b), U_SIZEL{w, h}));
    Wmf(U_WMRROUNDRECT_set(int16_t(w), int16_t(h), R16(l, t, r, b)));
  }
  void Pie(int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
    Emf(U_EMRPIE_set(R32(l, t, r, b), U_POINTL{xs, ys}, U_POINTL{xe, ye}));
    Wmf(U_WMRPIE_set(P16(xs, ys), P16(xe, ye), R16(l, t, r, b)));
  }
  void Chord(int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
    Emf(U_EMRCHORD_set(R32(l, t, r, b), U_POINTL{xs, ys}, U_POINTL{xe, ye}));
    Wmf(U_WMRCHORD_set(P16(xs, ys), P16(xe, ye), R16(l, t, r, b)));
  }
  void Arc(int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
    Emf(U_EMRARC_set(R32(l, t, r, b), U_POINTL{xs, ys}, U_POINTL{xe, ye}));
    Wmf(U_WMRARC_set(P16(xs, ys), P16(xe, ye), R16(l, t, r, b)));
  }
  // Points go to the enhanced file as 16-bit or 32-bit points.
  void Polygon(const std::vector<P>& pts, bool small) { Poly(pts, small, true); }
  void Polyline(const std::vector<P>& pts, bool small) { Poly(pts, small, false); }
  void PolyPolygon(const std::vector<std::vector<P>>& polys) {
    std::vector<uint32_t> counts;
    std::vector<uint16_t> counts16;
    std::vector<U_POINTL> p32;
    std::vector<U_POINT16> p16;
    for (const auto& poly : polys) {
      counts.push_back(poly.size());
      counts16.push_back(poly.size());
      for (const P& p : poly) {
        p32.push_back(U_POINTL{int32_t(std::lround(p.x)), int32_t(std::lround(p.y))});
        p16.push_back(P16(std::lround(p.x), std::lround(p.y)));
      }
    }
    Emf(U_EMRPOLYPOLYGON_set(R32(0, 0, 0, 0), counts.size(), counts.data(), p32.size(),
                             p32.data()));
    Wmf(U_WMRPOLYPOLYGON_set(counts16.size(), counts16.data(), p16.data()));
  }
  void SetPixel(int x, int y, U_COLORREF c) {
    Emf(U_EMRSETPIXELV_set(U_POINTL{x, y}, c));
    Wmf(U_WMRSETPIXEL_set(c, P16(x, y)));
  }
  void Save() {
    Emf(U_EMRSAVEDC_set());
    Wmf(U_WMRSAVEDC_set());
  }
  void Restore() {
    Emf(U_EMRRESTOREDC_set(-1));
    Wmf(U_WMRRESTOREDC_set(-1));
  }
  void IntersectClip(int l, int t, int r, int b) {
    Emf(U_EMRINTERSECTCLIPRECT_set(R32(l, t, r, b)));
    Wmf(U_WMRINTERSECTCLIPRECT_set(R16(l, t, r, b)));
  }
  void PolyFillMode(int mode) {
    Emf(U_EMRSETPOLYFILLMODE_set(mode));
    Wmf(U_WMRSETPOLYFILLMODE_set(mode));
  }

  // A 24-bit bitmap of w x h pixels (rgb top row first) put over a box: by
  // the stretching records (0), a block transfer (1) or a stretching one (2).
  void Image(int w, int h, const std::vector<uint32_t>& rgb, int l, int t, int dw, int dh,
             int how = 0) {
    std::vector<char> px = Dib24(w, h, rgb);
    U_BITMAPINFOHEADER bih = bitmapinfoheader_set(w, h, 1, 24, U_BI_RGB, px.size(), 0, 0, 0, 0);
    PU_BITMAPINFO bmi = bitmapinfo_set(bih, nullptr);
    const U_XFORM one = xform_set(1, 0, 0, 1, 0, 0);
    const U_RECTL none = R32(0, 0, 0, 0);
    if (how == 0) {
      Emf(U_EMRSTRETCHDIBITS_set(none, U_POINTL{l, t}, U_POINTL{dw, dh}, U_POINTL{0, 0},
                                 U_POINTL{w, h}, U_DIB_RGB_COLORS, U_SRCCOPY, bmi, px.size(),
                                 px.data()));
      Wmf(U_WMRSTRETCHDIB_set(P16(l, t), P16(dw, dh), P16(0, 0), P16(w, h), U_DIB_RGB_COLORS,
                              U_SRCCOPY, bmi, px.size(), px.data()));
    } else if (how == 1) {  // the source block is the destination's size
      Emf(U_EMRBITBLT_set(none, U_POINTL{l, t}, U_POINTL{dw, dh}, U_POINTL{0, 0}, one,
                          U_COLORREF{255, 255, 255, 0}, U_DIB_RGB_COLORS, U_SRCCOPY, bmi, px.size(),
                          px.data()));
      Wmf(U_WMRDIBBITBLT_set(P16(l, t), P16(dw, dh), P16(0, 0), U_SRCCOPY, bmi, px.size(),
                             px.data()));
    } else {
      Emf(U_EMRSTRETCHBLT_set(none, U_POINTL{l, t}, U_POINTL{dw, dh}, U_POINTL{0, 0},
                              U_POINTL{w, h}, one, U_COLORREF{255, 255, 255, 0}, U_DIB_RGB_COLORS,
                              U_SRCCOPY, bmi, px.size(), px.data()));
      Wmf(U_WMRDIBSTRETCHBLT_set(P16(l, t), P16(dw, dh), P16(0, 0), P16(w, h), U_SRCCOPY, bmi,
                                 px.size(), px.data()));
    }
    free(bmi);
  }

  // Brushes from bitmaps: a colour pattern in both; a monochrome brush in
  // the enhanced file, whose twin is a two-colour pattern of black and white
  // (what the monochrome brush shows in black text on white).
  void PatternBrush(int w, int h, const std::vector<uint32_t>& rgb, bool mono) {
    std::uint32_t ih = 0, iw = 0;
    if (mono) {
      const int stride = ((w + 31) / 32) * 4;
      std::vector<char> bits(static_cast<size_t>(stride) * h, 0);
      for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
          if (rgb[static_cast<size_t>(y) * w + x] != 0) {
            bits[static_cast<size_t>(h - 1 - y) * stride + x / 8] |= char(0x80 >> (x % 8));
          }
        }
      }
      U_RGBQUAD table[2] = {rgbquad_set(0, 0, 0, 0), rgbquad_set(255, 255, 255, 0)};
      U_BITMAPINFOHEADER bih = bitmapinfoheader_set(w, h, 1, 1, U_BI_RGB, bits.size(), 0, 0, 2, 0);
      PU_BITMAPINFO bmi = bitmapinfo_set(bih, table);
      Emf(createmonobrush_set(&ih, eht_, U_DIB_RGB_COLORS, bmi, bits.size(), bits.data()));
      Wmf(wcreatedibpatternbrush_srcdib_set(&iw, wht_, U_DIB_RGB_COLORS, bmi, bits.size(),
                                            bits.data()));
      free(bmi);
    } else {
      std::vector<char> px = Dib24(w, h, rgb);
      U_BITMAPINFOHEADER bih = bitmapinfoheader_set(w, h, 1, 24, U_BI_RGB, px.size(), 0, 0, 0, 0);
      PU_BITMAPINFO bmi = bitmapinfo_set(bih, nullptr);
      Emf(createdibpatternbrushpt_set(&ih, eht_, U_DIB_RGB_COLORS, bmi, px.size(), px.data()));
      Wmf(wcreatedibpatternbrush_srcdib_set(&iw, wht_, U_DIB_RGB_COLORS, bmi, px.size(),
                                            px.data()));
      free(bmi);
    }
    Emf(selectobject_set(ih, eht_));
    if (emf_brush_) Emf(deleteobject_set(&emf_brush_, eht_));
    emf_brush_ = ih;
    Wmf(wselectobject_set(iw, wht_));
    if (wmf_brush_set_) Wmf(wdeleteobject_set(&wmf_brush_, wht_));
    wmf_brush_ = iw;
    wmf_brush_set_ = true;
  }

  // Text in the default-ish font: the wide form in the enhanced file.
  void Font(int height, const char* face) {
    font_height_ = height;
    uint16_t* wface = U_Utf8ToUtf16le(face, 0, nullptr);
    U_LOGFONT lf =
        logfont_set(-height, 0, 0, 0, U_FW_NORMAL, 0, 0, 0, U_ANSI_CHARSET, U_OUT_DEFAULT_PRECIS,
                    U_CLIP_DEFAULT_PRECIS, U_DEFAULT_QUALITY, U_DEFAULT_PITCH, wface);
    free(wface);
    U_LOGFONT_PANOSE elf =
        logfont_panose_set(lf, nullptr, nullptr, 0, panose_set(0, 0, 0, 0, 0, 0, 0, 0, 0, 0));
    std::uint32_t ih = 0;
    Emf(extcreatefontindirectw_set(&ih, eht_, reinterpret_cast<const char*>(&elf), nullptr));
    Emf(selectobject_set(ih, eht_));
    std::uint32_t iw = 0;
    U_FONT* uf = U_FONT_set(-height, 0, 0, 0, U_FW_NORMAL, 0, 0, 0, U_ANSI_CHARSET,
                            U_OUT_DEFAULT_PRECIS, U_CLIP_DEFAULT_PRECIS, U_DEFAULT_QUALITY,
                            U_DEFAULT_PITCH, const_cast<char*>(face));
    Wmf(wcreatefontindirect_set(&iw, wht_, uf));
    Wmf(wselectobject_set(iw, wht_));
    free(uf);
  }
  void Text(int x, int y, const char* s, U_COLORREF color, bool wide = true) {
    Emf(U_EMRSETTEXTCOLOR_set(color));
    Wmf(U_WMRSETTEXTCOLOR_set(color));
    Emf(U_EMRSETBKMODE_set(U_TRANSPARENT));
    Wmf(U_WMRSETBKMODE_set(U_TRANSPARENT));
    uint16_t* w = U_Utf8ToUtf16le(s, 0, nullptr);
    const uint32_t n = std::strlen(s);
    // The advances libuemf estimates for the font's height (the format needs some).
    uint32_t* dx = dx_set(-font_height_, U_FW_NORMAL, n);
    char* t =
        wide ? emrtext_set(U_POINTL{x, y}, n, 2, w, U_ETO_NONE, U_RCL_DEF, dx)
             : emrtext_set(U_POINTL{x, y}, n, 1, const_cast<char*>(s), U_ETO_NONE, U_RCL_DEF, dx);
    std::vector<int16_t> dx16(dx, dx + n);
    free(dx);
    Emf((wide ? U_EMREXTTEXTOUTW_set : U_EMREXTTEXTOUTA_set)(R32(0, 0, 0, 0), U_GM_COMPATIBLE, 1, 1,
                                                             reinterpret_cast<PU_EMRTEXT>(t)));
    free(t);
    free(w);
    Wmf(U_WMREXTTEXTOUT_set(P16(x, y), n, 0, s, dx16.data(), R16(0, 0, 0, 0)));
  }

 private:
  static std::vector<char> Dib24(int w, int h, const std::vector<uint32_t>& rgb) {
    const int stride = (w * 3 + 3) & ~3;
    std::vector<char> px(static_cast<size_t>(stride) * h);
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const uint32_t c = rgb[static_cast<size_t>(y) * w + x];
        char* q = &px[static_cast<size_t>(h - 1 - y) * stride + 3 * x];  // bottom-up
        q[0] = char(c & 0xFF);
        q[1] = char((c >> 8) & 0xFF);
        q[2] = char((c >> 16) & 0xFF);
      }
    }
    return px;
  }
  void Poly(const std::vector<P>& pts, bool small, bool closed) {
    std::vector<U_POINTL> p32;
    std::vector<U_POINT16> p16;
    for (const P& p : pts) {
      p32.push_back(U_POINTL{int32_t(std::lround(p.x)), int32_t(std::lround(p.y))});
      p16.push_back(P16(std::lround(p.x), std::lround(p.y)));
    }
    const U_RECTL none = R32(0, 0, 0, 0);
    if (small) {
      Emf(closed ? U_EMRPOLYGON16_set(none, p16.size(), p16.data())
                 : U_EMRPOLYLINE16_set(none, p16.size(), p16.data()));
    } else {
      Emf(closed ? U_EMRPOLYGON_set(none, p32.size(), p32.data())
                 : U_EMRPOLYLINE_set(none, p32.size(), p32.data()));
    }
    Wmf(closed ? U_WMRPOLYGON_set(p16.size(), p16.data())
               : U_WMRPOLYLINE_set(p16.size(), p16.data()));
  }

  std::string emf_name_, wmf_name_;
  EMFTRACK* et_ = nullptr;
  EMFHANDLES* eht_ = nullptr;
  WMFTRACK* wt_ = nullptr;
  WMFHANDLES* wht_ = nullptr;
  std::uint32_t emf_pen_ = 0, emf_brush_ = 0, wmf_pen_ = 0, wmf_brush_ = 0;
  bool wmf_pen_set_ = false, wmf_brush_set_ = false;
  int font_height_ = 16;
};

constexpr U_COLORREF kBlack{0, 0, 0, 0}, kRed{255, 0, 0, 0}, kGreen{0, 160, 0, 0},
    kBlue{0, 0, 255, 0}, kYellow{255, 220, 0, 0}, kMagenta{200, 0, 200, 0}, kCyan{0, 200, 200, 0},
    kOrange{255, 128, 0, 0};

// Shapes both formats have, as libwmf draws them faithfully.
void Shapes(const std::string& dir) {
  Twin t(dir, "shapes");
  t.Pen(U_PS_SOLID, 0, kBlack);
  t.Brush(U_BS_SOLID, kRed);
  t.Rectangle(20, 20, 180, 120);
  t.Brush(U_BS_SOLID, kGreen);
  t.Polygon({{220, 20}, {380, 20}, {300, 120}}, false);
  t.Brush(U_BS_SOLID, kBlue);
  t.Pen(U_PS_SOLID, 12, kBlack);
  t.Rectangle(420, 20, 580, 120);
  t.Pen(U_PS_SOLID, 0, kBlack);
  t.Brush(U_BS_SOLID, kCyan);
  t.Polygon({{220, 320}, {300, 160}, {380, 320}}, true);
  t.Brush(U_BS_HATCHED, kBlue, U_HS_CROSS);
  t.Rectangle(420, 160, 580, 320);
  t.Brush(U_BS_SOLID, kOrange);
  t.PolyPolygon({{{620, 220}, {780, 220}, {780, 380}, {620, 380}},
                 {{660, 260}, {740, 260}, {740, 340}, {660, 340}}});
  t.Pen(U_PS_SOLID, 8, kRed);
  t.Polyline({{20, 350}, {100, 390}, {180, 350}}, false);
  t.Pen(U_PS_SOLID, 4, kMagenta);
  t.Polyline({{20, 180}, {180, 180}, {180, 300}}, true);
  t.SetPixel(590, 390, kBlack);
}

// Ellipses and the shapes cut from them. libwmf's pictures of these are not
// right (unfilled ellipses, whole ellipses for arcs), so the tests probe
// points of known colour instead.
void Curves(const std::string& dir) {
  Twin t(dir, "curves");
  t.Pen(U_PS_SOLID, 0, kBlack);
  t.Brush(U_BS_SOLID, kGreen);
  t.Ellipse(20, 20, 180, 180);
  t.Brush(U_BS_SOLID, kYellow);
  t.Pie(220, 20, 380, 180, 380, 100, 300, 20);  // the upper right quarter
  t.Brush(U_BS_SOLID, kMagenta);
  t.Chord(420, 20, 580, 180, 580, 100, 420, 100);  // the upper half
  t.Pen(U_PS_SOLID, 6, kBlue);
  t.Arc(620, 20, 780, 180, 620, 100, 780, 100);  // the lower half
  t.Pen(U_PS_SOLID, 0, kBlack);
  t.Brush(U_BS_SOLID, kRed);
  t.RoundRect(20, 220, 380, 380, 200, 120);
}

// Clipping, saved states, a bitmap and the winding fill.
void Clips(const std::string& dir) {
  Twin t(dir, "clips");
  t.Pen(U_PS_NULL, 0, kBlack);
  t.Save();
  t.IntersectClip(40, 40, 360, 200);
  t.Brush(U_BS_SOLID, kGreen);
  t.Rectangle(0, 0, 400, 400);  // only the clip's part shows
  t.Restore();
  t.Brush(U_BS_SOLID, kBlue);
  t.Rectangle(0, 300, 100, 400);  // drawn whole: the clip went with the state
  // 40 x 20 pixels in four colours with a black diagonal, shown one to one.
  std::vector<uint32_t> img(40 * 20);
  for (int y = 0; y < 20; ++y) {
    for (int x = 0; x < 40; ++x) {
      uint32_t c = x < 20 ? (y < 10 ? 0xFF0000 : 0x00FF00) : (y < 10 ? 0x0000FF : 0xFFFF00);
      if (x / 2 == y) c = 0;
      img[static_cast<size_t>(y) * 40 + x] = c;
    }
  }
  t.Image(40, 20, img, 440, 40, 80, 40);
  t.Image(40, 20, img, 560, 40, 160, 80);  // and enlarged twice
  // The same at twice the resolution by a block transfer (80 x 40 source
  // pixels onto 80 x 40 units), and stretched by the stretching transfer.
  std::vector<uint32_t> big(80 * 40);
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 80; ++x) big[static_cast<size_t>(y) * 80 + x] = img[(y / 2) * 40 + x / 2];
  }
  t.Image(80, 40, big, 140, 220, 80, 40, 1);
  t.Image(40, 20, img, 260, 220, 120, 80, 2);
  // A five-pointed star: the winding fill fills its centre too. The metafile
  // twin draws the star's outline, which is what that fill covers.
  std::vector<P> star, outline;
  for (int k = 0; k < 5; ++k) {
    const double a = -M_PI / 2 + k * 4 * M_PI / 5;
    star.push_back({600 + 90 * std::cos(a), 300 + 90 * std::sin(a)});
  }
  const double inner = 90 * std::cos(2 * M_PI / 5) / std::cos(M_PI / 5);
  for (int k = 0; k < 10; ++k) {
    const double a = -M_PI / 2 + k * M_PI / 5, r = k % 2 ? inner : 90;
    outline.push_back({600 + r * std::cos(a), 300 + r * std::sin(a)});
  }
  t.Emf(U_EMRSETPOLYFILLMODE_set(U_WINDING));
  t.Brush(U_BS_SOLID, kMagenta);
  std::vector<U_POINTL> p32;
  for (const P& p : star)
    p32.push_back(U_POINTL{int32_t(std::lround(p.x)), int32_t(std::lround(p.y))});
  t.Emf(U_EMRPOLYGON_set(Twin::R32(0, 0, 0, 0), p32.size(), p32.data()));
  std::vector<U_POINT16> p16;
  for (const P& p : outline) p16.push_back(Twin::P16(std::lround(p.x), std::lround(p.y)));
  t.Wmf(U_WMRPOLYGON_set(p16.size(), p16.data()));
}

// Hatches of every style, a colour pattern brush and a monochrome one.
void Brushes(const std::string& dir) {
  Twin t(dir, "brushes");
  t.Pen(U_PS_SOLID, 0, kBlack);
  for (int i = 0; i < 6; ++i) {
    t.Brush(U_BS_HATCHED, i % 2 ? kRed : kBlue, i);
    t.Rectangle(20 + 130 * i, 20, 140 + 130 * i, 160);
  }
  std::vector<uint32_t> checker(64), stripes(64);
  for (int i = 0; i < 64; ++i) {
    checker[i] = ((i % 8) / 4 == (i / 8) / 4) ? 0xFF0000 : 0xFFDC00;
    stripes[i] = (i / 8) % 4 < 2 ? 0 : 0xFFFFFF;
  }
  t.PatternBrush(8, 8, checker, false);
  t.Rectangle(20, 200, 260, 380);
  t.Emf(U_EMRSETTEXTCOLOR_set(kBlack));
  t.Emf(U_EMRSETBKCOLOR_set(U_COLORREF{255, 255, 255, 0}));
  t.PatternBrush(8, 8, stripes, true);
  t.Rectangle(300, 200, 540, 380);
}

P Bez(P a, P b, P c, P d, double t) {
  const double u = 1 - t;
  return {u * u * u * a.x + 3 * u * u * t * b.x + 3 * u * t * t * c.x + t * t * t * d.x,
          u * u * u * a.y + 3 * u * u * t * b.y + 3 * u * t * t * c.y + t * t * t * d.y};
}

// What only enhanced files say: the metafile twin carries the geometry.
void Enhanced(const std::string& dir) {
  Twin t(dir, "enhanced");
  t.Pen(U_PS_SOLID, 6, kBlue);
  t.Brush(U_BS_SOLID, kYellow);
  // A Bezier curve, stroked.
  const P a{20, 200}, b{80, 0}, c{160, 400}, d{220, 200};
  {
    U_POINTL pts[4] = {{20, 200}, {80, 0}, {160, 400}, {220, 200}};
    t.Emf(U_EMRPOLYBEZIER_set(Twin::R32(0, 0, 0, 0), 4, pts));
    std::vector<U_POINT16> flat;
    for (int i = 0; i <= 64; ++i) {
      const P p = Bez(a, b, c, d, i / 64.0);
      flat.push_back(Twin::P16(std::lround(p.x), std::lround(p.y)));
    }
    t.Wmf(U_WMRPOLYLINE_set(flat.size(), flat.data()));
  }
  // A path: a line and a curve closed into a shape, stroked and filled.
  {
    t.Emf(U_EMRBEGINPATH_set());
    t.Emf(U_EMRMOVETOEX_set(U_POINTL{260, 360}));
    t.Emf(U_EMRLINETO_set(U_POINTL{260, 60}));
    U_POINTL to[3] = {{460, 0}, {460, 420}, {300, 360}};
    t.Emf(U_EMRPOLYBEZIERTO_set(Twin::R32(0, 0, 0, 0), 3, to));
    t.Emf(U_EMRCLOSEFIGURE_set());
    t.Emf(U_EMRENDPATH_set());
    t.Emf(U_EMRSTROKEANDFILLPATH_set(Twin::R32(0, 0, 0, 0)));
    std::vector<U_POINT16> ring{Twin::P16(260, 360), Twin::P16(260, 60)};
    for (int i = 1; i <= 64; ++i) {
      const P p = Bez({260, 60}, {460, 0}, {460, 420}, {300, 360}, i / 64.0);
      ring.push_back(Twin::P16(std::lround(p.x), std::lround(p.y)));
    }
    t.Wmf(U_WMRPOLYGON_set(ring.size(), ring.data()));
  }
  // A square turned by 30 degrees about (640, 200) by the world transform.
  {
    t.Pen(U_PS_SOLID, 0, kBlack);
    t.Brush(U_BS_SOLID, kGreen);
    const double r = M_PI / 6, cs = std::cos(r), sn = std::sin(r);
    t.Emf(U_EMRSETWORLDTRANSFORM_set(
        xform_set(cs, sn, -sn, cs, 640 - 640 * cs + 200 * sn, 200 - 640 * sn - 200 * cs)));
    t.Emf(U_EMRRECTANGLE_set(Twin::R32(560, 120, 720, 280)));
    t.Emf(U_EMRMODIFYWORLDTRANSFORM_set(xform_set(1, 0, 0, 1, 0, 0), U_MWT_IDENTITY));
    std::vector<U_POINT16> sq;
    for (P p : {P{560, 120}, P{720, 120}, P{720, 280}, P{560, 280}}) {
      const double x = p.x - 640, y = p.y - 200;
      sq.push_back(
          Twin::P16(std::lround(640 + x * cs - y * sn), std::lround(200 + x * sn + y * cs)));
    }
    t.Wmf(U_WMRPOLYGON_set(sq.size(), sq.data()));
  }
  // A metric mapping: a 10 x 10 mm square at (85 mm, 5 mm), y growing up.
  {
    t.Save();
    t.Emf(U_EMRSETMAPMODE_set(U_MM_LOMETRIC));
    t.Emf(U_EMRSETWINDOWORGEX_set(U_POINTL{0, 0}));
    t.Emf(U_EMRSETVIEWPORTORGEX_set(U_POINTL{0, 0}));
    t.Brush(U_BS_SOLID, kRed);
    t.Emf(U_EMRRECTANGLE_set(Twin::R32(850, -50, 950, -150)));
    t.Wmf(U_WMRRECTANGLE_set(Twin::R16(680, 40, 760, 120)));  // 8 logical units per mm
    t.Restore();
  }
}

void Text(const std::string& dir) {
  Twin t(dir, "text");
  t.Font(60, "DejaVu Sans");
  t.Emf(U_EMRSETTEXTALIGN_set(U_TA_TOP | U_TA_LEFT));
  t.Wmf(U_WMRSETTEXTALIGN_set(U_TA_TOP | U_TA_LEFT));
  t.Text(40, 40, "Metafile", kBlue);
  t.Text(400, 240, "text", kRed, false);  // the 8-bit form in the enhanced file
}

// A large scene for the benchmark: 10,000 drawing records.
void Many(const std::string& dir) {
  Twin t(dir, "many");
  t.Pen(U_PS_SOLID, 0, kBlack);
  t.Brush(U_BS_SOLID, kYellow);
  unsigned seed = 12345;
  auto next = [&](int n) {
    seed = seed * 1103515245 + 12345;
    return static_cast<int>((seed >> 8) % n);
  };
  for (int i = 0; i < 10000; ++i) {
    const int x = next(760), y = next(360), w = 4 + next(36), h = 4 + next(36);
    switch (i % 4) {
      case 0:
        t.Rectangle(x, y, x + w, y + h);
        break;
      case 1:
        t.Ellipse(x, y, x + w, y + h);
        break;
      case 2:
        t.Polyline(
            {{double(x), double(y)}, {double(x + w), double(y + h)}, {double(x), double(y + h)}},
            true);
        break;
      default:
        t.Polygon({{double(x), double(y)},
                   {double(x + w), double(y)},
                   {double(x + w / 2), double(y + h)}},
                  true);
        break;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::string dir = argc > 1 ? argv[1] : ".";
  Shapes(dir);
  Curves(dir);
  Clips(dir);
  Brushes(dir);
  Enhanced(dir);
  Text(dir);
  Many(dir);
  return 0;
}
