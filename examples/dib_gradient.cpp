// A device-independent bitmap made by hand: a 24-bit gradient is filled in
// pixel by pixel, saved as a bitmap file, loaded back and shown on a window
// pixel by pixel. Any key ends it. The file goes to the folder given as the
// first argument (default: the current folder).
#include <cstdint>
#include <cstdio>
#include <string>

#include <winvek.h>

int main(int argc, char** argv) {
  const int width = 256, height = 128;
  const std::string file = std::string(argc > 1 ? argv[1] : ".") + "/gradient.bmp";

  // Rows are stored bottom row first, 3 bytes per pixel (blue, green, red),
  // each row padded to a multiple of 4 bytes.
  HANDLE dib = CreateDIB(width, height, 24);
  if (dib == nullptr) return 1;
  char* bytes = static_cast<char*>(GlobalLock(dib));
  auto* rows = reinterpret_cast<std::uint8_t*>(FindDIBBits(bytes));
  const int stride = (width * 3 + 3) / 4 * 4;
  for (int y = 0; y < height; ++y) {
    std::uint8_t* row = rows + (height - 1 - y) * stride;  // y counts from the top
    for (int x = 0; x < width; ++x) {
      row[3 * x] = static_cast<std::uint8_t>(255 - x);    // blue fades out to the right
      row[3 * x + 1] = static_cast<std::uint8_t>(y * 2);  // green grows downwards
      row[3 * x + 2] = static_cast<std::uint8_t>(x);      // red grows to the right
    }
  }
  GlobalUnlock(dib);
  const int saved = SaveDIB(dib, file.c_str());
  DestroyDIB(dib);
  if (saved != 0) {
    std::fprintf(stderr, "could not save %s (status %d)\n", file.c_str(), saved);
    return 1;
  }

  HANDLE loaded = LoadDIB(file.c_str());  // shows "File not found" if it is gone
  if (loaded == nullptr) return 1;
  bytes = static_cast<char*>(GlobalLock(loaded));
  const int w = DIBWidth(bytes), h = DIBHeight(bytes);
  rows = reinterpret_cast<std::uint8_t*>(FindDIBBits(bytes));

  initwindow(w + 40, h + 60, "Gradient DIB");
  setrefreshingvek(false);  // draw every pixel, then show them at once
  for (int y = 0; y < h; ++y) {
    const std::uint8_t* row = rows + (h - 1 - y) * stride;
    for (int x = 0; x < w; ++x) {
      putpixel(20 + x, 20 + y, COLOR(row[3 * x + 2], row[3 * x + 1], row[3 * x]));
    }
  }
  GlobalUnlock(loaded);
  DestroyDIB(loaded);
  outtextxy(20, h + 30, "Saved, loaded and shown. Press a key.");
  refreshallvek();
  setrefreshingvek(true);
  getch();
  closegraph();
  return 0;
}
