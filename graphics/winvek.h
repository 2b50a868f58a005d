// winvek.h: the public interface of the VEK graphics library.
// Open windows, set colours and styles, draw lines, arcs, filled shapes and
// text, capture and put image blocks, read the keyboard and the mouse, read
// pictures, save and print pages, work with device-independent bitmaps.
// Every function acts on the current window (the one opened or selected
// last), which is one for the whole process.
//
// Sections: 0 handles  1 constants  2 query records  3 windows and pages
//           4 legacy driver entry  5 keyboard and mouse  6 colours and styles
//           7 viewport and position  8 drawing  9 image blocks  10 text
//           11 device-independent bitmaps and bitmap files
//           12 saving and printing pages  13 picture files
#ifndef WINVEK_H
#define WINVEK_H

#include <sstream>

// Marks what the shared library exports: the public interface and nothing
// else (the library is built with hidden visibility).
#ifndef VEK_API
#define VEK_API __attribute__((visibility("default")))
#endif

// ===== 0. Handles ===========================================================

// Opaque handles of the library's objects: windows, device contexts, bitmaps,
// palettes and movable memory blocks. Programs pass them back unchanged
// (winvek_handles.h).
#include "winvek_handles.h"

// ===== 1. Constants =========================================================

// Window numbers with a fixed meaning.
constexpr int WINDOW_CURRENT = -1;  // closegraph: the current window
constexpr int WINDOW_ALL = -2;      // closegraph: every open window
constexpr int WINDOW_NONE = -3;     // getcurrentwindow: there is none

// The sixteen palette colours.
enum VekColor {
  BLACK, BLUE, GREEN, CYAN, RED, MAGENTA, BROWN, LIGHTGRAY,
  DARKGRAY, LIGHTBLUE, LIGHTGREEN, LIGHTCYAN, LIGHTRED, LIGHTMAGENTA, YELLOW, WHITE
};

// Line styles and widths.
enum VekLineStyle { SOLID_LINE, DOTTED_LINE, CENTER_LINE, DASHED_LINE, USERBIT_LINE };
enum VekLineWidth { NORM_WIDTH = 1, THICK_WIDTH = 3 };

// Fill styles.
enum VekFillStyle {
  EMPTY_FILL, SOLID_FILL, LINE_FILL, LTSLASH_FILL, SLASH_FILL, BKSLASH_FILL, LTBKSLASH_FILL,
  HATCH_FILL, XHATCH_FILL, INTERLEAVE_FILL, WIDE_DOT_FILL, CLOSE_DOT_FILL, USER_FILL
};

// Put operations (putimage) and write modes (setwritemode).
enum VekPutOp { COPY_PUT, XOR_PUT, OR_PUT, AND_PUT, NOT_PUT };

// Drivers and modes of the legacy entry.
enum VekDriver {
  DETECT, CGA, MCGA, EGA, EGA64, EGAMONO, IBM8514, HERCMONO, ATT400, VGA, PC3270
};
enum VekMode { VGALO, VGAMED, VGAHI };

// Error codes (graphresult).
enum VekError {
  grOk = 0, grNoInitGraph = -1, grNotDetected = -2, grFileNotFound = -3,
  grInvalidDriver = -4, grNoLoadMem = -5, grNoScanMem = -6, grNoFloodMem = -7,
  grFontNotFound = -8, grNoFontMem = -9, grInvalidMode = -10, grError = -11,
  grIOerror = -12, grInvalidFont = -13, grInvalidFontNum = -14, grInvalidDeviceNum = -15
};

// Text justification and direction.
enum VekTextJustify { LEFT_TEXT = 0, CENTER_TEXT = 1, RIGHT_TEXT = 2,
                      BOTTOM_TEXT = 0, TOP_TEXT = 2 };
enum VekTextDirection { HORIZ_DIR = 0, VERT_DIR = 1 };

// Mouse event kinds: the mouse message numbers.
#ifndef VEK_MOUSE_MESSAGES_DEFINED
#define VEK_MOUSE_MESSAGES_DEFINED
constexpr unsigned int WM_MOUSEMOVE = 0x0200;
constexpr unsigned int WM_LBUTTONDOWN = 0x0201;
constexpr unsigned int WM_LBUTTONUP = 0x0202;
constexpr unsigned int WM_LBUTTONDBLCLK = 0x0203;
constexpr unsigned int WM_RBUTTONDOWN = 0x0204;
constexpr unsigned int WM_RBUTTONUP = 0x0205;
constexpr unsigned int WM_RBUTTONDBLCLK = 0x0206;
constexpr unsigned int WM_MBUTTONDOWN = 0x0207;
constexpr unsigned int WM_MBUTTONUP = 0x0208;
constexpr unsigned int WM_MBUTTONDBLCLK = 0x0209;
constexpr unsigned int WM_MOUSEWHEEL = 0x020A;
constexpr unsigned int WM_XBUTTONDOWN = 0x020B;
constexpr unsigned int WM_XBUTTONUP = 0x020C;
constexpr unsigned int WM_XBUTTONDBLCLK = 0x020D;
#endif

// ===== 2. Query records =====================================================

struct LineSettings {
  int style;
  unsigned pattern;
  int thickness;
};
struct FillSettings {
  int style;
  int color;
};
struct ViewportSettings {
  int left, top, right, bottom;
  int clip;
};
struct ArcCoords {
  int x, y;
  int xStart, yStart;
  int xEnd, yEnd;
};
struct TextSettings {
  int font;
  int direction;
  int charSize;
  int horiz;
  int vert;
};

// ===== 3. Windows and pages =================================================

// Opens a window with a client area of width by height pixels whose outer
// top-left corner is at (left, top); an empty title gives a window without
// caption. Returns the new window number (0, 1, 2 ...) or -1.
VEK_API int initwindow(int width, int height, const char* title = "Windows VEK", int left = 0,
               int top = 0, bool dbflag = false, bool closeflag = true);
VEK_API void closegraph(int window = WINDOW_ALL);
VEK_API int getcurrentwindow();
VEK_API void setcurrentwindow(int window);
VEK_API void showerrorbox(const char* message = nullptr);
VEK_API void graphdefaults();

VEK_API int getactivepage();
VEK_API void setactivepage(int page);
VEK_API int getvisualpage();
VEK_API void setvisualpage(int page);
VEK_API void swapbuffers();
VEK_API void refreshvek(int x1, int y1, int x2, int y2);
VEK_API void refreshallvek();
VEK_API bool getrefreshingvek();
VEK_API void setrefreshingvek(bool value);

// ===== 4. Legacy driver entry ==============================================

VEK_API void initgraph(int* driver, int* mode, const char* path);
VEK_API void detectgraph(int* driver, int* mode);
VEK_API char* getdrivername();
VEK_API int getgraphmode();
VEK_API int getmaxmode();
VEK_API char* getmodename(int mode);
VEK_API void getmoderange(int driver, int* lowest, int* highest);
VEK_API void setgraphmode(int mode);
VEK_API void restorecrtmode();
VEK_API const char* grapherrormsg(int code);
VEK_API int graphresult();
VEK_API void getaspectratio(int* x, int* y);
VEK_API void setaspectratio(int x, int y);

// ===== 5. Keyboard and mouse ================================================

VEK_API int getch();
VEK_API int kbhit();
VEK_API void delay(int milliseconds);

VEK_API bool ismouseclick(int kind);
// Takes the oldest recorded event of a kind; (-1, -1) when there is none.
VEK_API void getmouseclick(int kind, int& x, int& y);
VEK_API void clearmouseclick(int kind);
VEK_API int mousex();
VEK_API int mousey();
VEK_API void registermousehandler(int kind, void (*handler)(int x, int y));
// true: keep every event of the kind; false: keep only the newest.
VEK_API void setmousequeuestatus(int kind, bool status = true);

// ===== 6. Colours and styles ================================================

VEK_API int converttorgb(int color);
VEK_API int COLOR(int red, int green, int blue);
VEK_API int getmaxcolor();
VEK_API void setcolor(int color);
VEK_API int getcolor();
VEK_API void setbkcolor(int color);
VEK_API int getbkcolor();
VEK_API int getdisplaycolor(int color);

VEK_API void setlinestyle(int style, unsigned pattern, int thickness);
VEK_API void getlinesettings(LineSettings* settings);
VEK_API void setwritemode(int mode);
VEK_API void setfillstyle(int style, int color);
VEK_API void setfillpattern(const char* pattern, int color);
VEK_API void getfillsettings(FillSettings* settings);
VEK_API void getfillpattern(char* pattern);

// ===== 7. Viewport, position and sizes =======================================

VEK_API void setviewport(int left, int top, int right, int bottom, int clip);
VEK_API void getviewsettings(ViewportSettings* settings);
VEK_API void moveto(int x, int y);
VEK_API void moverel(int dx, int dy);
VEK_API int getx();
VEK_API int gety();
VEK_API int getmaxx();
VEK_API int getmaxy();
VEK_API int getwindowwidth();
VEK_API int getwindowheight();
VEK_API int getmaxwidth();
VEK_API int getmaxheight();
VEK_API void getarccoords(ArcCoords* coords);

// ===== 8. Drawing ===========================================================

VEK_API void line(int x1, int y1, int x2, int y2);
VEK_API void lineto(int x, int y);
VEK_API void linerel(int dx, int dy);
VEK_API void rectangle(int left, int top, int right, int bottom);
VEK_API void drawpoly(int n, const int* points);
VEK_API void putpixel(int x, int y, int color);
VEK_API int getpixel(int x, int y);
VEK_API void circle(int x, int y, int radius);
VEK_API void arc(int x, int y, int start, int end, int radius);
VEK_API void ellipse(int x, int y, int start, int end, int xradius, int yradius);

VEK_API void bar(int left, int top, int right, int bottom);
VEK_API void bar3d(int left, int top, int right, int bottom, int depth, int topflag);
VEK_API void fillellipse(int x, int y, int xradius, int yradius);
VEK_API void fillpoly(int n, const int* points);
VEK_API void pieslice(int x, int y, int start, int end, int radius);
VEK_API void sector(int x, int y, int start, int end, int xradius, int yradius);
VEK_API void floodfill(int x, int y, int border);
VEK_API void cleardevice();
VEK_API void clearviewport();

// ===== 9. Image blocks ======================================================

VEK_API unsigned imagesize(int left, int top, int right, int bottom);
VEK_API void getimage(int left, int top, int right, int bottom, void* bitmap);
VEK_API void putimage(int left, int top, const void* bitmap, int op);

// ===== 10. Text =============================================================

VEK_API void settextstyle(int font, int direction, int charsize);
VEK_API void setusercharsize(int multx, int divx, int multy, int divy);
VEK_API void settextjustify(int horiz, int vert);
VEK_API void gettextsettings(TextSettings* settings);
VEK_API void outtext(const char* text);
VEK_API void outtextxy(int x, int y, const char* text);
VEK_API int textwidth(const char* text);
VEK_API int textheight(const char* text);
// The library's output stream: write into it with <<, show it with outstream.
VEK_API extern std::ostringstream vekout;
// Writes the stream's text line by line from (x, y), then empties it.
VEK_API void outstreamxy(int x, int y, std::ostringstream& out = vekout);
VEK_API void outstream(std::ostringstream& out = vekout);

// ===== 11. Device-independent bitmaps and bitmap files ======================
//
// A DIB handle (HANDLE) names a movable memory block holding a packed
// device-independent bitmap: the 40-byte information header, the colour
// table and the pixel rows, bottom row first, each row padded to 4 bytes.
// GlobalLock gives the block's bytes (as char*, for FindDIBBits and the
// others), GlobalUnlock lets them go; DestroyDIB frees the block. Bitmaps
// and palettes that these routines return are freed with DeleteObject.

#include <cstddef>

// The bitmap format's records and constants (winvek_dib.h); movable memory
// blocks and opening files (winvek_kernel.h).
#include "winvek_dib.h"
#include "winvek_kernel.h"

// Deleting and describing bitmaps and palettes: DeleteObject and GetObjectA
// (winvek_objects.h).
#include "winvek_objects.h"

// Making and measuring DIBs. CreateDIB rounds the bit count up to 1, 4, 8
// or 24 (above 24: 4) and gives a zero-filled DIB, or null beyond 65535
// pixels a side or 2^28 pixels, or when it cannot be allocated. The others
// take the locked bytes of a DIB.
VEK_API HANDLE CreateDIB(std::uint32_t width, std::uint32_t height, std::uint16_t bits);
VEK_API char* FindDIBBits(char* dib);        // the first pixel row
VEK_API int DIBWidth(char* dib);             // biWidth (bcWidth of a core header)
VEK_API int DIBHeight(char* dib);            // biHeight (bcHeight)
VEK_API std::uint16_t PaletteSize(char* dib);   // bytes of the colour table
VEK_API std::uint32_t DIBNumColors(char* dib);  // colour-table entries

// Palettes and bitmaps. Null in, or any failure, gives null.
VEK_API HPALETTE CreateDIBPalette(HANDLE dib);  // null for a DIB without table
VEK_API HBITMAP DIBToBitmap(HANDLE dib, HPALETTE palette);
VEK_API HANDLE BitmapToDIB(HBITMAP bitmap, HPALETTE palette);
// Colours of the device: 2 to the power of its bits per pixel up to 8 bits,
// 256 (the size of its system palette) on deeper devices such as our 32-bit
// screen; 0 for a null device context.
VEK_API int PalEntriesOnDevice(HDC hdc);
// A new palette holding the screen's system palette (256 entries).
VEK_API HPALETTE GetSystemPalette();
VEK_API HANDLE AllocRoomForDIB(BITMAPINFOHEADER header, HBITMAP bitmap);
// New DIB in another format: bits 1, 4, 8 or 24 with compression BI_RGB,
// 4 with BI_RLE4, 8 with BI_RLE8; bits 0 keeps the DIB's own bit count
// (ChangeBitmapFormat: 0 needs BI_RLE4 or BI_RLE8). Null when refused.
VEK_API HANDLE ChangeDIBFormat(HANDLE dib, std::uint16_t bits, std::uint32_t compression);
VEK_API HANDLE ChangeBitmapFormat(HBITMAP bitmap, std::uint16_t bits, std::uint32_t compression,
                                  HPALETTE palette);

// Bitmap files. SaveDIB returns 0 when written (and when the DIB's header is
// not a 40-byte information header: then nothing is written), 3 when the
// DIB cannot be locked or its block does not hold what its header
// describes, 4 when the file cannot be written, 20 for a null DIB; an
// existing file is replaced only by a complete new one. ReadDIBFile
// reads from an open file positioned at the start of a bitmap file; LoadDIB
// opens the file by name and shows "File not found" when it cannot. Both
// give null for a file that is not a bitmap file we read.
VEK_API int SaveDIB(HANDLE dib, const char* file_name);
VEK_API HANDLE ReadDIBFile(HANDLE file);
VEK_API HANDLE LoadDIB(const char* file_name);
VEK_API int DestroyDIB(HANDLE dib);  // frees the DIB's block; returns 0

// ===== 12. Saving and printing pages =======================================

// Saves the block (left, top)-(right, bottom) of a window's active page
// (active true) or visual page to a file: PNG, JPEG or GIF when the name
// ends in .png, .jpg/.jpeg or .gif (any case), else a bitmap file (BMP).
// With no name the user is asked; hwnd null means the current window. The
// rectangle is held to the page; reaching past it gives one more column and
// row (black). A failed save shows the error box with the reason.
VEK_API void writeimagefile(const char* fileName = nullptr, int left = 0, int top = 0,
                            int right = 2147483647, int bottom = 2147483647, bool active = true,
                            HWND hwnd = nullptr);
// Prints the block on one sheet: the user picks the printer (the first call
// in a process preselects the default one, later calls the last choice, and
// "Save as PDF..." writes the page to a file); the title (null: the
// window's) at (leftInches, topInches), the picture widthInches wide below
// it, its height in proportion. A cancelled dialog prints nothing.
VEK_API void printimage(const char* title = nullptr, double widthInches = 7.0,
                        double leftInches = 0.75, double topInches = 0.75, int left = 0,
                        int top = 0, int right = 2147483647, int bottom = 2147483647,
                        bool active = true, HWND hwnd = nullptr);

// ===== 13. Picture files ====================================================

// Draws a picture file (BMP, GIF, JPEG, PNG, icon or cursor, enhanced
// metafile or metafile; recognised by its contents) stretched into the
// rectangle whose top-left corner is (left, top), |right - left| + 1 pixels
// wide and |bottom - top| + 1 tall, on the active page. A null name asks
// the user with an open dialog. A missing, unreadable or unknown file, or a
// cancelled dialog, draws nothing.
VEK_API void readimagefile(const char* fileName, int left, int top, int right, int bottom);

#endif  // WINVEK_H
