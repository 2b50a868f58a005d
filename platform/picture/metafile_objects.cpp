// The metafile player's object table, the stock objects, and the drawing
// layer's pen, brush and font made from the state for each drawing call.
// Depends on metafile_player.h and platform/gdi.
#include "platform/picture/metafile_objects.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "platform/picture/metafile_player.h"

namespace platform::picture::detail {
namespace {

// Ceiling for a pen's device width. ApplyPen clamps to it while the value is still a double, so a
// huge width or scale can't overflow the cast to int.
constexpr int kMaxPenWidth = 1 << 14;
constexpr std::uint32_t kMaxClassicObjects = 0xFFFF;

// Dash lists of the classic pen styles, in pen widths.
std::vector<DWORD> StyleDashes(DWORD kind) {
  // Each entry is a multiple of the pen width that ApplyPen multiplies out: a dash pen 3 pixels
  // wide gets {54, 18}. An empty list means a solid line.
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

// ===== The table ============================================================

int ObjectTable::FreeSlot() {
  // std::greater turns the heap round so that its front is the smallest index, which pop_heap
  // moves to the back. With 0 to 4 handed out and 3 and 1 freed, the next calls give 1, 3 and 5.
  if (!freed_.empty()) {
    std::pop_heap(freed_.begin(), freed_.end(), std::greater<>());
    const std::uint32_t i = freed_.back();
    freed_.pop_back();
    return static_cast<int>(i);
  }
  // The index is only reserved here. Has stays false, and Delete ignores the index, until Slot
  // creates its entry.
  if (next_slot_ >= kMaxClassicObjects) return -1;
  return static_cast<int>(next_slot_++);
}

void ObjectTable::Delete(std::uint32_t index, bool reuse) {
  auto it = objects_.find(index);
  // Leaving here on an empty slot keeps a second delete from putting the same index on the heap
  // twice, which would give two objects one slot.
  if (it == objects_.end()) return;
  objects_.erase(it);
  // An index that was never handed out must stay off the heap, or FreeSlot would give it once from
  // there and again from next_slot_.
  if (reuse && index < next_slot_) {
    freed_.push_back(index);
    std::push_heap(freed_.begin(), freed_.end(), std::greater<>());
  }
}

Object StockObject(std::uint32_t which) {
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
      // These numbers share one value-initialised LOGFONTA; they don't differ in face or size.
      o.kind = Object::Kind::Font;
      break;
    default:
      break;
  }
  return o;
}

// ===== Objects on the context ===============================================

bool Player::PenVisible() const {
  // The mask drops the cap, join and type bits, so a null pen that carries them still counts as
  // invisible.
  return (state_.pen.style & PS_STYLE_MASK) != PS_NULL;
}
bool Player::BrushVisible() const {
  return state_.brush.style != BS_NULL;
}

void Player::ApplyPen(bool visible) {
  HGDIOBJ want = GetStockObject(NULL_PEN);
  if (visible) {
    const double scale = Scale();
    // The made pen holds device pixels, so a new scale outdates it as much as a new pen
    // description does.
    if (pen_dirty_ || !pen_obj_ || scale != made_scale_) {
      const PenDesc& p = state_.pen;
      const DWORD kind = p.style & PS_STYLE_MASK;
      // A width of 20 at scale 0.15 gives 3 pixels; a width of 2 at 0.1 rounds to 0 and is raised
      // to 1, so thin lines don't vanish.
      double w = p.cosmetic || p.width <= 0 ? 1.0 : p.width * scale;
      const int width = static_cast<int>(std::clamp(std::round(w), 1.0, double{kMaxPenWidth}));
      std::vector<DWORD> dashes;
      if (kind == PS_USERSTYLE) {
        for (DWORD d : p.dashes) {
          // User dashes are lengths, not multiples of the pen width, so they take the scale
          // directly.
          const double unit = p.cosmetic ? 1.0 : scale;
          dashes.push_back(static_cast<DWORD>(std::clamp(d * unit, 1.0, 1e6)));
        }
        // ExtCreatePen accepts at most 16 style entries.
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
      // Falls back to a plain solid pen of the same width. If that fails too, an earlier pen stays
      // in use, or the null pen when there is none.
      if (made == nullptr) made = CreatePen(0, width, p.color);
      if (made != nullptr) {
        // The new pen is selected first so that the old one is out of the context before reset
        // lets go of it.
        SelectObject(dc_, made);
        pen_obj_.reset(made);
      }
      made_scale_ = scale;
      pen_dirty_ = false;
    }
    if (pen_obj_) want = pen_obj_.get();
  }
  if (dc_->pen != want) SelectObject(dc_, want);
  SetROP2(dc_, state_.rop2);
}

void Player::ApplyBrush(bool visible) {
  HGDIOBJ want = GetStockObject(NULL_BRUSH);
  if (visible && state_.brush.style != BS_NULL) {
    // Unlike a pen, a brush holds no lengths, so a change of scale doesn't call for a new one.
    if (brush_dirty_ || !brush_obj_) {
      HBRUSH made = MakeBrush(state_.brush);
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

// The caller owns the result. Null stands for both a null brush and a failed creation.
HBRUSH Player::MakeBrush(const BrushDesc& b) {
  switch (b.style) {
    case BS_HATCHED:
      return CreateHatchBrush(std::clamp(b.hatch, HS_HORIZONTAL, HS_DIAGCROSS), b.color);
    case BS_PATTERN: {
      std::uint8_t rows[16] = {};
      // CreateBitmap takes rows padded to 16 bits, so each pattern byte fills the even byte and
      // the odd one stays zero.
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
  // A monochrome pattern is painted in the context's text and background colours. A brush with its
  // own colours therefore replaces them there, while state_ keeps the real text colours.
  const bool own = state_.brush.style == BS_PATTERN && state_.brush.own_colors;
  platform::SetTextColor(dc_, own ? state_.brush.fore : state_.text_color);
  platform::SetBkColor(dc_, own ? state_.brush.back : state_.bk_color);
  platform::SetBkMode(dc_, state_.bk_mode);
}

void Player::ApplyFont() {
  // The scale isn't compared here as in ApplyPen, so a change of mapping has to set font_dirty_
  // for the text size to follow.
  if (!font_dirty_ && font_obj_) return;
  font_dirty_ = false;
  // Works on a copy: state_.font must stay logical, or each remake would scale it again.
  LOGFONTA lf = state_.font;
  // Heights and widths are logical: they follow the mapping's scale along
  // the axis they measure.
  const double ys = std::hypot(to_device_.c, to_device_.d),
               xs = std::hypot(to_device_.a, to_device_.b);
  auto scaled = [](LONG v, double s) {
    // Zero asks for the default size and must stay zero. Other values never become zero and keep
    // their sign, which tells character height from cell height: -3 at scale 0.1 gives -1.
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

}  // namespace platform::picture::detail
