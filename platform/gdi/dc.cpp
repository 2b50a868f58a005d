// Device-context attributes: colours, background mode, raster operation, fill
// mode, text alignment, the clip region, the viewport origin and the current
// position.
// Depends on gdi.h only.
#include <cstdint>

#include "platform/gdi/gdi.h"

namespace platform {

COLORREF SetTextColor(HDC dc, COLORREF color) {
  if (dc == nullptr) return CLR_INVALID;
  const COLORREF previous = dc->text_color;
  // Only the low 24 bits are kept, so 0x02FF8040 is stored as 0x00FF8040, and a colour set here
  // can never be mistaken for CLR_INVALID.
  dc->text_color = color & 0xFFFFFF;
  return previous;
}
COLORREF GetTextColor(HDC dc) {
  return dc == nullptr ? CLR_INVALID : dc->text_color;
}

COLORREF SetBkColor(HDC dc, COLORREF color) {
  if (dc == nullptr) return CLR_INVALID;
  const COLORREF previous = dc->bk_color;
  dc->bk_color = color & 0xFFFFFF;
  return previous;
}
COLORREF GetBkColor(HDC dc) {
  return dc == nullptr ? CLR_INVALID : dc->bk_color;
}

int SetBkMode(HDC dc, int mode) {
  // Both valid modes are nonzero, so 0 as a result means refusal, with the old mode kept.
  if (dc == nullptr || (mode != OPAQUE && mode != TRANSPARENT)) return 0;
  const int previous = dc->bk_mode;
  dc->bk_mode = mode;
  return previous;
}

// Codes 1 to 16; anything else is refused and the mode kept.
int SetROP2(HDC dc, int rop2) {
  if (dc == nullptr || rop2 < R2_BLACK || rop2 > R2_WHITE) return 0;
  const int previous = dc->rop2;
  dc->rop2 = rop2;
  return previous;
}
int GetROP2(HDC dc) {
  return dc == nullptr ? 0 : dc->rop2;
}

int SetPolyFillMode(HDC dc, int mode) {
  if (dc == nullptr || (mode != ALTERNATE && mode != WINDING)) return 0;
  const int previous = dc->poly_fill_mode;
  dc->poly_fill_mode = mode;
  return previous;
}
int GetPolyFillMode(HDC dc) {
  return dc == nullptr ? 0 : dc->poly_fill_mode;
}

UINT SetTextAlign(HDC dc, UINT align) {
  // Failure is all ones because 0 is itself a valid alignment (left, top, position not updated).
  if (dc == nullptr) return 0xFFFFFFFFu;
  const UINT previous = dc->text_align;
  dc->text_align = align;
  return previous;
}
UINT GetTextAlign(HDC dc) {
  return dc == nullptr ? 0xFFFFFFFFu : dc->text_align;
}

int SelectClipRgn(HDC dc, HRGN region) {
  if (dc == nullptr) return RGN_ERROR;
  if (region == nullptr) {
    // The old rectangle stays in clip; has_clip alone decides whether it counts, so test the flag
    // before reading it.
    dc->has_clip = false;
    return SIMPLEREGION;
  }
  // Checked before the context is touched: a handle of another kind leaves the current clip in
  // force.
  if (region->kind != GdiKind::Region) return RGN_ERROR;
  dc->has_clip = true;
  dc->clip = region->rect;
  // An empty rectangle, such as left 10 and right 10, is still a clip: has_clip stays true, unlike
  // after a null region.
  const bool empty = dc->clip.left >= dc->clip.right || dc->clip.top >= dc->clip.bottom;
  return empty ? NULLREGION : SIMPLEREGION;
}

// Returns -1 for bad arguments, 0 without a clip and 1 with one; the caller's region is
// overwritten only in the last case.
int GetClipRgn(HDC dc, HRGN region) {
  if (dc == nullptr || region == nullptr || region->kind != GdiKind::Region) return -1;
  if (!dc->has_clip) return 0;
  region->rect = dc->clip;
  return 1;
}

BOOL SetViewportOrgEx(HDC dc, int x, int y, POINT* previous) {
  if (dc == nullptr) return FALSE;
  if (previous != nullptr) *previous = dc->origin;
  dc->origin = POINT{x, y};
  return TRUE;
}

BOOL GetViewportOrgEx(HDC dc, POINT* origin) {
  if (dc == nullptr || origin == nullptr) return FALSE;
  *origin = dc->origin;
  return TRUE;
}

namespace {
// Coordinates are 32-bit integers and their sums wrap around, so that an
// absurd origin gives an absurd point, never undefined arithmetic.
LONG Wrap(long long v) {
  // Going through unsigned keeps the low 32 bits: 2147483647 + 1 becomes 0x80000000, which is
  // -2147483648.
  return static_cast<LONG>(static_cast<std::uint32_t>(v));
}
}  // namespace

BOOL LPtoDP(HDC dc, POINT* points, int count) {
  // A null array is accepted only with a count of 0, which succeeds and does nothing.
  if (dc == nullptr || (points == nullptr && count > 0) || count < 0) return FALSE;
  for (int i = 0; i < count; ++i) {
    // Widened before the addition, so the sum itself cannot overflow; with origin x 10, point x 5
    // becomes 15.
    points[i].x = Wrap(static_cast<long long>(points[i].x) + dc->origin.x);
    points[i].y = Wrap(static_cast<long long>(points[i].y) + dc->origin.y);
  }
  return TRUE;
}

// Subtracts what LPtoDP adds; since both wrap modulo 2^32, a round trip under an unchanged origin
// restores each point exactly.
BOOL DPtoLP(HDC dc, POINT* points, int count) {
  if (dc == nullptr || (points == nullptr && count > 0) || count < 0) return FALSE;
  for (int i = 0; i < count; ++i) {
    points[i].x = Wrap(static_cast<long long>(points[i].x) - dc->origin.x);
    points[i].y = Wrap(static_cast<long long>(points[i].y) - dc->origin.y);
  }
  return TRUE;
}

BOOL MoveToEx(HDC dc, int x, int y, POINT* previous) {
  if (dc == nullptr) return FALSE;
  if (previous != nullptr) *previous = dc->pos;
  // Stored as given, without adding the viewport origin.
  dc->pos = POINT{x, y};
  return TRUE;
}

BOOL GetCurrentPositionEx(HDC dc, POINT* position) {
  if (dc == nullptr || position == nullptr) return FALSE;
  *position = dc->pos;
  return TRUE;
}

}  // namespace platform
