// legacy.cpp: the classic driver entry mapped onto windows: initgraph turns a
// driver and a mode into a window size, the driver and mode queries answer
// fixed values, and the error code and aspect ratio live in the window record.
// Depends on the hub, the window opening of windows.cpp and the defaults
// and clearing of defaults.cpp and drawing.cpp (drawing_internal.h).
#include <cstdio>

#include "graphics/drawing_internal.h"

using namespace vek;

namespace {

struct Size {
  int width;
  int height;
};

// Window size by driver and mode; drivers outside 0 to 10 are sized as
// driver 1 by the caller.
Size mode_size(int driver, int mode) {
  switch (driver) {
    case 1:
      if (mode >= 0 && mode <= 3) return {320, 200};
      if (mode == 4) return {640, 200};
      return {0, 0};
    case 2:
    case 8:
      if (mode >= 0 && mode <= 3) return {320, 200};
      if (mode == 4) return {640, 200};
      if (mode == 5) return driver == 2 ? Size{640, 480} : Size{640, 400};
      return {0, 0};
    case 3:
    case 4:
      if (mode == 0) return {640, 200};
      if (mode == 1) return {640, 350};
      return {0, 0};
    case 5:
      return {640, 350};
    case 6:
      if (mode == 0) return {640, 480};
      if (mode == 1) return {1024, 768};
      return {0, 0};
    case 7:
      return {348, 0};
    case 9:
      if (mode == 0) return {640, 200};
      if (mode == 1) return {640, 350};
      if (mode == 2) return {640, 480};
      return {0, 0};
    case 10:
      return {720, 350};
    default:
      return {0, 0};
  }
}

const char* const kErrorMessages[16] = {
    "No error",
    "Graphics not installed",
    "Graphics hardware not detected",
    "Device driver not found",
    "Invalid device driver file",
    "Insufficient memory to load driver",
    "Out of memory in scan fill",
    "Out of memory in flood fill",
    "Font file not found",
    "Not enough meory to load font",
    "Invalid mode for selected driver",
    "Graphics error",
    "Graphics I/O error",
    "Invalid font file",
    "Invalid font number",
    "Invalid device number",
};

char driver_name[] = "EGAVGA";
// Room for two full int32 values and the suffix: the text never overflows,
// whatever the window size.
char mode_name[40];

}  // namespace

// A null driver pointer is read as detection and a null mode pointer as mode
// 0; neither is written then.
void initgraph(int* driver, int* mode, const char* /*path*/) {
  int d = driver ? *driver : DETECT;
  int m = mode ? *mode : 0;
  if (d == DETECT) {
    d = VGA;
    m = VGAHI;
    if (driver) *driver = d;
    if (mode) *mode = m;
  }
  const bool known = d >= 0 && d <= 10;
  const Size size = mode_size(known ? d : CGA, m);
  const int n = OpenWindow(size.width, size.height, "Windows VEK", 0, 0, false, true);
  if (known) return;
  // On the window just opened, not on whatever is current by now.
  if (std::shared_ptr<WindowData> w = WindowRecord(n)) w->errorCode = grInvalidDriver;
}

void detectgraph(int* driver, int* mode) {
  if (driver) *driver = VGA;
  if (mode) *mode = VGAHI;
}

char* getdrivername() {
  return driver_name;
}

int getgraphmode() {
  return VGAHI;
}

int getmaxmode() {
  return VGAHI;
}

char* getmodename(int /*mode*/) {
  const WindowData* data = VEK__GetWindowDataPtr();
  std::snprintf(mode_name, sizeof mode_name, "%d*%d VGAHI", data->width, data->height);
  return mode_name;
}

void getmoderange(int driver, int* lowest, int* highest) {
  WindowData* data = VEK__GetWindowDataPtr();
  static constexpr int kRanges[11][2] = {{-1, -1}, {0, 4}, {0, 5}, {0, 1}, {0, 1}, {3, 3},
                                         {0, 1},   {0, 0}, {0, 5}, {0, 2}, {0, 0}};
  int low = -1;
  int high = -1;
  if (driver == -1) {
    low = 0;
    high = 2;
  } else if (driver >= 1 && driver <= 10) {
    low = kRanges[driver][0];
    high = kRanges[driver][1];
  } else {
    data->errorCode = grInvalidDriver;
  }
  if (lowest) *lowest = low;
  if (highest) *highest = high;
}

void setgraphmode(int /*mode*/) {
  WithPages([](WindowData& w, PageLock& lock) {
    ResetDefaults(w, lock);
    ClearDevice(w, lock);
  });
}

void restorecrtmode() {}

const char* grapherrormsg(int code) {
  if (code > 0 || code < -15) return nullptr;
  return kErrorMessages[-code];
}

int graphresult() {
  WindowData* data = VEK__GetWindowDataPtr();
  const int code = data->errorCode;
  data->errorCode = grOk;
  return code;
}

void getaspectratio(int* x, int* y) {
  const WindowData* data = VEK__GetWindowDataPtr();
  if (x) *x = data->aspectX;
  if (y) *y = data->aspectY;
}

void setaspectratio(int x, int y) {
  WindowData* data = VEK__GetWindowDataPtr();
  data->aspectX = x;
  data->aspectY = y;
}
