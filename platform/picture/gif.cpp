// GIF pictures through giflib: the first frame on the logical screen,
// interlaced or not, with its transparent colour; the screen outside the
// frame is transparent.
// Depends on decoders.h and giflib.
#include <gif_lib.h>

#include <algorithm>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "platform/picture/decoders.h"

namespace platform::picture {
namespace {

int read_bytes(GifFileType* gif, GifByteType* out, int n) {
  auto* bytes = static_cast<ByteReader*>(gif->UserData);
  const std::size_t len = std::min<std::size_t>(n < 0 ? 0 : n, bytes->remaining());
  if (len > 0) std::memcpy(out, bytes->take(len), len);
  return static_cast<int>(len);
}

struct GifFile {
  GifFileType* gif = nullptr;
  ~GifFile() {
    int error = 0;
    if (gif != nullptr) DGifCloseFile(gif, &error);
  }
};

// The colours of a frame as opaque surface pixels; indices beyond the map
// are black, as the map's unused entries would be.
void palette(const ColorMapObject* map, int transparent, std::uint32_t (&out)[256]) {
  for (int i = 0; i < 256; ++i) out[i] = 0xFF000000u;
  if (map != nullptr && map->Colors != nullptr) {
    const int n = std::min(map->ColorCount, 256);
    for (int i = 0; i < n; ++i) {
      const GifColorType& c = map->Colors[i];
      out[i] = 0xFF000000u | (std::uint32_t{c.Red} << 16) | (std::uint32_t{c.Green} << 8) | c.Blue;
    }
  }
  if (transparent >= 0 && transparent < 256) out[transparent] = 0;
}

// A row of colour indices as pixels, by a table of 256 colours. With
// AVX-512's byte permutes, 64 pixels at a time: each byte of the colours
// (blue, green, red, alpha) is looked up in its own 256-byte plane, four
// 64-byte registers, and the four results are interleaved into pixels. The
// interleaving works within 128-bit lanes, so the indices are first put in
// the order that makes the pixels come out in theirs. Elsewhere, one pixel
// at a time.
class ColorLookup {
 public:
  void set(const std::uint32_t (&colors)[256]) {
    std::copy(std::begin(colors), std::end(colors), colors_);
    for (int i = 0; i < 256; ++i) {
      for (int c = 0; c < 4; ++c) planes_[c][i] = static_cast<std::uint8_t>(colors[i] >> (8 * c));
    }
  }

  void row(const GifPixelType* in, std::int64_t n, std::uint32_t* out) const {
    std::int64_t x = 0;
#if defined(__x86_64__)
    static const bool vbmi =
        __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("avx512bw");
    if (vbmi) x = row_vbmi(in, n, out);
#endif
    for (; x < n; ++x) out[x] = colors_[in[x]];
  }

 private:
#if defined(__x86_64__)
  // The pixels done: a multiple of 64.
  __attribute__((target("avx512f,avx512bw,avx512vbmi"))) std::int64_t row_vbmi(
      const GifPixelType* in, std::int64_t n, std::uint32_t* out) const {
    // Byte 16 * lane + 4 * word + k of the indices becomes pixel
    // 16 * word + 4 * lane + k once unpacked (see below).
    alignas(64) std::uint8_t order_bytes[64];
    for (int lane = 0; lane < 4; ++lane) {
      for (int word = 0; word < 4; ++word) {
        for (int k = 0; k < 4; ++k) {
          order_bytes[16 * lane + 4 * word + k] =
              static_cast<std::uint8_t>(16 * word + 4 * lane + k);
        }
      }
    }
    const __m512i order = _mm512_load_si512(order_bytes);
    __m512i plane[4][4];
    for (int c = 0; c < 4; ++c) {
      for (int q = 0; q < 4; ++q) plane[c][q] = _mm512_load_si512(planes_[c] + 64 * q);
    }
    std::int64_t x = 0;
    for (; x + 64 <= n; x += 64) {
      // (The zero-masked form with every byte kept: GCC 12 takes the plain
      // form's undefined filler for a value used uninitialised.)
      const __m512i i =
          _mm512_maskz_permutexvar_epi8(~__mmask64{0}, order, _mm512_loadu_si512(in + x));
      const __mmask64 upper = _mm512_movepi8_mask(i);  // index 128 or more
      __m512i bytes[4];
      for (int c = 0; c < 4; ++c) {
        const __m512i lower_half = _mm512_permutex2var_epi8(plane[c][0], i, plane[c][1]);
        const __m512i upper_half = _mm512_permutex2var_epi8(plane[c][2], i, plane[c][3]);
        bytes[c] = _mm512_mask_blend_epi8(upper, lower_half, upper_half);
      }
      // Blue and green, red and alpha side by side, then the two pairs:
      // each lane's 16 pixels come out as four words of four.
      const __m512i bg0 = _mm512_unpacklo_epi8(bytes[0], bytes[1]);
      const __m512i bg1 = _mm512_unpackhi_epi8(bytes[0], bytes[1]);
      const __m512i ra0 = _mm512_unpacklo_epi8(bytes[2], bytes[3]);
      const __m512i ra1 = _mm512_unpackhi_epi8(bytes[2], bytes[3]);
      _mm512_storeu_si512(out + x, _mm512_unpacklo_epi16(bg0, ra0));
      _mm512_storeu_si512(out + x + 16, _mm512_unpackhi_epi16(bg0, ra0));
      _mm512_storeu_si512(out + x + 32, _mm512_unpacklo_epi16(bg1, ra1));
      _mm512_storeu_si512(out + x + 48, _mm512_unpackhi_epi16(bg1, ra1));
    }
    return x;
  }
#endif

  std::uint32_t colors_[256];
  alignas(64) std::uint8_t planes_[4][256];
};

}  // namespace

bool LooksLikeGif(const std::uint8_t* data, std::size_t size) {
  return size >= 6 && (std::memcmp(data, "GIF87a", 6) == 0 || std::memcmp(data, "GIF89a", 6) == 0);
}

namespace {

// The first frame's rows on the logical screen: the rows above and below
// the frame, and the columns beside it, are transparent.
class GifRows : public SequentialRows {
 public:
  GifRows(const std::uint8_t* data, std::size_t size) : bytes_(data, size) {}

  // Reads up to the first frame's descriptor; false when there is none or
  // the picture is not allowed.
  bool open() {
    int error = 0;
    file_.gif = DGifOpen(&bytes_, read_bytes, &error);
    if (file_.gif == nullptr) return false;
    GifFileType* gif = file_.gif;
    int transparent = -1;
    for (;;) {
      GifRecordType type;
      if (DGifGetRecordType(gif, &type) == GIF_ERROR) return false;
      if (type == TERMINATE_RECORD_TYPE) return false;  // no frame at all
      if (type == EXTENSION_RECORD_TYPE) {
        int code = 0;
        GifByteType* ext = nullptr;
        if (DGifGetExtension(gif, &code, &ext) == GIF_ERROR) return false;
        // Graphic control: flags, delay (2 bytes), transparent index.
        if (code == GRAPHICS_EXT_FUNC_CODE && ext != nullptr && ext[0] >= 4) {
          transparent = (ext[1] & 1) ? ext[4] : -1;
        }
        while (ext != nullptr) {
          if (DGifGetExtensionNext(gif, &ext) == GIF_ERROR) return false;
        }
        continue;
      }
      if (type != IMAGE_DESC_RECORD_TYPE) return false;
      if (DGifGetImageDesc(gif) == GIF_ERROR) return false;
      break;
    }
    const GifImageDesc& frame = gif->Image;
    left_ = frame.Left, top_ = frame.Top, fw_ = frame.Width, fh_ = frame.Height;
    if (!SizeAllowed(fw_, fh_)) return false;
    // A frame reaching past the logical screen enlarges it.
    const std::int64_t w = std::max<std::int64_t>(gif->SWidth, left_ + fw_);
    const std::int64_t h = std::max<std::int64_t>(gif->SHeight, top_ + fh_);
    covers_ = w == fw_ && h == fh_;
    if (!start(w, h, transparent >= 0 || !covers_)) return false;
    std::uint32_t colors[256];
    palette(frame.ColorMap != nullptr ? frame.ColorMap : gif->SColorMap, transparent, colors);
    lookup_.set(colors);
    indices_.resize(static_cast<std::size_t>(fw_));
    return true;
  }

  bool interlaced() const { return file_.gif->Image.Interlace; }

  // The whole screen at once, for an interlaced frame, whose rows come in
  // four passes. A frame broken part way keeps the rows decoded so far.
  std::optional<Image> decode_interlaced() {
    std::optional<Image> image = MakeImage(width, height, Fill::kClear);
    if (!image) return std::nullopt;
    image->alpha = true;
    static constexpr int kStart[4] = {0, 4, 2, 1};
    static constexpr int kStep[4] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass) {
      for (std::int64_t y = kStart[pass]; y < fh_; y += kStep[pass]) {
        if (!frame_row(image->row(static_cast<int>(top_ + y)))) return image;
      }
    }
    image->alpha = alpha;
    return image;
  }

 protected:
  bool next(std::uint32_t* out) override {
    const std::int64_t y = row_++;
    if (y < top_ || y >= top_ + fh_) {
      std::fill_n(out, width, 0u);
      return true;
    }
    if (!covers_) {
      std::fill_n(out, left_, 0u);
      std::fill(out + left_ + fw_, out + width, 0u);
    }
    return frame_row(out);
  }

 private:
  // The frame's next line into its place in the screen row `out`.
  bool frame_row(std::uint32_t* out) {
    if (DGifGetLine(file_.gif, indices_.data(), static_cast<int>(fw_)) == GIF_ERROR) return false;
    lookup_.row(indices_.data(), fw_, out + left_);
    return true;
  }

  ByteReader bytes_;
  GifFile file_;
  std::int64_t left_ = 0, top_ = 0, fw_ = 0, fh_ = 0, row_ = 0;
  bool covers_ = false;
  ColorLookup lookup_;
  std::vector<GifPixelType> indices_;
};

}  // namespace

std::unique_ptr<PictureRows> ReadGifRows(const std::uint8_t* data, std::size_t size) {
  if (!LooksLikeGif(data, size)) return nullptr;
  auto rows = std::make_unique<GifRows>(data, size);
  if (!rows->open()) return nullptr;
  if (!rows->interlaced()) return rows;
  std::optional<Image> image = rows->decode_interlaced();
  if (!image) return nullptr;
  return std::make_unique<ImageRows>(std::move(*image));
}

std::optional<Image> DecodeGif(const std::uint8_t* data, std::size_t size) {
  return Collect(ReadGifRows(data, size).get());
}

}  // namespace platform::picture
