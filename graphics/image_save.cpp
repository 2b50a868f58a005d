// Saving a block of a page to a file: the save dialog and its name rules,
// the clamped block, and the file in the format its name asks for (PNG,
// JPEG, GIF; otherwise a bitmap file as the bitmap-file routines write it).
// A save that fails says why in the error box.
// Depends on the hub, page_output.h, the dialog service and the picture
// writers (platform/picture/encode).
#include <algorithm>
#include <string>

#include "graphics/page_output.h"
#include "platform/dialog/dialog.h"
#include "platform/picture/encode/encode.h"

using namespace platform;

namespace vek {

std::string SaveDialogName(std::string chosen) {
  const std::size_t n = chosen.size();
  if (n <= 3 || (chosen[n - 4] != '.' && n <= 255)) chosen += ".BMP";
  return chosen;
}

// The bitmap entry first, then the other formats a name can ask for. JPEG
// is offered as .jpg only: the name rule above makes "a.jpeg" a bitmap
// file "a.jpeg.BMP".
dialog::FileRequest SaveRequest() {
  dialog::FileRequest request;
  request.mode = dialog::FileMode::Save;
  request.filters = {{"Bitmap files (*.bmp)", {"*.BMP"}},
                     {"PNG pictures (*.png)", {"*.PNG"}},
                     {"JPEG pictures (*.jpg)", {"*.JPG"}},
                     {"GIF pictures (*.gif)", {"*.GIF"}}};
  request.confirm_overwrite = true;
  request.written_as = SaveDialogName;
  return request;
}

std::optional<std::string> AskSaveName() {
  const dialog::FileRequest request = SaveRequest();
  std::optional<std::string> chosen = dialog::AskFile(request);
  if (!chosen) return std::nullopt;
  return SaveDialogName(std::move(*chosen));
}

void SavePageBlock(HWND hwnd, const std::string& name, int left, int top, int right, int bottom,
                   bool active) {
  std::string failure;
  WithWindowPages(hwnd, [&](WindowData& w, PageLock&) {
    const Block block = ClampBlock(w, left, top, right, bottom);
    BlockCopy copy(SourcePage(w, active), block);
    if (!encode::WritePicture(name, encode::PictureFormatOf(name), copy.view())) {
      failure = LastErrorReason();
    }
  });
  // Shown once the page is free again: a message box waits for the user.
  if (!failure.empty()) {
    const std::string text = "The picture could not be saved as \"" + name + "\": " + failure;
    ShowErrorBox(text.c_str());
  }
}

// ---- Blocks -------------------------------------------------------------------------

Block ClampBlock(const WindowData& w, int left, int top, int right, int bottom) {
  left = std::clamp(left, 0, std::max(w.width - 1, 0));
  top = std::clamp(top, 0, w.height);
  right = std::clamp(right, 0, w.width);
  bottom = std::clamp(bottom, 0, w.height);
  return {left, top, std::abs(right - left) + 1, std::abs(bottom - top) + 1};
}

BlockCopy::BlockCopy(HDC page, const Block& block)
    : dc_(CreateCompatibleDC(page)),
      bitmap_(CreateCompatibleBitmap(page, block.width, block.height)) {
  old_ = SelectObject(dc_, bitmap_);
  BitBlt(dc_, 0, 0, block.width, block.height, page, block.left, block.top, SRCCOPY);
}

PixelView BlockCopy::view() const {
  PixelView view;
  if (bitmap_ != nullptr && bitmap_->bits_pixel == 32) {
    view = {bitmap_->pixels, bitmap_->width, bitmap_->height, bitmap_->stride};
  }
  return view;
}

BlockCopy::~BlockCopy() {
  SelectObject(dc_, old_);
  platform::DeleteObject(bitmap_);  // the platform's, not the public overload for bitmaps
  DeleteDC(dc_);
}

}  // namespace vek

void writeimagefile(const char* fileName, int left, int top, int right, int bottom, bool active,
                    HWND hwnd) {
  std::string name;
  if (fileName == nullptr) {
    std::optional<std::string> chosen = vek::AskSaveName();
    if (!chosen) return;
    name = std::move(*chosen);
  } else {
    name = fileName;
  }
  vek::SavePageBlock(hwnd, name, left, top, right, bottom, active);
}
