// The metafile player's path (PathRecorder and the records that end it:
// fill, stroke, clip) and its clip, one device rectangle within the target.
// Depends on metafile_player.h and platform/gdi.
#include "platform/picture/metafile_paths.h"

#include <algorithm>
#include <utility>

#include "platform/picture/metafile_player.h"

namespace platform::picture::detail {
namespace {

// The box starts inside out so that the first point sets all four sides; an empty list would
// return it that way, so callers check first. Right and bottom are the pixels of the outermost
// points, not one past them.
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
}  // namespace

// ===== The recorder =========================================================

void PathRecorder::Begin() {
  recording_ = true;
  figure_open_ = false;
  figures_.clear();
  closed_.clear();
}

void PathRecorder::Abort() {
  // Begin does the clearing, so recording has to be switched off after it.
  Begin();
  recording_ = false;
}

void PathRecorder::CloseFigure() {
  // Closing marks only the last figure and ends it. Without an open figure the call does nothing,
  // so a repeated close is harmless.
  if (figure_open() && !closed_.empty()) {
    closed_.back() = true;
    figure_open_ = false;
  }
}

void PathRecorder::StartFigure(DPoint device) {
  // figures_ and closed_ run in parallel, one flag for each figure, so both must grow and shrink
  // together.
  figures_.push_back({device});
  closed_.push_back(false);
  figure_open_ = true;
}

void PathRecorder::AddFigures(const Rings& rings, bool closed) {
  for (const auto& ring : rings) {
    figures_.push_back(ring);
    closed_.push_back(closed);
  }
  // The added rings are complete; points that follow need a StartFigure of their own and must not
  // extend the last ring.
  figure_open_ = false;
}

void PathRecorder::ExtendFigure(std::vector<DPoint>::const_iterator first,
                                std::vector<DPoint>::const_iterator last) {
  // Needs a figure to extend: back() on an empty list is undefined, so StartFigure has to come
  // first.
  figures_.back().insert(figures_.back().end(), first, last);
}

void PathRecorder::Take(Rings* figures, std::vector<bool>* closed) {
  *figures = std::move(figures_);
  *closed = std::move(closed_);
  // Moved-from vectors have no guaranteed content, so they are cleared here, which also ends the
  // recording.
  Abort();
}

// ===== The path records =====================================================

void Player::BeginPath() {
  path_.Begin();
}

void Player::AbortPath() {
  path_.Abort();
}

void Player::CloseFigure() {
  path_.CloseFigure();
}

void Player::FinishPath(bool fill, bool stroke) {
  Rings rings;
  std::vector<bool> closed;
  // The path is used up even if nothing gets drawn below.
  path_.Take(&rings, &closed);
  // A figure of a lone point (a move with nothing after it) draws nothing.
  for (std::size_t i = rings.size(); i-- > 0;) {
    // Going from the back, an erase shifts only entries already checked. The flag goes with its
    // figure, or later figures would be stroked with the wrong one.
    if (rings[i].size() < 2) {
      rings.erase(rings.begin() + static_cast<long>(i));
      closed.erase(closed.begin() + static_cast<long>(i));
    }
  }
  if (rings.empty()) return;
  const bool fills = fill && BrushVisible(), strokes = stroke && PenVisible();
  if (!fills && !strokes) return;
  ApplyClip();
  // The fill comes first so that the outline lies on top of it.
  if (fills) FillRings(rings, state_.poly_fill, false);
  if (strokes) StrokeRings(rings, closed);
}

void Player::SelectClipPath(int mode) {
  Rings figures;
  std::vector<bool> closed;
  path_.Take(&figures, &closed);
  std::vector<DPoint> all;
  for (const auto& ring : figures) all.insert(all.end(), ring.begin(), ring.end());
  // An empty path leaves the present clip as it is.
  if (all.empty()) return;
  // The clip is the path's bounding box, not its shape: a triangle clips as the rectangle around
  // it.
  IBox box = BoundsOf(all);
  // Clip boxes exclude their right and bottom edges, so points from 10 to 20 need a box from 10 to
  // 21 to keep pixel 20.
  ++box.right;
  ++box.bottom;
  SetClipBox(box, mode);
}

// ===== The clip =============================================================

// Clip combinations the single clip rectangle can hold: and, copy; others
// keep the present clip.
void Player::SetClipBox(IBox box, int mode) {
  if (mode == 5) {  // copy
    state_.clip = box;
  } else if (mode == 1) {  // and
    // Without a clip the whole page is open, so the intersection is the box itself.
    state_.clip = state_.has_clip ? Intersect(state_.clip, box) : box;
  } else {
    return;
  }
  state_.has_clip = true;
  clip_dirty_ = true;
}

void Player::IntersectClip(DBox logical) {
  SetClipBox(
      BoxOf(ToDevice({logical.left, logical.top}), ToDevice({logical.right, logical.bottom})), 1);
}

// Only an exclusion that takes a whole side off the clip can be held.
void Player::ExcludeClip(DBox logical) {
  const IBox e =
      BoxOf(ToDevice({logical.left, logical.top}), ToDevice({logical.right, logical.bottom}));
  IBox c = ClipBox();
  // With a clip 100 wide and 50 high at the origin, excluding 0 to 30 over the full height leaves
  // 30 to 100. A box that touches neither side would leave two pieces, so it is ignored.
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
  // Copy is enough, as c was cut from the present clip.
  SetClipBox(c, 5);
}

void Player::SetClipRegion(DBox box, bool logical, int mode) {
  const Matrix& m = logical ? to_device_ : reference_to_device_;
  SetClipBox(BoxOf(m.Apply({box.left, box.top}), m.Apply({box.right, box.bottom})), mode);
}

void Player::ResetClip() {
  state_.has_clip = false;
  clip_dirty_ = true;
}

void Player::OffsetClip(double dx, double dy) {
  if (!state_.has_clip) return;
  // An offset is a distance, so only the matrix's linear part applies; its translation would shift
  // the clip a second time.
  const long long ox = ToPixel(to_device_.a * dx + to_device_.c * dy),
                  oy = ToPixel(to_device_.b * dx + to_device_.d * dy);
  state_.clip = IBox{state_.clip.left + ox, state_.clip.top + oy, state_.clip.right + ox,
                     state_.clip.bottom + oy};
  clip_dirty_ = true;
}

IBox Player::ClipBox() const {
  // The page bounds hold even for a copied clip, so a record can't open up drawing outside them.
  return state_.has_clip ? Intersect(page_clip_, state_.clip) : page_clip_;
}

void Player::ApplyClip() {
  if (!clip_dirty_) return;
  const IBox c = ClipBox();
  // An empty clip needs a real empty region, because SelectClipRgn with a null handle removes
  // clipping altogether.
  HRGN r = c.Empty() ? CreateRectRgn(0, 0, 0, 0)
                     : CreateRectRgn(static_cast<int>(c.left), static_cast<int>(c.top),
                                     static_cast<int>(c.right), static_cast<int>(c.bottom));
  if (r != nullptr) {
    SelectClipRgn(dc_, r);
    // SelectClipRgn works on a copy of the region, so this one is still ours to delete.
    DeleteObject(r);
  }
  clip_dirty_ = false;
}

}  // namespace platform::picture::detail
