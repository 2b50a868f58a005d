// Enhanced metafiles and metafiles as pictures: recognised by their bytes,
// kept whole once the header reads, measured in hundredths of a millimetre
// and played onto a page through the player. Depends on metafile.h and the
// record formats (metafile_formats.h).
#include "platform/picture/metafile.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "platform/picture/metafile_formats.h"

namespace platform::picture {

struct Metafile {
  bool enhanced = false;
  std::vector<std::uint8_t> bytes;
  detail::EmfHeader emf;
  detail::WmfHeader wmf;
};

namespace {

using detail::ByteView;

// Logical units of a metafile without a placeable header are taken as
// pixels of a screen of this resolution.
constexpr double kScreenDpi = 96;

LONG Hmm(double v) {
  if (!std::isfinite(v)) return 0;
  return static_cast<LONG>(std::clamp(std::round(std::fabs(v)), 0.0, 2147483647.0));
}

}  // namespace

bool LooksLikeMetafile(const std::uint8_t* data, std::size_t size) {
  if (data == nullptr) return false;
  const ByteView file(data, size);
  detail::EmfHeader emf;
  detail::WmfHeader wmf;
  return detail::ReadEmfHeader(file, &emf) || detail::ReadWmfHeader(file, &wmf);
}

std::shared_ptr<const Metafile> ParseMetafile(const std::uint8_t* data, std::size_t size) {
  if (data == nullptr) return nullptr;
  const ByteView file(data, size);
  try {
    auto mf = std::make_shared<Metafile>();
    if (detail::ReadEmfHeader(file, &mf->emf)) {
      mf->enhanced = true;
    } else if (!detail::ReadWmfHeader(file, &mf->wmf)) {
      return nullptr;
    }
    mf->bytes.assign(data, data + size);
    return mf;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

SIZE MetafileSize(const Metafile& mf) {
  if (mf.enhanced) {
    const detail::DBox& f = mf.emf.frame;
    if (f.right > f.left && f.bottom > f.top)
      return SIZE{Hmm(f.right - f.left), Hmm(f.bottom - f.top)};
    // No frame: the bounds, in the reference device's pixels.
    const detail::DBox& b = mf.emf.bounds;
    const double mm_x = mf.emf.device_w > 0 ? mf.emf.mm_w / mf.emf.device_w : 25.4 / kScreenDpi;
    const double mm_y = mf.emf.device_h > 0 ? mf.emf.mm_h / mf.emf.device_h : 25.4 / kScreenDpi;
    return SIZE{Hmm((b.right - b.left + 1) * mm_x * 100), Hmm((b.bottom - b.top + 1) * mm_y * 100)};
  }
  const detail::WmfHeader& w = mf.wmf;
  if (w.placeable) {
    return SIZE{Hmm((w.bbox.right - w.bbox.left) * 2540.0 / w.inch),
                Hmm((w.bbox.bottom - w.bbox.top) * 2540.0 / w.inch)};
  }
  if (w.has_window) {
    return SIZE{Hmm((w.window.right - w.window.left) * 2540.0 / kScreenDpi),
                Hmm((w.window.bottom - w.window.top) * 2540.0 / kScreenDpi)};
  }
  return SIZE{0, 0};
}

int PlayMetafile(const Metafile& mf, HDC hdc, const RECT& target) {
  if (hdc == nullptr || target.left == target.right || target.top == target.bottom) return 0;
  const ByteView file(mf.bytes.data(), mf.bytes.size());
  detail::Player player(hdc, target);
  if (mf.enhanced) {
    detail::PlayEmf(file, mf.emf, player);
  } else {
    const detail::WmfHeader& w = mf.wmf;
    if (w.placeable) {
      player.UseWindowOnTarget(w.bbox);
    } else if (w.has_window) {
      player.UseWindowOnTarget(w.window);
    } else {
      // Nothing says how large the picture is: one logical unit per pixel.
      player.UseWindowOnTarget(detail::DBox{0, 0, double(target.right - target.left),
                                            double(target.bottom - target.top)});
    }
    detail::PlayWmf(file, w, player);
  }
  return player.skipped;
}

}  // namespace platform::picture
