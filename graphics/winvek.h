// winvek.h: the public interface of the VEK graphics library.
// Open windows, set colours and styles, draw lines, arcs, filled shapes and
// text, capture and put image blocks, read the keyboard and the mouse. Every
// function acts on the current window (the one opened or selected last).
//
// Sections: 1 constants  2 query records  3 windows and pages
//           4 legacy driver entry  5 keyboard and mouse  6 colours and styles
//           7 viewport and position  8 drawing  9 image blocks  10 text
#ifndef WINVEK_H
#define WINVEK_H

#include <sstream>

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
int initwindow(int width, int height, const char* title = "Windows VEK", int left = 0,
               int top = 0, bool dbflag = false, bool closeflag = true);
void closegraph(int window = WINDOW_ALL);
int getcurrentwindow();
void setcurrentwindow(int window);
void showerrorbox(const char* message = nullptr);
void graphdefaults();

int getactivepage();
void setactivepage(int page);
int getvisualpage();
void setvisualpage(int page);
void swapbuffers();
void refreshvek(int x1, int y1, int x2, int y2);
void refreshallvek();
bool getrefreshingvek();
void setrefreshingvek(bool value);

// ===== 4. Legacy driver entry ==============================================

void initgraph(int* driver, int* mode, const char* path);
void detectgraph(int* driver, int* mode);
char* getdrivername();
int getgraphmode();
int getmaxmode();
char* getmodename(int mode);
void getmoderange(int driver, int* lowest, int* highest);
void setgraphmode(int mode);
void restorecrtmode();
const char* grapherrormsg(int code);
int graphresult();
void getaspectratio(int* x, int* y);
void setaspectratio(int x, int y);

// ===== 5. Keyboard and mouse ================================================

int getch();
int kbhit();
void delay(int milliseconds);

bool ismouseclick(int kind);
// Takes the oldest recorded event of a kind; (-1, -1) when there is none.
void getmouseclick(int kind, int& x, int& y);
void clearmouseclick(int kind);
int mousex();
int mousey();
void registermousehandler(int kind, void (*handler)(int x, int y));
// true: keep every event of the kind; false: keep only the newest.
void setmousequeuestatus(int kind, bool status = true);

// ===== 6. Colours and styles ================================================

int converttorgb(int color);
int COLOR(int red, int green, int blue);
int getmaxcolor();
void setcolor(int color);
int getcolor();
void setbkcolor(int color);
int getbkcolor();
int getdisplaycolor(int color);

void setlinestyle(int style, unsigned pattern, int thickness);
void getlinesettings(LineSettings* settings);
void setwritemode(int mode);
void setfillstyle(int style, int color);
void setfillpattern(const char* pattern, int color);
void getfillsettings(FillSettings* settings);
void getfillpattern(char* pattern);

// ===== 7. Viewport, position and sizes =======================================

void setviewport(int left, int top, int right, int bottom, int clip);
void getviewsettings(ViewportSettings* settings);
void moveto(int x, int y);
void moverel(int dx, int dy);
int getx();
int gety();
int getmaxx();
int getmaxy();
int getwindowwidth();
int getwindowheight();
int getmaxwidth();
int getmaxheight();
void getarccoords(ArcCoords* coords);

// ===== 8. Drawing ===========================================================

void line(int x1, int y1, int x2, int y2);
void lineto(int x, int y);
void linerel(int dx, int dy);
void rectangle(int left, int top, int right, int bottom);
void drawpoly(int n, const int* points);
void putpixel(int x, int y, int color);
int getpixel(int x, int y);
void circle(int x, int y, int radius);
void arc(int x, int y, int start, int end, int radius);
void ellipse(int x, int y, int start, int end, int xradius, int yradius);

void bar(int left, int top, int right, int bottom);
void bar3d(int left, int top, int right, int bottom, int depth, int topflag);
void fillellipse(int x, int y, int xradius, int yradius);
void fillpoly(int n, const int* points);
void pieslice(int x, int y, int start, int end, int radius);
void sector(int x, int y, int start, int end, int xradius, int yradius);
void floodfill(int x, int y, int border);
void cleardevice();
void clearviewport();

// ===== 9. Image blocks ======================================================

unsigned imagesize(int left, int top, int right, int bottom);
void getimage(int left, int top, int right, int bottom, void* bitmap);
void putimage(int left, int top, const void* bitmap, int op);

// ===== 10. Text =============================================================

void settextstyle(int font, int direction, int charsize);
void setusercharsize(int multx, int divx, int multy, int divy);
void settextjustify(int horiz, int vert);
void gettextsettings(TextSettings* settings);
void outtext(const char* text);
void outtextxy(int x, int y, const char* text);
int textwidth(const char* text);
int textheight(const char* text);
// The library's output stream: write into it with <<, show it with outstream.
extern std::ostringstream vekout;
// Writes the stream's text line by line from (x, y), then empties it.
void outstreamxy(int x, int y, std::ostringstream& out = vekout);
void outstream(std::ostringstream& out = vekout);

#endif  // WINVEK_H
