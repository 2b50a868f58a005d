// The metafile player's set-up and teardown (the context's own state is put
// back at the end), the mapping records, saved states and selection of
// objects into the state. Depends on metafile_player.h and platform/gdi.
#include "platform/picture/metafile_player.h"

#include <algorithm>
#include <cmath>

#include "platform/gdi/font/code_page.h"
#include "platform/gdi/font/font_engine.h"

namespace platform::picture::detail {

void Player::GdiDeleter::operator()(GdiObject* o) const {
  if (o == nullptr) return;
  // Fonts are the font engine's: DeleteObject does not find them.
  if (o->kind == GdiKind::Font) {
    font::DeleteFont(static_cast<HFONT>(o));
  } else {
    DeleteObject(o);
  }
}

// ===== 1. Set-up and teardown ===============================================

Player::Player(HDC hdc, const RECT& target) : dc_(hdc) {
  // A target given with its sides swapped is put in order here, so left 200 and right 50 become 50
  // to 200. Intersect and the mapping's width and height rely on that order.
  placement_.target =
      IBox{std::min(target.left, target.right), std::min(target.top, target.bottom),
           std::max(target.left, target.right), std::max(target.top, target.bottom)};
  // These copies must be taken before SetViewportOrgEx below changes the origin, since the
  // destructor puts back exactly what is read here.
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
  // The target is narrowed by the bitmap's bounds and then by the clip already on the context.
  // With a target of 0 to 500 across, a bitmap 300 wide and a clip of 100 to 400, the result is
  // 100 to 300. It may come out empty.
  page_clip_ = placement_.target;
  if (dc_->bitmap != nullptr) {
    page_clip_ = Intersect(page_clip_, IBox{0, 0, dc_->bitmap->width, dc_->bitmap->height});
  }
  if (old_has_clip_) {
    page_clip_ = Intersect(page_clip_,
                           IBox{old_clip_.left, old_clip_.top, old_clip_.right, old_clip_.bottom});
  }
  Remap();
}

// The body runs before the members are destroyed, so the old pen, brush and font are selected
// again before pen_obj_, brush_obj_ and font_obj_ delete the player's own.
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
  placement_.classic = false;
  placement_.frame = frame;
  // A density that is zero, negative or not finite leaves the earlier value in place, which starts
  // as 96 pixels per 25.4 mm.
  if (std::isfinite(px_per_mm_x) && px_per_mm_x > 0) placement_.px_per_mm_x = px_per_mm_x;
  if (std::isfinite(px_per_mm_y) && px_per_mm_y > 0) placement_.px_per_mm_y = px_per_mm_y;
  Remap();
}

void Player::UseWindowOnTarget(DBox window) {
  // From here on MapsFor takes only the window and the world transform into account. A window 1000
  // units wide on a target 200 pixels wide gives a scale of 0.2, and a negative extent mirrors
  // that axis.
  placement_.classic = true;
  state_.mapping.mode = kMmAnisotropic;
  state_.mapping.window_origin.x = window.left;
  state_.mapping.window_origin.y = window.top;
  state_.mapping.window_extent.x = window.right - window.left;
  state_.mapping.window_extent.y = window.bottom - window.top;
  Remap();
}

// Anything that changes state_.mapping or placement_ has to end here, or drawing goes on with old
// matrices. Pen and font are marked for remaking because their sizes follow the scale; the clip is
// kept in device pixels and is not marked.
void Player::Remap() {
  const DeviceMaps maps = MapsFor(state_.mapping, placement_);
  to_device_ = maps.logical_to_device;
  reference_to_device_ = maps.reference_to_device;
  pen_dirty_ = font_dirty_ = true;
}

void Player::SetMapMode(int mode) {
  if (placement_.classic || mode < kMmText || mode > kMmAnisotropic) return;
  state_.mapping.mode = mode;
  Remap();
}
void Player::SetWindowOrg(double x, double y) {
  state_.mapping.window_origin.x = x;
  state_.mapping.window_origin.y = y;
  Remap();
}
void Player::SetWindowExt(double x, double y) {
  if (x == 0 || y == 0) return;  // refused, as the platform does
  state_.mapping.window_extent.x = x;
  state_.mapping.window_extent.y = y;
  Remap();
}
void Player::SetViewportOrg(double x, double y) {
  if (placement_.classic) return;
  state_.mapping.viewport_origin.x = x;
  state_.mapping.viewport_origin.y = y;
  Remap();
}
void Player::SetViewportExt(double x, double y) {
  if (placement_.classic || x == 0 || y == 0) return;
  state_.mapping.viewport_extent.x = x;
  state_.mapping.viewport_extent.y = y;
  Remap();
}
void Player::OffsetWindowOrg(double x, double y) {
  SetWindowOrg(state_.mapping.window_origin.x + x, state_.mapping.window_origin.y + y);
}
void Player::OffsetViewportOrg(double x, double y) {
  SetViewportOrg(state_.mapping.viewport_origin.x + x, state_.mapping.viewport_origin.y + y);
}
void Player::ScaleWindowExt(double xn, double xd, double yn, double yd) {
  if (xd == 0 || yd == 0) return;
  // A zero numerator gives a zero extent, which SetWindowExt then refuses. Otherwise an extent of
  // 300 scaled by 2/3 becomes 200.
  SetWindowExt(state_.mapping.window_extent.x * xn / xd, state_.mapping.window_extent.y * yn / yd);
}
void Player::ScaleViewportExt(double xn, double xd, double yn, double yd) {
  if (xd == 0 || yd == 0) return;
  SetViewportExt(state_.mapping.viewport_extent.x * xn / xd,
                 state_.mapping.viewport_extent.y * yn / yd);
}

void Player::SetWorldTransform(const Matrix& m) {
  // A matrix that flattens the plane or holds a value that is not finite is ignored, and the
  // present transform stays.
  if (!m.Finite() || m.Det() == 0) return;
  state_.mapping.world = m;
  Remap();
}

// Order matters because Then applies its left side first. If m doubles and the present transform
// adds 10, x = 3 becomes 16 in mode 2 and 26 in mode 3. Mode 1 ignores m and alone reaches the
// Remap at the end; the others remap through SetWorldTransform.
void Player::ModifyWorldTransform(const Matrix& m, int mode) {
  switch (mode) {
    case 1:  // identity
      state_.mapping.world = Matrix{};
      break;
    case 2:  // left multiply: m first, then the present transform
      SetWorldTransform(m.Then(state_.mapping.world));
      return;
    case 3:  // right multiply
      SetWorldTransform(state_.mapping.world.Then(m));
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
  // The root of the area factor gives one scale for both axes: 2 across and 8 down yield 4. The
  // determinant is negative when one axis is flipped, hence fabs.
  return std::sqrt(std::fabs(to_device_.Det()));
}

// ===== 3. Saved states and selection =======================================

void Player::SaveState() {
  saved_states_.Save(state_);
}

void Player::RestoreState(long long relative) {
  // After three saves, -1 goes back one level and 1 goes back all three, while 0 or a level that
  // does not exist changes nothing.
  if (!saved_states_.Restore(relative, &state_)) return;
  // The whole state has been replaced, mapping included, so nothing prepared from the former one
  // may be reused.
  pen_dirty_ = brush_dirty_ = font_dirty_ = clip_dirty_ = true;
  Remap();
}

// The state takes a copy of the description, so changing or deleting the table's entry later does
// not affect what is selected. The dirty flag defers making the GDI object until drawing needs it.
void Player::Select(const Object& o) {
  switch (o.kind) {
    case Object::Kind::Pen:
      state_.pen = o.pen;
      pen_dirty_ = true;
      break;
    case Object::Kind::Brush:
      state_.brush = o.brush;
      brush_dirty_ = true;
      break;
    case Object::Kind::Font:
      state_.font = o.font;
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
  Select(StockObject(which));
}
// ===== Code page ============================================================

std::string Utf16To1252(const std::uint8_t* data, std::size_t count) {
  std::string out;
  out.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    // Each unit is put together from two bytes, low one first, so data needs no alignment but must
    // hold 2 * count bytes. Every unit yields one character: a surrogate pair becomes two question
    // marks and the result is always count long.
    const char32_t c = static_cast<char32_t>(data[2 * i] | (data[2 * i + 1] << 8));
    // Surrogate halves and characters outside the code page read as '?'.
    const auto byte = c >= 0xD800 && c < 0xE000 ? std::nullopt : UnicodeToCp1252(c);
    out.push_back(byte ? static_cast<char>(*byte) : '?');
  }
  return out;
}

}  // namespace platform::picture::detail
