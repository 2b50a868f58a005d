// Small memory surfaces for the drawing tests: a context with a bitmap of a
// given size cleared to one colour, and helpers to read it back.
// Depends on gdi.h and GoogleTest.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"

namespace gditest {

using namespace platform;

// A memory context with its own bitmap; everything is released at the end.
class Page {
 public:
  Page(int width, int height, COLORREF fill = RGB(255, 255, 255)) : w_(width), h_(height) {
    dc_ = CreateCompatibleDC(nullptr);
    bmp_ = CreateCompatibleBitmap(dc_, width, height);
    old_ = SelectObject(dc_, bmp_);
    Clear(fill);
  }
  ~Page() {
    SelectObject(dc_, old_);
    SelectObject(dc_, GetStockObject(BLACK_PEN));
    SelectObject(dc_, GetStockObject(WHITE_BRUSH));
    for (HGDIOBJ o : owned_) DeleteObject(o);
    DeleteObject(bmp_);
    DeleteDC(dc_);
  }
  Page(const Page&) = delete;
  Page& operator=(const Page&) = delete;

  HDC dc() const { return dc_; }
  HBITMAP bitmap() const { return bmp_; }
  int width() const { return w_; }
  int height() const { return h_; }

  void Clear(COLORREF c) {
    for (int y = 0; y < h_; ++y) {
      for (int x = 0; x < w_; ++x) bmp_->row(y)[x] = ColorToPixel(c);
    }
  }
  // Raw surface pixel (0x00RRGGBB) at device coordinates.
  std::uint32_t At(int x, int y) const { return bmp_->row(y)[x]; }
  COLORREF ColorAt(int x, int y) const { return PixelToColor(At(x, y)); }
  std::vector<std::uint32_t> Pixels() const {
    std::vector<std::uint32_t> v;
    for (int y = 0; y < h_; ++y) v.insert(v.end(), bmp_->row(y), bmp_->row(y) + w_);
    return v;
  }
  // Pen and brush owned by the page, selected at once.
  void Pen(HPEN pen) {
    owned_.push_back(pen);
    SelectObject(dc_, pen);
  }
  void Brush(HBRUSH brush) {
    owned_.push_back(brush);
    SelectObject(dc_, brush);
  }
  // Pixels whose colour is c, as a string picture of '#' and '.'.
  std::string Picture(COLORREF c, int x0, int y0, int x1, int y1) const {
    std::string s;
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x) s += ColorAt(x, y) == c ? '#' : '.';
      s += '\n';
    }
    return s;
  }
  int Count(COLORREF c) const {
    int n = 0;
    for (int y = 0; y < h_; ++y) {
      for (int x = 0; x < w_; ++x) n += ColorAt(x, y) == c;
    }
    return n;
  }

 private:
  int w_, h_;
  HDC dc_;
  HBITMAP bmp_;
  HGDIOBJ old_;
  std::vector<HGDIOBJ> owned_;
};

// The library's pen: geometric, square caps, bevel joins, a dash list.
inline HPEN GeometricPen(int width, COLORREF c, std::vector<DWORD> dashes = {16, 0}) {
  return ExtCreatePen(PS_GEOMETRIC | PS_USERSTYLE | PS_ENDCAP_SQUARE | PS_JOIN_BEVEL,
                      static_cast<DWORD>(width), c, static_cast<DWORD>(dashes.size()),
                      dashes.data());
}

}  // namespace gditest
