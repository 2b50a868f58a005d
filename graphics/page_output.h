// page_output.h: what saving and printing a page share: the clamped block
// of a page and its copy in a memory bitmap, the save dialog's name rules,
// and the two entries the window menu calls.
// Depends on winvek_internal.h.
#pragma once

#include <string>

#include "graphics/winvek_internal.h"

// A block of a page in viewport coordinates: its top-left corner and size.
struct VEK__Block {
  int left;
  int top;
  int width;
  int height;
};

// Clamps a rectangle to a window's page size: left to 0 .. width - 1, top
// and bottom to 0 .. height, right to 0 .. width, so that a rectangle
// reaching past the page gives a block one column and one row larger.
VEK__Block VEK__ClampBlock(const WindowData* data, int left, int top, int right, int bottom);

// A block of a page copied into a memory bitmap of its own. Whatever of the
// block lies beyond the page stays black (the new bitmap's pixels).
class VEK__BlockCopy {
 public:
  VEK__BlockCopy(platform::HDC page, const VEK__Block& block);
  ~VEK__BlockCopy();
  VEK__BlockCopy(const VEK__BlockCopy&) = delete;
  VEK__BlockCopy& operator=(const VEK__BlockCopy&) = delete;
  platform::HDC dc() const { return dc_; }
  platform::HBITMAP bitmap() const { return bitmap_; }

 private:
  platform::HDC dc_;
  platform::HBITMAP bitmap_;
  platform::HGDIOBJ old_;
};

// The file name the save dialog's answer stands for: ".BMP" is added to a
// name of 3 characters or less, and to one of at most 255 whose fourth-last
// character is not a dot; a longer name is kept as it is.
std::string VEK__SaveDialogName(std::string chosen);

// writeimagefile and printimage for a known window (the window menu).
void VEK__SaveImage(const char* fileName, int left, int top, int right, int bottom, bool active,
                    platform::HWND hwnd);
void VEK__PrintImage(const char* title, double widthInches, double leftInches, double topInches,
                     int left, int top, int right, int bottom, bool active, platform::HWND hwnd);
