// Stretching a decoded image onto a surface. Per axis, each target pixel
// gets a span of source pixels: one pixel, the nearest, when enlarging
// (crisp blocks), or every pixel it covers when shrinking (an average, so
// photos do not alias). Rows are summed span by span, in premultiplied
// alpha when the image has transparency, then blended over the surface.
// Depends on render.h and platform/gdi.
#include "platform/picture/render.h"

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

#include "platform/gdi/gdi.h"

namespace platform::picture {
namespace {

struct Span {
  int begin, end;  // source pixels, ascending, never empty
};

// Spans of the target pixels first..last-1 of a target `length` long,
// mapped onto source pixels from..to (to < from: reversed, position u
// being pixel from - 1 - u), cut to the `limit` pixels the image has.
std::vector<Span> spans(std::int64_t length, std::int64_t first, std::int64_t last,
                        std::int64_t from, std::int64_t to, std::int64_t limit) {
  const bool reversed = to < from;
  const std::int64_t n = reversed ? from - to : to - from;
  std::vector<Span> out;
  out.reserve(static_cast<std::size_t>(last - first));
  for (std::int64_t t = first; t < last; ++t) {
    std::int64_t a, b;
    if (length >= n) {
      a = ((2 * t + 1) * n) / (2 * length);  // the source pixel under the centre
      b = a + 1;
    } else {
      a = t * n / length;
      b = std::max(a + 1, (t + 1) * n / length);
    }
    std::int64_t s0 = reversed ? from - b : from + a;
    std::int64_t s1 = reversed ? from - a : from + b;
    s0 = std::clamp<std::int64_t>(s0, 0, limit - 1);
    s1 = std::clamp<std::int64_t>(s1, s0 + 1, limit);
    out.push_back({static_cast<int>(s0), static_cast<int>(s1)});
  }
  return out;
}

inline std::uint32_t blend(std::uint32_t d, std::uint32_t r, std::uint32_t g, std::uint32_t b,
                           std::uint32_t a) {
  const std::uint32_t ia = 255 - a;
  const std::uint32_t dr = (d >> 16) & 0xFF, dg = (d >> 8) & 0xFF, db = d & 0xFF;
  return (((r * a + dr * ia + 127) / 255) << 16) | (((g * a + dg * ia + 127) / 255) << 8) |
         ((b * a + db * ia + 127) / 255);
}

inline std::uint32_t put(std::uint32_t d, std::uint32_t p) {
  const std::uint32_t a = p >> 24;
  if (a == 255) return p & 0xFFFFFF;
  if (a == 0) return d;
  return blend(d, (p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF, a);
}

// The average of n pixels from sums of their colours weighted by alpha and
// of their alphas, blended over *d.
inline void put_average(std::uint64_t r, std::uint64_t g, std::uint64_t b, std::uint64_t sum,
                        std::uint64_t n, std::uint32_t* d) {
  const std::uint32_t alpha = static_cast<std::uint32_t>((sum + n / 2) / n);
  if (alpha == 0) return;
  const auto c8 = [&](std::uint64_t v) { return static_cast<std::uint32_t>((v + sum / 2) / sum); };
  const std::uint32_t pr = c8(r), pg = c8(g), pb = c8(b);
  *d = alpha == 255 ? (pr << 16) | (pg << 8) | pb : blend(*d, pr, pg, pb, alpha);
}

struct Target {
  std::uint32_t* base;
  std::ptrdiff_t pitch;  // pixels
  int x0, y0;            // device position of the first target pixel drawn
};

// Target rows in the order their source rows are read: a sequential source
// delivers its rows top first, so a picture mirrored upside down is drawn
// from its bottom target row up. f(r) returns false to stop.
template <typename F>
void each_target_row(const std::vector<Span>& ys, bool sequential, F f) {
  const bool upside_down = ys.front().begin > ys.back().begin;
  if (sequential && upside_down) {
    for (std::size_t r = ys.size(); r-- > 0;) {
      if (!f(r)) return;
    }
  } else {
    for (std::size_t r = 0; r < ys.size(); ++r) {
      if (!f(r)) return;
    }
  }
}

// A target row that a broken file cut short: of the `rows` source rows it
// covers, the first `delivered` came (opaque), the rest are transparent.
// The pixel is what averaging in alpha would give: the colour of the rows
// that came, blended by the share of them. `sums` holds red, green and blue
// sums per column, `step` values apart.
template <typename T>
void finish_cut_row(const T* sums, std::size_t step, const std::vector<Span>& xs,
                    std::uint64_t rows, std::uint64_t delivered, std::uint32_t* dst);

// Enlarging (or 1:1) on both axes: one source pixel per target pixel. Rows
// past a break are transparent and leave the target as it is.
void draw_nearest(PictureRows& image, const std::vector<Span>& xs, const std::vector<Span>& ys,
                  const Target& t) {
  each_target_row(ys, image.sequential, [&](std::size_t r) {
    const std::uint32_t* src = image.row(ys[r].begin);
    std::uint32_t* dst = t.base + (t.y0 + static_cast<std::ptrdiff_t>(r)) * t.pitch + t.x0;
    if (image.alpha) {
      for (std::size_t c = 0; c < xs.size(); ++c) dst[c] = put(dst[c], src[xs[c].begin]);
    } else {
      for (std::size_t c = 0; c < xs.size(); ++c) dst[c] = src[xs[c].begin] & 0xFFFFFF;
    }
    return true;
  });
}

// Rounded division by n through a multiplication: floor((2s + n) / 2n) is
// (2s + n) * ceil(2^40 / 2n) >> 40, exact while (2s + n) * 2n < 2^40, which
// holds for sums of n bytes up to n = kMaxFastArea.
constexpr std::uint64_t kMaxFastArea = 16384;
inline std::uint64_t inverse(std::uint64_t n) {
  return ((std::uint64_t{1} << 40) + 2 * n - 1) / (2 * n);
}
inline std::uint32_t divide(std::uint32_t sum, std::uint32_t n, std::uint64_t inv) {
  return static_cast<std::uint32_t>(((2 * std::uint64_t{sum} + n) * inv) >> 40);
}

// Opaque images whose target pixels each cover at most kMaxFastArea source
// pixels (every shrink of a picture to a hundredth of its size or more):
// 32-bit sums, and divisions by the few areas there are turned into
// multiplications once per row shape. With `packed` (at most 257 source
// pixels each), red and blue are summed in one word (sums of up to 257
// bytes never carry from one field into the next); where target rows are
// two source rows tall or more, a target row is summed down its source rows
// first, column by column (a loop without dependencies from one pixel to
// the next, which the compiler vectorises), then across each target
// column's span of those column sums.
void draw_average_opaque(PictureRows& image, const std::vector<Span>& xs,
                         const std::vector<Span>& ys, const Target& t, bool packed) {
  const std::size_t cols = xs.size();
  std::vector<std::uint32_t> acc(cols * 3);
  // Row spans take at most two lengths: the inverses per column for each.
  std::vector<std::uint64_t> inv[2] = {std::vector<std::uint64_t>(cols),
                                       std::vector<std::uint64_t>(cols)};
  int inv_rows[2] = {-1, -1};
  int x_lo = xs.front().begin, x_hi = xs.front().end;
  for (const Span& s : xs) x_lo = std::min(x_lo, s.begin), x_hi = std::max(x_hi, s.end);
  const std::size_t span = static_cast<std::size_t>(x_hi - x_lo);
  // Summing down first pays where target rows cover two source rows or
  // more on average; for fewer, one pass per source row does: when the
  // spans cut the source columns into pieces, one after the other (in
  // either order), each source pixel belongs to exactly one target column,
  // and a table of them lets a row be summed in one pass.
  const std::int64_t rows_in = std::llabs(std::int64_t{ys.back().end} - ys.front().begin);
  const bool down_first = packed && rows_in >= 2 * static_cast<std::int64_t>(ys.size());
  const bool forward = xs.front().begin <= xs.back().begin;
  bool pieces = packed && !down_first;
  for (std::size_t c = 1; c < cols && pieces; ++c) {
    pieces = forward ? xs[c].begin == xs[c - 1].end : xs[c].end == xs[c - 1].begin;
  }
  std::vector<std::uint32_t> column_of;
  if (pieces) {
    column_of.resize(span);
    for (std::size_t c = 0; c < cols; ++c) {
      for (int sx = xs[c].begin; sx < xs[c].end; ++sx) column_of[sx - x_lo] = 3 * c;
    }
  }
  // Per source column: red and blue side by side in one word, green in
  // another, as in every packed sum.
  // The column sums start one place on, so that their running totals
  // (below) have a 0 before them.
  std::vector<std::uint32_t> down_rb(down_first ? span + 1 : 0), down_g(down_first ? span + 1 : 0);
  each_target_row(ys, image.sequential, [&](std::size_t r) {
    int cut = -1;  // the first source row a broken file did not deliver
    if (!down_first) std::fill(acc.begin(), acc.end(), 0u);
    for (int sy = ys[r].begin; sy < ys[r].end; ++sy) {
      const std::uint32_t* src = image.row(sy);
      if (image.alpha) {
        if (sy == ys[r].begin && down_first) {
          std::fill(down_rb.begin(), down_rb.end(), 0u);
          std::fill(down_g.begin(), down_g.end(), 0u);
        }
        cut = sy;
        break;
      }
      if (down_first) {
        const std::uint32_t* from = src + x_lo;
        std::uint32_t* rb = down_rb.data() + 1;
        std::uint32_t* g = down_g.data() + 1;
        if (sy == ys[r].begin) {
          for (std::size_t i = 0; i < span; ++i) {
            rb[i] = from[i] & 0x00FF00FF;
            g[i] = from[i] & 0x0000FF00;
          }
        } else {
          for (std::size_t i = 0; i < span; ++i) {
            rb[i] += from[i] & 0x00FF00FF;
            g[i] += from[i] & 0x0000FF00;
          }
        }
        continue;
      }
      std::uint32_t* a = acc.data();
      if (pieces) {
        const std::uint32_t* to = column_of.data() - x_lo;
        for (int sx = x_lo; sx < x_hi; ++sx) {
          a[to[sx]] += src[sx] & 0x00FF00FF;
          a[to[sx] + 1] += src[sx] & 0x0000FF00;
        }
        continue;
      }
      if (packed) {
        for (std::size_t c = 0; c < cols; ++c, a += 3) {
          std::uint32_t rb = 0, g = 0;
          for (int sx = xs[c].begin; sx < xs[c].end; ++sx) {
            rb += src[sx] & 0x00FF00FF;
            g += src[sx] & 0x0000FF00;
          }
          a[0] += rb, a[1] += g;
        }
        continue;
      }
      for (std::size_t c = 0; c < cols; ++c, a += 3) {
        std::uint32_t sr = 0, sg = 0, sb = 0;
        for (int sx = xs[c].begin; sx < xs[c].end; ++sx) {
          const std::uint32_t p = src[sx];
          sr += (p >> 16) & 0xFF;
          sg += (p >> 8) & 0xFF;
          sb += p & 0xFF;
        }
        a[0] += sr, a[1] += sg, a[2] += sb;
      }
    }
    if (down_first) {
      // Running totals across the row: a column's span is the difference
      // of two. The totals wrap around 32 bits, but a span's sum fits its
      // fields, so the difference is exact.
      std::uint32_t* rb = down_rb.data();
      std::uint32_t* g = down_g.data();
      rb[0] = g[0] = 0;
      for (std::size_t i = 1; i <= span; ++i) rb[i] += rb[i - 1], g[i] += g[i - 1];
      std::uint32_t* a = acc.data();
      for (std::size_t c = 0; c < cols; ++c, a += 3) {
        const int b = xs[c].begin - x_lo, e = xs[c].end - x_lo;
        a[0] = rb[e] - rb[b], a[1] = g[e] - g[b];
      }
    }
    if (packed) {
      for (std::uint32_t* a = acc.data(); a != acc.data() + acc.size(); a += 3) {
        const std::uint32_t rb = a[0], g = a[1];
        a[0] = rb >> 16, a[1] = g >> 8, a[2] = rb & 0xFFFF;
      }
    }
    const int rows = ys[r].end - ys[r].begin;
    std::uint32_t* dst = t.base + (t.y0 + static_cast<std::ptrdiff_t>(r)) * t.pitch + t.x0;
    if (cut >= 0) {
      finish_cut_row(acc.data(), 3, xs, rows, cut - ys[r].begin, dst);
      return false;
    }
    int slot = inv_rows[0] == rows ? 0 : inv_rows[1] == rows ? 1 : -1;
    if (slot < 0) {
      slot = inv_rows[0] < 0 ? 0 : 1;
      inv_rows[slot] = rows;
      for (std::size_t c = 0; c < cols; ++c) {
        inv[slot][c] = inverse(static_cast<std::uint64_t>(rows) * (xs[c].end - xs[c].begin));
      }
    }
    const std::uint64_t* iv = inv[slot].data();
    const std::uint32_t* a = acc.data();
    for (std::size_t c = 0; c < cols; ++c, a += 3) {
      const std::uint32_t n = static_cast<std::uint32_t>(rows * (xs[c].end - xs[c].begin));
      dst[c] = divide(a[0], n, iv[c]) << 16 | divide(a[1], n, iv[c]) << 8 | divide(a[2], n, iv[c]);
    }
    return true;
  });
}

// The general case: sums over each target pixel's source area.
void draw_average(PictureRows& image, const std::vector<Span>& xs, const std::vector<Span>& ys,
                  const Target& t) {
  const std::size_t cols = xs.size();
  std::vector<std::uint64_t> acc(cols * 4);
  const bool opaque = !image.alpha;
  each_target_row(ys, image.sequential, [&](std::size_t r) {
    std::fill(acc.begin(), acc.end(), 0);
    int cut = -1;  // the first source row a broken file did not deliver
    for (int sy = ys[r].begin; sy < ys[r].end; ++sy) {
      const std::uint32_t* src = image.row(sy);
      std::uint64_t* a = acc.data();
      if (opaque && image.alpha) {
        cut = sy;
        break;
      }
      if (image.alpha) {
        for (std::size_t c = 0; c < cols; ++c, a += 4) {
          for (int sx = xs[c].begin; sx < xs[c].end; ++sx) {
            const std::uint32_t p = src[sx], al = p >> 24;
            a[0] += ((p >> 16) & 0xFF) * al;
            a[1] += ((p >> 8) & 0xFF) * al;
            a[2] += (p & 0xFF) * al;
            a[3] += al;
          }
        }
      } else {
        for (std::size_t c = 0; c < cols; ++c, a += 4) {
          std::uint32_t sr = 0, sg = 0, sb = 0;
          for (int sx = xs[c].begin; sx < xs[c].end; ++sx) {
            const std::uint32_t p = src[sx];
            sr += (p >> 16) & 0xFF;
            sg += (p >> 8) & 0xFF;
            sb += p & 0xFF;
          }
          a[0] += sr, a[1] += sg, a[2] += sb;
        }
      }
    }
    std::uint32_t* dst = t.base + (t.y0 + static_cast<std::ptrdiff_t>(r)) * t.pitch + t.x0;
    const std::uint64_t rows = static_cast<std::uint64_t>(ys[r].end - ys[r].begin);
    if (cut >= 0) {
      finish_cut_row(acc.data(), 4, xs, rows, cut - ys[r].begin, dst);
      return false;
    }
    const std::uint64_t* a = acc.data();
    for (std::size_t c = 0; c < cols; ++c, a += 4) {
      const std::uint64_t n = rows * static_cast<std::uint64_t>(xs[c].end - xs[c].begin);
      if (!image.alpha) {
        dst[c] = static_cast<std::uint32_t>(((a[0] + n / 2) / n) << 16 | ((a[1] + n / 2) / n) << 8 |
                                            ((a[2] + n / 2) / n));
        continue;
      }
      put_average(a[0], a[1], a[2], a[3], n, &dst[c]);
    }
    return true;
  });
}

template <typename T>
void finish_cut_row(const T* sums, std::size_t step, const std::vector<Span>& xs,
                    std::uint64_t rows, std::uint64_t delivered, std::uint32_t* dst) {
  for (std::size_t c = 0; c < xs.size(); ++c, sums += step) {
    const std::uint64_t w = static_cast<std::uint64_t>(xs[c].end - xs[c].begin);
    put_average(255 * std::uint64_t{sums[0]}, 255 * std::uint64_t{sums[1]},
                255 * std::uint64_t{sums[2]}, 255 * delivered * w, rows * w, &dst[c]);
  }
}

}  // namespace

void DrawImage(HDC dc, const Image& image, SourceRect source, std::int64_t x, std::int64_t y,
               std::int64_t width, std::int64_t height) {
  // The picture's own rows, lent for the call.
  struct Lent : PictureRows {
    explicit Lent(const Image& image) : image(image) {
      this->width = image.width, this->height = image.height, alpha = image.alpha;
    }
    const std::uint32_t* row(int y) override { return image.row(y); }
    const Image& image;
  } rows(image);
  DrawRows(dc, rows, source, x, y, width, height);
}

void DrawRows(HDC dc, PictureRows& image, SourceRect source, std::int64_t x, std::int64_t y,
              std::int64_t width, std::int64_t height) {
  if (dc == nullptr || image.width <= 0 || image.height <= 0 || width == 0 || height == 0) return;
  Bitmap* bitmap = dc->bitmap;
  if (bitmap == nullptr || bitmap->bits_pixel != 32 || bitmap->pixels == nullptr) return;
  if (source.x0 == source.x1 || source.y0 == source.y1) return;
  // A negative extent mirrors: the same rectangle, the source reversed.
  if (width < 0) x += width, width = -width, std::swap(source.x0, source.x1);
  if (height < 0) y += height, height = -height, std::swap(source.y0, source.y1);

  // The target in device pixels, cut to the clip and the bitmap.
  std::int64_t cx0 = 0, cy0 = 0, cx1 = bitmap->width, cy1 = bitmap->height;
  if (dc->has_clip) {
    cx0 = std::max<std::int64_t>(cx0, dc->clip.left);
    cy0 = std::max<std::int64_t>(cy0, dc->clip.top);
    cx1 = std::min<std::int64_t>(cx1, dc->clip.right);
    cy1 = std::min<std::int64_t>(cy1, dc->clip.bottom);
  }
  const std::int64_t left = x + dc->origin.x, top = y + dc->origin.y;
  cx0 = std::max(cx0, left), cy0 = std::max(cy0, top);
  cx1 = std::min(cx1, left + width), cy1 = std::min(cy1, top + height);
  if (cx0 >= cx1 || cy0 >= cy1) return;

  const std::int64_t sx0 = source.x0, sx1 = source.x1, sy0 = source.y0, sy1 = source.y1;
  const std::vector<Span> xs = spans(width, cx0 - left, cx1 - left, sx0, sx1, image.width);
  const std::vector<Span> ys = spans(height, cy0 - top, cy1 - top, sy0, sy1, image.height);
  const Target t{bitmap->pixels, bitmap->stride / 4, static_cast<int>(cx0), static_cast<int>(cy0)};
  const bool enlarging = width >= std::llabs(sx1 - sx0) && height >= std::llabs(sy1 - sy0);
  if (enlarging) {
    draw_nearest(image, xs, ys, t);
  } else {
    std::uint64_t widest = 0, tallest = 0;
    for (const Span& s : xs) widest = std::max<std::uint64_t>(widest, s.end - s.begin);
    for (const Span& s : ys) tallest = std::max<std::uint64_t>(tallest, s.end - s.begin);
    if (!image.alpha && widest * tallest <= kMaxFastArea) {
      draw_average_opaque(image, xs, ys, t, widest * tallest <= 257);
    } else {
      draw_average(image, xs, ys, t);
    }
  }
}

}  // namespace platform::picture
