// The metafile player's state and drawing: mapping, saved states, objects,
// shapes turned into device polygons or the drawing layer's own shapes,
// paths, clipping, text and bitmaps. Depends on metafile_player.h and
// platform/gdi.
//
// Sections: 1 set-up and teardown  2 mapping  3 states and objects
//           4 context set-up  5 geometry  6 drawing  7 paths and clipping
//           8 text  9 bitmaps
#include "platform/picture/metafile_player.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "platform/gdi/font/code_page.h"

namespace platform::picture::detail {
namespace {

constexpr double kPi = 3.141592653589793;
// Device coordinates are held well inside int so that the drawing layer's
// sums cannot overflow, whatever a file's mapping makes of them.
constexpr double kCoordLimit = 1 << 24;
// Shapes larger than this (device pixels) are flattened here rather than
// handed to the drawing layer, whose curve walks visit every pixel of them.
constexpr double kNativeShapeLimit = 1 << 14;
constexpr int kMaxPenWidth = 1 << 14;
constexpr std::size_t kMaxSavedStates = 4096;
constexpr std::uint32_t kMaxClassicObjects = 0xFFFF;

long long ToPixel(double v) {
  if (!std::isfinite(v)) return 0;
  return std::llround(std::clamp(v, -kCoordLimit, kCoordLimit));
}
POINT ToPoint(DPoint p) {
  return POINT{static_cast<LONG>(ToPixel(p.x)), static_cast<LONG>(ToPixel(p.y))};
}
IBox Intersect(const IBox& a, const IBox& b) {
  return IBox{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
              std::min(a.bottom, b.bottom)};
}
IBox BoundsOf(const std::vector<DPoint>& pts) {
  double l = kCoordLimit, t = kCoordLimit, r = -kCoordLimit, b = -kCoordLimit;
  for (const DPoint& p : pts) {
    l = std::min(l, p.x);
    r = std::max(r, p.x);
    t = std::min(t, p.y);
    b = std::max(b, p.y);
  }
  return IBox{ToPixel(l), ToPixel(t), ToPixel(r), ToPixel(b)};
}
bool Finite(const Matrix& m) {
  return std::isfinite(m.a) && std::isfinite(m.b) && std::isfinite(m.c) && std::isfinite(m.d) &&
         std::isfinite(m.e) && std::isfinite(m.f);
}

// Chooses a pixel box's corners from two device points.
IBox BoxOf(DPoint p, DPoint q) {
  return IBox{ToPixel(std::min(p.x, q.x)), ToPixel(std::min(p.y, q.y)), ToPixel(std::max(p.x, q.x)),
              ToPixel(std::max(p.y, q.y))};
}

// Dash lists of the classic pen styles, in pen widths.
std::vector<DWORD> StyleDashes(DWORD kind) {
  switch (kind) {
    case 1:  // dash
      return {18, 6};
    case 2:  // dot
      return {3, 3};
    case 3:  // dash dot
      return {9, 6, 3, 6};
    case 4:  // dash dot dot
      return {9, 3, 3, 3, 3, 3};
    case 8:  // alternate
      return {1, 1};
    default:
      return {};
  }
}

}  // namespace

void Player::GdiDeleter::operator()(GdiObject* o) const {
  if (o != nullptr) DeleteObject(o);
}

// ===== 1. Set-up and teardown ===============================================

Player::Player(HDC hdc, const RECT& target) : dc_(hdc) {
  target_ = IBox{std::min(target.left, target.right), std::min(target.top, target.bottom),
                 std::max(target.left, target.right), std::max(target.top, target.bottom)};
  old_pen_ = dc_->pen;
  old_brush_ = dc_->brush;
  old_font_ = dc_->font;
  old_text_ = dc_->text_color;
  old_bk_ = dc_->bk_color;
  old_bk_mode_ = dc_->bk_mode;
  old_rop2_ = dc_->rop2;
  old_poly_fill_ = dc_->poly_fill_mode;
  old_align_ = dc_->text_align;
  old_origin_ = dc_->origin;
  old_pos_ = dc_->pos;
  old_has_clip_ = dc_->has_clip;
  old_clip_ = dc_->clip;
  // Device coordinates from here on: the context's origin is set aside.
  SetViewportOrgEx(dc_, 0, 0, nullptr);
  page_clip_ = target_;
  if (dc_->bitmap != nullptr) {
    page_clip_ = Intersect(page_clip_, IBox{0, 0, dc_->bitmap->width, dc_->bitmap->height});
  }
  if (old_has_clip_) {
    page_clip_ = Intersect(page_clip_,
                           IBox{old_clip_.left, old_clip_.top, old_clip_.right, old_clip_.bottom});
  }
  Remap();
}

Player::~Player() {
  SelectObject(dc_, old_pen_);
  SelectObject(dc_, old_brush_);
  // A context without a font of its own holds the stock one.
  SelectObject(dc_, old_font_ != nullptr ? old_font_ : GetStockObject(SYSTEM_FONT));
  platform::SetTextColor(dc_, old_text_);
  platform::SetBkColor(dc_, old_bk_);
  platform::SetBkMode(dc_, old_bk_mode_);
  SetROP2(dc_, old_rop2_);
  platform::SetPolyFillMode(dc_, old_poly_fill_);
  platform::SetTextAlign(dc_, old_align_);
  if (old_has_clip_) {
    HRGN r = CreateRectRgn(old_clip_.left, old_clip_.top, old_clip_.right, old_clip_.bottom);
    SelectClipRgn(dc_, r);
    DeleteObject(r);
  } else {
    SelectClipRgn(dc_, nullptr);
  }
  SetViewportOrgEx(dc_, old_origin_.x, old_origin_.y, nullptr);
  dc_->pos = old_pos_;
}

// ===== 2. Mapping ===========================================================

void Player::UseReferenceFrame(DBox frame, double px_per_mm_x, double px_per_mm_y) {
  classic_ = false;
  frame_ = frame;
  if (std::isfinite(px_per_mm_x) && px_per_mm_x > 0) ppmm_x_ = px_per_mm_x;
  if (std::isfinite(px_per_mm_y) && px_per_mm_y > 0) ppmm_y_ = px_per_mm_y;
  Remap();
}

void Player::UseWindowOnTarget(DBox window) {
  classic_ = true;
  st_.map_mode = kMmAnisotropic;
  st_.wox = window.left;
  st_.woy = window.top;
  st_.wex = window.right - window.left;
  st_.wey = window.bottom - window.top;
  Remap();
}

void Player::Remap() {
  auto nonzero = [](double v) { return std::fabs(v) < 1e-12 || !std::isfinite(v) ? 1.0 : v; };
  const double tw = static_cast<double>(target_.right - target_.left);
  const double th = static_cast<double>(target_.bottom - target_.top);
  if (classic_) {
    const double sx = tw / nonzero(st_.wex), sy = th / nonzero(st_.wey);
    page_ = Matrix{sx, 0, 0, sy, target_.left - st_.wox * sx, target_.top - st_.woy * sy};
  } else {
    double sx = 1, sy = 1;
    auto metric = [&](double mm) {
      sx = ppmm_x_ * mm;
      sy = -ppmm_y_ * mm;
    };
    switch (st_.map_mode) {
      case kMmLoMetric:
        metric(0.1);
        break;
      case kMmHiMetric:
        metric(0.01);
        break;
      case kMmLoEnglish:
        metric(0.254);
        break;
      case kMmHiEnglish:
        metric(0.0254);
        break;
      case kMmTwips:
        metric(25.4 / 1440);
        break;
      case kMmIsotropic:
      case kMmAnisotropic:
        sx = st_.vex / nonzero(st_.wex);
        sy = st_.vey / nonzero(st_.wey);
        if (st_.map_mode == kMmIsotropic) {
          const double m = std::min(std::fabs(sx), std::fabs(sy));
          sx = std::copysign(m, sx);
          sy = std::copysign(m, sy);
        }
        break;
      default:
        break;
    }
    const Matrix logical_to_ref{sx, 0, 0, sy, st_.vox - st_.wox * sx, st_.voy - st_.woy * sy};
    const double bx = tw / nonzero(frame_.right - frame_.left);
    const double by = th / nonzero(frame_.bottom - frame_.top);
    const Matrix ref_to_device{
        bx, 0, 0, by, target_.left - frame_.left * bx, target_.top - frame_.top * by};
    page_ = logical_to_ref.Then(ref_to_device);
    ref_ = ref_to_device;
  }
  if (classic_) ref_ = page_;
  m_ = st_.world.Then(page_);
  if (!Finite(m_)) m_ = Matrix{0, 0, 0, 0, 0, 0};  // draws nothing visible
  pen_dirty_ = font_dirty_ = true;
}

void Player::SetMapMode(int mode) {
  if (classic_ || mode < kMmText || mode > kMmAnisotropic) return;
  st_.map_mode = mode;
  Remap();
}
void Player::SetWindowOrg(double x, double y) {
  st_.wox = x;
  st_.woy = y;
  Remap();
}
void Player::SetWindowExt(double x, double y) {
  if (x == 0 || y == 0) return;  // refused, as the platform does
  st_.wex = x;
  st_.wey = y;
  Remap();
}
void Player::SetViewportOrg(double x, double y) {
  if (classic_) return;
  st_.vox = x;
  st_.voy = y;
  Remap();
}
void Player::SetViewportExt(double x, double y) {
  if (classic_ || x == 0 || y == 0) return;
  st_.vex = x;
  st_.vey = y;
  Remap();
}
void Player::OffsetWindowOrg(double x, double y) {
  SetWindowOrg(st_.wox + x, st_.woy + y);
}
void Player::OffsetViewportOrg(double x, double y) {
  SetViewportOrg(st_.vox + x, st_.voy + y);
}
void Player::ScaleWindowExt(double xn, double xd, double yn, double yd) {
  if (xd == 0 || yd == 0) return;
  SetWindowExt(st_.wex * xn / xd, st_.wey * yn / yd);
}
void Player::ScaleViewportExt(double xn, double xd, double yn, double yd) {
  if (xd == 0 || yd == 0) return;
  SetViewportExt(st_.vex * xn / xd, st_.vey * yn / yd);
}

void Player::SetWorldTransform(const Matrix& m) {
  if (!Finite(m) || m.Det() == 0) return;
  st_.world = m;
  Remap();
}

void Player::ModifyWorldTransform(const Matrix& m, int mode) {
  switch (mode) {
    case 1:  // identity
      st_.world = Matrix{};
      break;
    case 2:  // left multiply: m first, then the present transform
      SetWorldTransform(m.Then(st_.world));
      return;
    case 3:  // right multiply
      SetWorldTransform(st_.world.Then(m));
      return;
    case 4:
      SetWorldTransform(m);
      return;
    default:
      return;
  }
  Remap();
}

double Player::Scale() const {
  return std::sqrt(std::fabs(m_.Det()));
}

// ===== 3. States and objects ================================================

void Player::SaveState() {
  if (saved_.size() >= kMaxSavedStates) {
    ++phantom_saves_;
    return;
  }
  saved_.push_back(st_);
}

void Player::RestoreState(long long relative) {
  const long long depth = static_cast<long long>(saved_.size()) + phantom_saves_;
  // Negative: that many levels back; positive: the instance of that number.
  const long long pops = relative < 0 ? -relative : depth - relative + 1;
  if (pops <= 0 || pops > depth) return;
  for (long long i = 0; i < pops; ++i) {
    if (phantom_saves_ > 0) {
      --phantom_saves_;
      continue;
    }
    st_ = std::move(saved_.back());
    saved_.pop_back();
  }
  pen_dirty_ = brush_dirty_ = font_dirty_ = clip_dirty_ = true;
  Remap();
}

Object* Player::Slot(std::uint32_t index) {
  return &objects_[index];
}

int Player::FreeSlot() {
  if (!freed_.empty()) {
    std::pop_heap(freed_.begin(), freed_.end(), std::greater<>());
    const std::uint32_t i = freed_.back();
    freed_.pop_back();
    return static_cast<int>(i);
  }
  if (next_slot_ >= kMaxClassicObjects) return -1;
  return static_cast<int>(next_slot_++);
}

void Player::Delete(std::uint32_t index) {
  auto it = objects_.find(index);
  if (it == objects_.end()) return;
  objects_.erase(it);
  if (classic_ && index < next_slot_) {
    freed_.push_back(index);
    std::push_heap(freed_.begin(), freed_.end(), std::greater<>());
  }
}

bool Player::Has(std::uint32_t index) const {
  return objects_.count(index) != 0;
}

void Player::Select(const Object& o) {
  switch (o.kind) {
    case Object::Kind::Pen:
      st_.pen = o.pen;
      pen_dirty_ = true;
      break;
    case Object::Kind::Brush:
      st_.brush = o.brush;
      brush_dirty_ = true;
      break;
    case Object::Kind::Font:
      st_.font = o.font;
      font_dirty_ = true;
      break;
    case Object::Kind::Region:
      if (o.region_empty) {
        ResetClip();
      } else {
        SetClipRegion(o.region, true);
      }
      break;
    default:
      break;
  }
}

void Player::SelectStock(std::uint32_t which) {
  Object o;
  auto brush = [&](UINT style, COLORREF c) {
    o.kind = Object::Kind::Brush;
    o.brush.style = style;
    o.brush.color = c;
  };
  auto pen = [&](DWORD style, COLORREF c) {
    o.kind = Object::Kind::Pen;
    o.pen.style = style;
    o.pen.color = c;
  };
  switch (which) {
    case 0:
      brush(BS_SOLID, RGB(255, 255, 255));
      break;
    case 1:
      brush(BS_SOLID, RGB(192, 192, 192));
      break;
    case 2:
      brush(BS_SOLID, RGB(128, 128, 128));
      break;
    case 3:
      brush(BS_SOLID, RGB(64, 64, 64));
      break;
    case 4:
      brush(BS_SOLID, RGB(0, 0, 0));
      break;
    case 5:
      brush(BS_NULL, 0);
      break;
    case 6:
      pen(PS_SOLID, RGB(255, 255, 255));
      break;
    case 7:
      pen(PS_SOLID, RGB(0, 0, 0));
      break;
    case 8:
      pen(PS_NULL, 0);
      break;
    case 10:
    case 11:
    case 12:
    case 13:
    case 14:
    case 16:
    case 17:
      o.kind = Object::Kind::Font;
      break;
    default:
      return;
  }
  Select(o);
}

// ===== 4. Context set-up ====================================================

bool Player::PenVisible() const {
  return (st_.pen.style & PS_STYLE_MASK) != PS_NULL;
}
bool Player::BrushVisible() const {
  return st_.brush.style != BS_NULL;
}

void Player::ApplyPen(bool visible) {
  HGDIOBJ want = GetStockObject(NULL_PEN);
  if (visible) {
    const double scale = Scale();
    if (pen_dirty_ || !pen_obj_ || scale != made_scale_) {
      const PenDesc& p = st_.pen;
      const DWORD kind = p.style & PS_STYLE_MASK;
      double w = p.cosmetic || p.width <= 0 ? 1.0 : p.width * scale;
      const int width = static_cast<int>(std::clamp(std::round(w), 1.0, double{kMaxPenWidth}));
      std::vector<DWORD> dashes;
      if (kind == PS_USERSTYLE) {
        for (DWORD d : p.dashes) {
          const double unit = p.cosmetic ? 1.0 : scale;
          dashes.push_back(static_cast<DWORD>(std::clamp(d * unit, 1.0, 1e6)));
        }
        if (dashes.size() > 16) dashes.resize(16);
      } else {
        dashes = StyleDashes(kind);
        for (DWORD& d : dashes) d *= static_cast<DWORD>(std::min(width, 1 << 10));
      }
      const DWORD caps = p.style & 0xF00, joins = p.style & 0xF000;
      const DWORD style = PS_GEOMETRIC | (dashes.empty() ? PS_SOLID : PS_USERSTYLE) | caps | joins;
      HPEN made =
          ExtCreatePen(style, static_cast<DWORD>(width), p.color, static_cast<DWORD>(dashes.size()),
                       dashes.empty() ? nullptr : dashes.data());
      if (made == nullptr) made = CreatePen(0, width, p.color);
      if (made != nullptr) {
        SelectObject(dc_, made);
        pen_obj_.reset(made);
      }
      made_scale_ = scale;
      pen_dirty_ = false;
    }
    if (pen_obj_) want = pen_obj_.get();
  }
  if (dc_->pen != want) SelectObject(dc_, want);
  SetROP2(dc_, st_.rop2);
}

void Player::ApplyBrush(bool visible) {
  HGDIOBJ want = GetStockObject(NULL_BRUSH);
  if (visible && st_.brush.style != BS_NULL) {
    if (brush_dirty_ || !brush_obj_) {
      HBRUSH made = MakeBrush(st_.brush);
      if (made != nullptr) {
        SelectObject(dc_, made);
        brush_obj_.reset(made);
      }
      brush_dirty_ = false;
    }
    if (brush_obj_) want = brush_obj_.get();
  }
  if (dc_->brush != want) SelectObject(dc_, want);
  ApplyBrushColors();
}

HBRUSH Player::MakeBrush(const BrushDesc& b) {
  switch (b.style) {
    case BS_HATCHED:
      return CreateHatchBrush(std::clamp(b.hatch, HS_HORIZONTAL, HS_DIAGCROSS), b.color);
    case BS_PATTERN: {
      std::uint8_t rows[16] = {};
      for (int y = 0; y < 8; ++y) rows[2 * y] = b.pattern[y];
      HBITMAP mono = CreateBitmap(8, 8, 1, 1, rows);
      if (mono == nullptr) return nullptr;
      HBRUSH made = CreatePatternBrush(mono);
      DeleteObject(mono);
      return made;
    }
    case BS_NULL:
      return nullptr;
    default:
      return CreateSolidBrush(b.color);
  }
}

void Player::ApplyBrushColors() {
  const bool own = st_.brush.style == BS_PATTERN && st_.brush.own_colors;
  platform::SetTextColor(dc_, own ? st_.brush.fore : st_.text_color);
  platform::SetBkColor(dc_, own ? st_.brush.back : st_.bk_color);
  platform::SetBkMode(dc_, st_.bk_mode);
}

IBox Player::ClipBox() const {
  return st_.has_clip ? Intersect(page_clip_, st_.clip) : page_clip_;
}

void Player::ApplyClip() {
  if (!clip_dirty_) return;
  const IBox c = ClipBox();
  HRGN r = c.Empty() ? CreateRectRgn(0, 0, 0, 0)
                     : CreateRectRgn(static_cast<int>(c.left), static_cast<int>(c.top),
                                     static_cast<int>(c.right), static_cast<int>(c.bottom));
  if (r != nullptr) {
    SelectClipRgn(dc_, r);
    DeleteObject(r);
  }
  clip_dirty_ = false;
}

void Player::ApplyFont() {
  if (!font_dirty_ && font_obj_) return;
  font_dirty_ = false;
  LOGFONTA lf = st_.font;
  // Heights and widths are logical: they follow the mapping's scale along
  // the axis they measure.
  const double ys = std::hypot(m_.c, m_.d), xs = std::hypot(m_.a, m_.b);
  auto scaled = [](LONG v, double s) {
    if (v == 0) return LONG{0};
    const double r = std::clamp(std::round(v * s), -4096.0, 4096.0);
    return static_cast<LONG>(r == 0 ? (v > 0 ? 1 : -1) : r);
  };
  lf.lfHeight = scaled(lf.lfHeight, ys);
  lf.lfWidth = std::abs(scaled(lf.lfWidth, xs));
  HFONT made = CreateFontIndirectA(&lf);
  if (made == nullptr) return;
  SelectObject(dc_, made);
  font_obj_.reset(made);
}

// ===== 5. Geometry ==========================================================

// Points of the ellipse inscribed in `box` (logical), from parameter t0
// through t0 + sweep, in device coordinates.
std::vector<DPoint> Player::Flatten(DBox box, double t0, double sweep) const {
  const double cx = (box.left + box.right) / 2, cy = (box.top + box.bottom) / 2;
  const double rx = std::fabs(box.right - box.left) / 2, ry = std::fabs(box.bottom - box.top) / 2;
  const double size = (rx + ry) * std::max(Scale(), 1e-9);
  const int full = static_cast<int>(std::clamp(size, 8.0, 512.0));
  const int n = std::max(2, static_cast<int>(std::ceil(full * std::fabs(sweep) / (2 * kPi))));
  std::vector<DPoint> pts;
  pts.reserve(static_cast<std::size_t>(n) + 1);
  for (int i = 0; i <= n; ++i) {
    const double t = t0 + sweep * i / n;
    pts.push_back(Dev({cx + rx * std::cos(t), cy + ry * std::sin(t)}));
  }
  return pts;
}

// Parameters of an arc from the rays through `start` and `end`: counter-
// clockwise as seen on the device unless the arc direction says otherwise.
void Player::ArcAngles(DBox box, DPoint start, DPoint end, double* t0, double* sweep) const {
  const double cx = (box.left + box.right) / 2, cy = (box.top + box.bottom) / 2;
  const double rx = std::max(std::fabs(box.right - box.left) / 2, 1e-9);
  const double ry = std::max(std::fabs(box.bottom - box.top) / 2, 1e-9);
  const double a = std::atan2((start.y - cy) / ry, (start.x - cx) / rx);
  const double b = std::atan2((end.y - cy) / ry, (end.x - cx) / rx);
  // With y growing downward on the device, a growing parameter turns
  // clockwise on screen when the mapping keeps orientation.
  bool increasing = m_.Det() < 0;
  if (st_.arc_clockwise) increasing = !increasing;
  double s = increasing ? b - a : a - b;
  s = std::fmod(s, 2 * kPi);
  if (s <= 1e-12) s += 2 * kPi;
  *t0 = a;
  *sweep = increasing ? s : -s;
}

std::vector<DPoint> Player::RoundRectRing(DBox box, double w, double h) const {
  const double l = std::min(box.left, box.right), r = std::max(box.left, box.right);
  const double t = std::min(box.top, box.bottom), b = std::max(box.top, box.bottom);
  const double rx = std::min(std::fabs(w) / 2, (r - l) / 2),
               ry = std::min(std::fabs(h) / 2, (b - t) / 2);
  std::vector<DPoint> ring;
  auto corner = [&](double cx, double cy, double from) {
    std::vector<DPoint> q = Flatten({cx - rx, cy - ry, cx + rx, cy + ry}, from, kPi / 2);
    ring.insert(ring.end(), q.begin(), q.end());
  };
  corner(r - rx, b - ry, 0);
  corner(l + rx, b - ry, kPi / 2);
  corner(l + rx, t + ry, kPi);
  corner(r - rx, t + ry, 3 * kPi / 2);
  return ring;
}

void Player::FlattenBezier(DPoint p0, DPoint p1, DPoint p2, DPoint p3,
                           std::vector<DPoint>* out) const {
  const DPoint d0 = Dev(p0), d1 = Dev(p1), d2 = Dev(p2), d3 = Dev(p3);
  const double len = std::hypot(d1.x - d0.x, d1.y - d0.y) + std::hypot(d2.x - d1.x, d2.y - d1.y) +
                     std::hypot(d3.x - d2.x, d3.y - d2.y);
  const int n = static_cast<int>(std::clamp(std::isfinite(len) ? len / 4 : 1.0, 1.0, 64.0));
  for (int i = 1; i <= n; ++i) {
    const double t = static_cast<double>(i) / n, u = 1 - t;
    const double w0 = u * u * u, w1 = 3 * u * u * t, w2 = 3 * u * t * t, w3 = t * t * t;
    out->push_back({w0 * d0.x + w1 * d1.x + w2 * d2.x + w3 * d3.x,
                    w0 * d0.y + w1 * d1.y + w2 * d2.y + w3 * d3.y});
  }
}

// ===== 6. Drawing ===========================================================

void Player::Draw(Rings rings, bool closed, bool fill, bool stroke) {
  if (in_path_) {
    AddToPath(rings, closed);
    return;
  }
  const bool fills = fill && closed && BrushVisible();
  const bool strokes = stroke && PenVisible();
  if (!fills && !strokes) return;
  ApplyClip();
  if (fills && strokes &&
      std::all_of(rings.begin(), rings.end(), [](const auto& r) { return r.size() >= 3; })) {
    // Outlines and interior in one call, so each pixel is painted once.
    FillRings(rings, st_.poly_fill, true);
    return;
  }
  if (fills) FillRings(rings, st_.poly_fill, false);
  if (strokes) StrokeRings(rings, std::vector<bool>(rings.size(), closed));
}

// The rings as one poly-polygon of the drawing layer under the fill mode;
// rings of fewer than three points enclose nothing and are left out.
void Player::FillRings(const Rings& rings, int mode, bool outline) {
  std::vector<POINT> pts;
  std::vector<int> counts;
  for (const auto& ring : rings) {
    if (ring.size() < 3) continue;
    for (const DPoint& p : ring) pts.push_back(ToPoint(p));
    counts.push_back(static_cast<int>(ring.size()));
  }
  if (counts.empty()) return;
  ApplyPen(outline);
  ApplyBrush(true);
  platform::SetPolyFillMode(dc_, mode == kWinding ? WINDING : ALTERNATE);
  platform::PolyPolygon(dc_, pts.data(), counts.data(), static_cast<int>(counts.size()));
}

void Player::StrokeRings(const Rings& rings, const std::vector<bool>& closed) {
  ApplyPen(true);
  std::vector<POINT> pts;
  for (std::size_t i = 0; i < rings.size(); ++i) {
    const auto& ring = rings[i];
    if (ring.empty()) continue;
    pts.clear();
    for (const DPoint& p : ring) pts.push_back(ToPoint(p));
    if (closed[i] && ring.size() > 2) pts.push_back(pts[0]);
    if (pts.size() == 1) pts.push_back(pts[0]);
    platform::Polyline(dc_, pts.data(), static_cast<int>(pts.size()));
  }
}

void Player::MoveTo(DPoint p) {
  st_.pos = p;
  if (in_path_) {
    path_.push_back({Dev(p)});
    path_closed_.push_back(false);
    figure_open_ = true;
  }
}

void Player::LineTo(DPoint p) {
  Polyline({p}, true);
}

void Player::Polyline(const std::vector<DPoint>& pts, bool from_current) {
  if (pts.empty()) return;
  std::vector<DPoint> ring;
  ring.reserve(pts.size() + 1);
  if (from_current) ring.push_back(Dev(st_.pos));
  for (const DPoint& p : pts) ring.push_back(Dev(p));
  if (from_current) st_.pos = pts.back();
  if (in_path_ && from_current && figure_open_) {
    path_.back().insert(path_.back().end(), ring.begin() + 1, ring.end());
    return;
  }
  Draw({std::move(ring)}, false, false, true);
  if (in_path_) figure_open_ = true;
}

void Player::Polygon(const std::vector<DPoint>& pts) {
  std::vector<DPoint> ring;
  ring.reserve(pts.size());
  for (const DPoint& p : pts) ring.push_back(Dev(p));
  Draw({std::move(ring)}, true, true, true);
}

void Player::PolyPolygon(const std::vector<std::vector<DPoint>>& polys) {
  Rings rings;
  for (const auto& poly : polys) {
    std::vector<DPoint> ring;
    for (const DPoint& p : poly) ring.push_back(Dev(p));
    rings.push_back(std::move(ring));
  }
  Draw(std::move(rings), true, true, true);
}

void Player::PolyPolyline(const std::vector<std::vector<DPoint>>& lines) {
  Rings rings;
  for (const auto& line : lines) {
    std::vector<DPoint> ring;
    for (const DPoint& p : line) ring.push_back(Dev(p));
    rings.push_back(std::move(ring));
  }
  Draw(std::move(rings), false, false, true);
}

// Cubic segments: start point, then three points per segment (the start is
// the current position for the "to" form).
void Player::PolyBezier(const std::vector<DPoint>& pts, bool from_current) {
  std::vector<DPoint> all;
  if (from_current) all.push_back(st_.pos);
  all.insert(all.end(), pts.begin(), pts.end());
  if (all.size() < 4) return;
  std::vector<DPoint> ring{Dev(all[0])};
  std::size_t i = 0;
  for (; i + 3 < all.size(); i += 3)
    FlattenBezier(all[i], all[i + 1], all[i + 2], all[i + 3], &ring);
  if (from_current) st_.pos = all[i];
  if (in_path_ && from_current && figure_open_) {
    path_.back().insert(path_.back().end(), ring.begin() + 1, ring.end());
    return;
  }
  Draw({std::move(ring)}, false, false, true);
  if (in_path_) figure_open_ = true;
}

void Player::Rectangle(DBox box) {
  if (!in_path_ && m_.AxisAligned()) {
    IBox d = BoxOf(Dev({box.left, box.top}), Dev({box.right, box.bottom}));
    if (d.right - d.left < 2 || d.bottom - d.top < 2) {
      d.right = std::max(d.right, d.left + 1);
      d.bottom = std::max(d.bottom, d.top + 1);
    }
    if (!BrushVisible() && !PenVisible()) return;
    ApplyClip();
    ApplyPen(PenVisible());
    ApplyBrush(BrushVisible());
    // The box leaves out its right column and bottom row.
    platform::Rectangle(dc_, static_cast<int>(d.left), static_cast<int>(d.top),
                        static_cast<int>(d.right - 1), static_cast<int>(d.bottom - 1));
    return;
  }
  Draw({{Dev({box.left, box.top}), Dev({box.right, box.top}), Dev({box.right, box.bottom}),
         Dev({box.left, box.bottom})}},
       true, true, true);
}

void Player::RoundRect(DBox box, double w, double h) {
  Draw({RoundRectRing(box, w, h)}, true, true, true);
}

bool Player::NativeBox(DBox box, IBox* out) const {
  if (in_path_ || !m_.AxisAligned()) return false;
  IBox d = BoxOf(Dev({box.left, box.top}), Dev({box.right, box.bottom}));
  if (d.right - d.left > kNativeShapeLimit || d.bottom - d.top > kNativeShapeLimit) return false;
  d.right = std::max(d.left, d.right - 1);
  d.bottom = std::max(d.top, d.bottom - 1);
  *out = d;
  return true;
}

void Player::Ellipse(DBox box) {
  IBox d;
  if (NativeBox(box, &d)) {
    if (!BrushVisible() && !PenVisible()) return;
    ApplyClip();
    ApplyPen(PenVisible());
    ApplyBrush(BrushVisible());
    platform::Ellipse(dc_, static_cast<int>(d.left), static_cast<int>(d.top),
                      static_cast<int>(d.right), static_cast<int>(d.bottom));
    return;
  }
  std::vector<DPoint> ring = Flatten(box, 0, 2 * kPi);
  ring.pop_back();
  Draw({std::move(ring)}, true, true, true);
}

void Player::ArcShape(ArcKind kind, DBox box, DPoint start, DPoint end) {
  double t0 = 0, sweep = 0;
  ArcAngles(box, start, end, &t0, &sweep);
  std::vector<DPoint> pts = Flatten(box, t0, sweep);
  const double cx = (box.left + box.right) / 2, cy = (box.top + box.bottom) / 2;
  const double rx = std::fabs(box.right - box.left) / 2, ry = std::fabs(box.bottom - box.top) / 2;
  const double t1 = t0 + sweep;
  switch (kind) {
    case ArcKind::Arc:
      Draw({std::move(pts)}, false, false, true);
      return;
    case ArcKind::ArcTo: {
      MoveToIfPath();
      Polyline({DPoint{cx + rx * std::cos(t0), cy + ry * std::sin(t0)}}, true);
      std::vector<DPoint> dev = std::move(pts);
      if (in_path_ && figure_open_) {
        path_.back().insert(path_.back().end(), dev.begin(), dev.end());
      } else {
        Draw({std::move(dev)}, false, false, true);
      }
      st_.pos = {cx + rx * std::cos(t1), cy + ry * std::sin(t1)};
      return;
    }
    case ArcKind::Chord:
      Draw({std::move(pts)}, true, true, true);
      return;
    case ArcKind::Pie:
      pts.push_back(Dev({cx, cy}));
      Draw({std::move(pts)}, true, true, true);
      return;
  }
}

void Player::MoveToIfPath() {
  if (in_path_ && !figure_open_) MoveTo(st_.pos);
}

void Player::AngleArc(DPoint c, double radius, double start_deg, double sweep_deg) {
  if (!std::isfinite(radius + start_deg + sweep_deg)) return;
  const double a0 = start_deg * kPi / 180, sw = std::clamp(sweep_deg, -3600.0, 3600.0) * kPi / 180;
  // Angles turn counter-clockwise in logical space with y growing downward.
  const int n = static_cast<int>(std::clamp(std::fabs(sw) * radius * Scale() / 4, 2.0, 720.0));
  std::vector<DPoint> pts;
  for (int i = 0; i <= n; ++i) {
    const double a = a0 + sw * i / n;
    pts.push_back({c.x + radius * std::cos(a), c.y - radius * std::sin(a)});
  }
  MoveToIfPath();
  Polyline(pts, true);
}

void Player::SetPixel(DPoint p, COLORREF c) {
  if (in_path_) return;
  ApplyClip();
  const POINT d = ToPoint(Dev(p));
  SetPixelV(dc_, d.x, d.y, c & 0xFFFFFF);
}

void Player::FloodFill(DPoint p, COLORREF color, UINT type) {
  if (in_path_ || !BrushVisible()) return;
  ApplyClip();
  ApplyBrush(true);
  const POINT d = ToPoint(Dev(p));
  ExtFloodFill(dc_, d.x, d.y, color & 0xFFFFFF, type == 1 ? FLOODFILLSURFACE : FLOODFILLBORDER);
}

void Player::PatBlt(DBox dest, DWORD rop) {
  const IBox d = BoxOf(Dev({dest.left, dest.top}), Dev({dest.right, dest.bottom}));
  const IBox area = Intersect(d, ClipBox());
  if (area.Empty()) return;
  ApplyClip();
  ApplyBrush(true);
  BitBlt(dc_, static_cast<int>(area.left), static_cast<int>(area.top),
         static_cast<int>(area.right - area.left), static_cast<int>(area.bottom - area.top),
         nullptr, 0, 0, rop);
}

void Player::FillBox(DBox box, const BrushDesc& brush, bool logical) {
  const Matrix& m = logical ? m_ : ref_;
  IBox d = BoxOf(m.Apply({box.left, box.top}), m.Apply({box.right, box.bottom}));
  d = Intersect(d, ClipBox());
  if (d.Empty() || brush.style == BS_NULL) return;
  ApplyClip();
  std::unique_ptr<GdiObject, GdiDeleter> b(MakeBrush(brush));
  if (!b) return;
  const bool own = brush.style == BS_PATTERN && brush.own_colors;
  platform::SetTextColor(dc_, own ? brush.fore : st_.text_color);
  platform::SetBkColor(dc_, own ? brush.back : st_.bk_color);
  platform::SetBkMode(dc_, st_.bk_mode);
  const RECT r{static_cast<LONG>(d.left), static_cast<LONG>(d.top), static_cast<LONG>(d.right),
               static_cast<LONG>(d.bottom)};
  FillRect(dc_, &r, static_cast<HBRUSH>(b.get()));
}

// ===== 7. Paths and clipping ================================================

void Player::BeginPath() {
  in_path_ = true;
  path_.clear();
  path_closed_.clear();
  figure_open_ = false;
}

void Player::AbortPath() {
  in_path_ = false;
  path_.clear();
  path_closed_.clear();
  figure_open_ = false;
}

void Player::CloseFigure() {
  if (in_path_ && figure_open_ && !path_closed_.empty()) {
    path_closed_.back() = true;
    figure_open_ = false;
  }
}

void Player::AddToPath(const Rings& rings, bool closed) {
  for (const auto& ring : rings) {
    path_.push_back(ring);
    path_closed_.push_back(closed);
  }
  figure_open_ = false;
}

void Player::FinishPath(bool fill, bool stroke) {
  in_path_ = false;
  Rings rings = std::move(path_);
  std::vector<bool> closed = std::move(path_closed_);
  path_.clear();
  path_closed_.clear();
  figure_open_ = false;
  // A figure of a lone point (a move with nothing after it) draws nothing.
  for (std::size_t i = rings.size(); i-- > 0;) {
    if (rings[i].size() < 2) {
      rings.erase(rings.begin() + static_cast<long>(i));
      closed.erase(closed.begin() + static_cast<long>(i));
    }
  }
  if (rings.empty()) return;
  const bool fills = fill && BrushVisible(), strokes = stroke && PenVisible();
  if (!fills && !strokes) return;
  ApplyClip();
  if (fills) FillRings(rings, st_.poly_fill, false);
  if (strokes) StrokeRings(rings, closed);
}

void Player::SelectClipPath(int mode) {
  in_path_ = false;
  std::vector<DPoint> all;
  for (const auto& ring : path_) all.insert(all.end(), ring.begin(), ring.end());
  path_.clear();
  path_closed_.clear();
  figure_open_ = false;
  if (all.empty()) return;
  IBox box = BoundsOf(all);
  ++box.right;
  ++box.bottom;
  SetClipBox(box, mode);
}

// Clip combinations the single clip rectangle can hold: and, copy; others
// keep the present clip.
void Player::SetClipBox(IBox box, int mode) {
  if (mode == 5) {  // copy
    st_.clip = box;
  } else if (mode == 1) {  // and
    st_.clip = st_.has_clip ? Intersect(st_.clip, box) : box;
  } else {
    return;
  }
  st_.has_clip = true;
  clip_dirty_ = true;
}

void Player::IntersectClip(DBox logical) {
  SetClipBox(BoxOf(Dev({logical.left, logical.top}), Dev({logical.right, logical.bottom})), 1);
}

// Only an exclusion that takes a whole side off the clip can be held.
void Player::ExcludeClip(DBox logical) {
  const IBox e = BoxOf(Dev({logical.left, logical.top}), Dev({logical.right, logical.bottom}));
  IBox c = ClipBox();
  if (e.top <= c.top && e.bottom >= c.bottom) {
    if (e.left <= c.left)
      c.left = std::max(c.left, e.right);
    else if (e.right >= c.right)
      c.right = std::min(c.right, e.left);
    else
      return;
  } else if (e.left <= c.left && e.right >= c.right) {
    if (e.top <= c.top)
      c.top = std::max(c.top, e.bottom);
    else if (e.bottom >= c.bottom)
      c.bottom = std::min(c.bottom, e.top);
    else
      return;
  } else {
    return;
  }
  SetClipBox(c, 5);
}

void Player::SetClipRegion(DBox box, bool logical, int mode) {
  const Matrix& m = logical ? m_ : ref_;
  SetClipBox(BoxOf(m.Apply({box.left, box.top}), m.Apply({box.right, box.bottom})), mode);
}

void Player::ResetClip() {
  st_.has_clip = false;
  clip_dirty_ = true;
}

void Player::OffsetClip(double dx, double dy) {
  if (!st_.has_clip) return;
  const long long ox = ToPixel(m_.a * dx + m_.c * dy), oy = ToPixel(m_.b * dx + m_.d * dy);
  st_.clip = IBox{st_.clip.left + ox, st_.clip.top + oy, st_.clip.right + ox, st_.clip.bottom + oy};
  clip_dirty_ = true;
}

// ===== 8. Text ==============================================================

void Player::Text(DPoint ref, const std::string& text, const std::vector<double>& dx,
                  std::uint32_t options, const DBox* rect) {
  if (in_path_) return;
  const IBox saved_clip = st_.clip;
  const bool saved_has = st_.has_clip;
  if (rect != nullptr && (options & kEtoOpaque)) {
    BrushDesc bk;
    bk.color = st_.bk_color;
    FillBox(*rect, bk, true);
  }
  if (rect != nullptr && (options & kEtoClipped)) IntersectClip(*rect);
  ApplyClip();
  ApplyFont();
  platform::SetTextColor(dc_, st_.text_color);
  platform::SetBkColor(dc_, st_.bk_color);
  platform::SetBkMode(dc_, st_.bk_mode);
  SetROP2(dc_, R2_COPYPEN);
  const bool update_cp = (st_.text_align & TA_UPDATECP) != 0;
  if (update_cp) ref = st_.pos;
  const UINT vertical = st_.text_align & TA_BASELINE;
  const UINT horizontal = st_.text_align & TA_CENTER;
  double total = 0;
  const bool spaced = !dx.empty() && dx.size() >= text.size() && st_.font.lfEscapement == 0;
  if (spaced) {
    for (std::size_t i = 0; i < text.size(); ++i) total += dx[i];
    double x = ref.x;
    if (horizontal == TA_CENTER)
      x -= total / 2;
    else if (horizontal == TA_RIGHT)
      x -= total;
    platform::SetTextAlign(dc_, TA_LEFT | vertical);
    for (std::size_t i = 0; i < text.size(); ++i) {
      const POINT p = ToPoint(Dev({x, ref.y}));
      TextOutA(dc_, p.x, p.y, &text[i], 1);
      x += dx[i];
    }
  } else {
    platform::SetTextAlign(dc_, horizontal | vertical);
    const POINT p = ToPoint(Dev(ref));
    TextOutA(dc_, p.x, p.y, text.data(), static_cast<int>(text.size()));
    SIZE size{0, 0};
    GetTextExtentPoint32A(dc_, text.data(), static_cast<int>(text.size()), &size);
    const double xs = std::hypot(m_.a, m_.b);
    total = xs > 0 ? size.cx / xs : 0;
  }
  if (update_cp) st_.pos.x += total;
  if (rect != nullptr && (options & kEtoClipped)) {
    st_.clip = saved_clip;
    st_.has_clip = saved_has;
    clip_dirty_ = true;
  }
}

// ===== 9. Bitmaps ===========================================================

// The source block is resampled here, nearest pixel, straight to the
// destination pixels that the clip leaves, and put down with one block
// transfer: the cost follows the visible area, not the sizes in the file.
void Player::Bitmap(const DibImage& image, double sx, double sy, double sw, double sh, DBox dest,
                    DWORD rop) {
  if (in_path_ || image.width <= 0 || image.height <= 0) return;
  const DPoint p0 = Dev({dest.left, dest.top}), p1 = Dev({dest.right, dest.bottom});
  bool mirror_x = p1.x < p0.x, mirror_y = p1.y < p0.y;
  if (sw < 0) {
    sx += sw;
    sw = -sw;
    mirror_x = !mirror_x;
  }
  if (sh < 0) {
    sy += sh;
    sh = -sh;
    mirror_y = !mirror_y;
  }
  const IBox d = BoxOf(p0, p1);
  const IBox area = Intersect(d, ClipBox());
  if (area.Empty() || sw == 0 || sh == 0) return;
  const int w = static_cast<int>(area.right - area.left),
            h = static_cast<int>(area.bottom - area.top);
  std::vector<std::uint32_t> px;
  std::vector<int> cols;
  try {
    px.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    cols.resize(static_cast<std::size_t>(w));
  } catch (const std::bad_alloc&) {
    return;
  }
  const double dw = static_cast<double>(d.right - d.left),
               dh = static_cast<double>(d.bottom - d.top);
  auto pick = [](double u, bool mirror, double s0, double s, int limit) {
    if (mirror) u = 1 - u;
    const double v = std::floor(s0 + u * s);
    return static_cast<int>(std::clamp(v, 0.0, static_cast<double>(limit - 1)));
  };
  for (int x = 0; x < w; ++x) {
    cols[static_cast<std::size_t>(x)] =
        pick((area.left + x - d.left + 0.5) / dw, mirror_x, sx, sw, image.width);
  }
  for (int y = 0; y < h; ++y) {
    const int row = pick((area.top + y - d.top + 0.5) / dh, mirror_y, sy, sh, image.height);
    const std::uint32_t* src = image.pixels.data() + static_cast<std::size_t>(row) * image.width;
    std::uint32_t* out = px.data() + static_cast<std::size_t>(y) * w;
    for (int x = 0; x < w; ++x) out[x] = src[cols[static_cast<std::size_t>(x)]];
  }
  HBITMAP bmp = CreateBitmap(w, h, 1, 32, px.data());
  if (bmp == nullptr) return;
  std::unique_ptr<GdiObject, GdiDeleter> own_bmp(bmp);
  HDC mem = CreateCompatibleDC(nullptr);
  if (mem == nullptr) return;
  HGDIOBJ old = SelectObject(mem, bmp);
  ApplyClip();
  ApplyBrush(BrushVisible());
  BitBlt(dc_, static_cast<int>(area.left), static_cast<int>(area.top), w, h, mem, 0, 0, rop);
  SelectObject(mem, old);
  DeleteDC(mem);
}

// ===== Code page ============================================================

std::string Utf16To1252(const std::uint8_t* data, std::size_t count) {
  std::string out;
  out.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const char32_t c = static_cast<char32_t>(data[2 * i] | (data[2 * i + 1] << 8));
    // Surrogate halves and characters outside the code page read as '?'.
    const auto byte = c >= 0xD800 && c < 0xE000 ? std::nullopt : UnicodeToCp1252(c);
    out.push_back(byte ? static_cast<char>(*byte) : '?');
  }
  return out;
}

}  // namespace platform::picture::detail
