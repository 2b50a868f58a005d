// page_output.h: what saving and printing a page share: the clamped block
// of a page and its copy in a memory bitmap, the save dialog and its name
// rules, and the save and print of a known window that the window menu
// uses. Depends on the hub (winvek_internal.h).
#pragma once

#include <optional>
#include <string>

#include "graphics/winvek_internal.h"
#include "platform/dialog/dialog.h"

namespace vek {

// A block of a page in viewport coordinates: its top-left corner and size.
struct Block {
  int left;
  int top;
  int width;
  int height;
};

// Clamps a rectangle to a window's page size: left to 0 .. width - 1, top
// and bottom to 0 .. height, right to 0 .. width, so that a rectangle
// reaching past the page gives a block one column and one row larger.
Block ClampBlock(const WindowData& w, int left, int top, int right, int bottom);

// A block of a page copied into a memory bitmap of its own. Whatever of the
// block lies beyond the page stays black (the new bitmap's pixels).
class BlockCopy {
 public:
  BlockCopy(platform::HDC page, const Block& block);
  ~BlockCopy();
  BlockCopy(const BlockCopy&) = delete;
  BlockCopy& operator=(const BlockCopy&) = delete;
  platform::HDC dc() const { return dc_; }
  platform::HBITMAP bitmap() const { return bitmap_; }
  // The copy's pixels; empty when the bitmap could not be made.
  platform::PixelView view() const;

 private:
  platform::HDC dc_;
  platform::HBITMAP bitmap_;
  platform::HGDIOBJ old_;
};

// The page a save or print reads: the active page, or the visual one.
inline platform::HDC SourcePage(const WindowData& w, bool active) {
  return w.pageDC[(active ? w.activePage : w.visualPage).load(std::memory_order_relaxed)];
}

// The file name the save dialog's answer stands for: ".BMP" is added to a
// name of 3 characters or less, and to one of at most 255 whose fourth-last
// character is not a dot; a longer name is kept as it is.
std::string SaveDialogName(std::string chosen);
// What the save dialog asks: the bitmap entry, then the other formats a
// name can ask for; the overwrite question is about SaveDialogName's file.
platform::dialog::FileRequest SaveRequest();
// What the open dialog of readimagefile asks: the classic entry, then every
// kind of picture the picture service reads, then every file.
platform::dialog::FileRequest OpenPictureRequest();
// The save dialog, its answer with the name rules applied; nothing when
// cancelled.
std::optional<std::string> AskSaveName();

// Runs op(window, lock) under the drawing lock of window `hwnd`, or of the
// current window when it is null (raising the no-current-window error when
// there is none). A window closed meanwhile: by handle, nothing is done; the
// current one, the call starts over as one made after the close.
template <typename Op>
void WithWindowPages(platform::HWND hwnd, Op&& op) {
  if (hwnd == nullptr) {
    WithPages(op);
    return;
  }
  WindowData* w = VEK__GetWindowDataPtr(hwnd);
  if (w == nullptr) return;
  PageLock lock(*w);
  if (lock.open()) op(*w, lock);
}

// writeimagefile after its dialog: saves the block of window `hwnd` (null:
// the current window), showing the error box when that fails.
void SavePageBlock(platform::HWND hwnd, const std::string& name, int left, int top, int right,
                   int bottom, bool active);
// printimage, dialog included, of window `hwnd` (null: the current window).
void PrintImage(platform::HWND hwnd, const char* title, double widthInches, double leftInches,
                double topInches, int left, int top, int right, int bottom, bool active);

}  // namespace vek
