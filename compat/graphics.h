/* graphics.h: the classic header of this interface, for existing programs
 * in C and C++. From C++11 on it is the library's own interface (winvek.h);
 * from C and C++98 the same functions through entry points with C linkage.
 * Either way it adds the conventional extras: font names, the lower-case
 * query records, the palette calls, colour-value helpers, and the old
 * standard-library extras itoa, ltoa, random and randomize.
 * Depends on vek_compat.h and <stdlib.h>; never on <math.h>, so that
 * programs may keep globals such as y0 and y1. */
#ifndef VEK_COMPAT_GRAPHICS_H
#define VEK_COMPAT_GRAPHICS_H

/* Before the random() macro below, so that the C library's own random()
 * is declared under its own name. */
#include <stdlib.h>

#include "vek_compat.h"
#include "windows.h"

/* ===== 1. The interface of winvek.h, for C and C++98 ===================== */
#if !VEK_COMPAT_CXX

enum { WINDOW_CURRENT = -1, WINDOW_ALL = -2, WINDOW_NONE = -3 };

enum VekLineStyle { SOLID_LINE, DOTTED_LINE, CENTER_LINE, DASHED_LINE, USERBIT_LINE };
enum VekLineWidth { NORM_WIDTH = 1, THICK_WIDTH = 3 };
enum VekFillStyle {
  EMPTY_FILL, SOLID_FILL, LINE_FILL, LTSLASH_FILL, SLASH_FILL, BKSLASH_FILL, LTBKSLASH_FILL,
  HATCH_FILL, XHATCH_FILL, INTERLEAVE_FILL, WIDE_DOT_FILL, CLOSE_DOT_FILL, USER_FILL
};
enum VekPutOp { COPY_PUT, XOR_PUT, OR_PUT, AND_PUT, NOT_PUT };
enum VekDriver {
  DETECT, CGA, MCGA, EGA, EGA64, EGAMONO, IBM8514, HERCMONO, ATT400, VGA, PC3270
};
enum VekMode { VGALO, VGAMED, VGAHI };
enum VekError {
  grOk = 0, grNoInitGraph = -1, grNotDetected = -2, grFileNotFound = -3,
  grInvalidDriver = -4, grNoLoadMem = -5, grNoScanMem = -6, grNoFloodMem = -7,
  grFontNotFound = -8, grNoFontMem = -9, grInvalidMode = -10, grError = -11,
  grIOerror = -12, grInvalidFont = -13, grInvalidFontNum = -14, grInvalidDeviceNum = -15
};
enum VekTextJustify { LEFT_TEXT = 0, CENTER_TEXT = 1, RIGHT_TEXT = 2,
                      BOTTOM_TEXT = 0, TOP_TEXT = 2 };
enum VekTextDirection { HORIZ_DIR = 0, VERT_DIR = 1 };

#ifndef VEK_MOUSE_MESSAGES_DEFINED
#define VEK_MOUSE_MESSAGES_DEFINED
enum {
  WM_MOUSEMOVE = 0x0200, WM_LBUTTONDOWN = 0x0201, WM_LBUTTONUP = 0x0202,
  WM_LBUTTONDBLCLK = 0x0203, WM_RBUTTONDOWN = 0x0204, WM_RBUTTONUP = 0x0205,
  WM_RBUTTONDBLCLK = 0x0206, WM_MBUTTONDOWN = 0x0207, WM_MBUTTONUP = 0x0208,
  WM_MBUTTONDBLCLK = 0x0209, WM_MOUSEWHEEL = 0x020A, WM_XBUTTONDOWN = 0x020B,
  WM_XBUTTONUP = 0x020C, WM_XBUTTONDBLCLK = 0x020D
};
#endif

#endif /* !VEK_COMPAT_CXX */

/* ===== 2. Conventional names ============================================== */

enum VekFontName {
  DEFAULT_FONT = 0, TRIPLEX_FONT = 1, SMALL_FONT = 2, SANS_SERIF_FONT = 3, GOTHIC_FONT = 4,
  SCRIPT_FONT = 5, SIMPLEX_FONT = 6, TRIPLEX_SCR_FONT = 7, COMPLEX_FONT = 8,
  EUROPEAN_FONT = 9, BOLD_FONT = 10
};
enum { USER_CHAR_SIZE = 0 };

/* Colour numbers of the 64-colour palette hardware, as setpalette takes them. */
enum VekEgaColor {
  EGA_BLACK = 0, EGA_BLUE = 1, EGA_GREEN = 2, EGA_CYAN = 3, EGA_RED = 4, EGA_MAGENTA = 5,
  EGA_BROWN = 20, EGA_LIGHTGRAY = 7, EGA_DARKGRAY = 56, EGA_LIGHTBLUE = 57,
  EGA_LIGHTGREEN = 58, EGA_LIGHTCYAN = 59, EGA_LIGHTRED = 60, EGA_LIGHTMAGENTA = 61,
  EGA_YELLOW = 62, EGA_WHITE = 63
};

#define MAXCOLORS 15

/* The query records under their conventional names and field names. */
struct linesettingstype {
  int linestyle;
  unsigned upattern;
  int thickness;
};
struct fillsettingstype {
  int pattern;
  int color;
};
struct viewporttype {
  int left, top, right, bottom;
  int clip;
};
struct arccoordstype {
  int x, y;
  int xstart, ystart, xend, yend;
};
struct textsettingstype {
  int font;
  int direction;
  int charsize;
  int horiz;
  int vert;
};
struct palettetype {
  unsigned char size;
  signed char colors[MAXCOLORS + 1];
};

/* The parts of a colour made with COLOR(r, g, b) when it is no palette
 * number (IS_RGB_COLOR). */
#define IS_RGB_COLOR(v) ((((unsigned)(v)) & 0xFF000000u) == 0x03000000u)
#define RED_VALUE(v) ((int)(((unsigned)(v)) & 0xFFu))
#define GREEN_VALUE(v) ((int)((((unsigned)(v)) >> 8) & 0xFFu))
#define BLUE_VALUE(v) ((int)((((unsigned)(v)) >> 16) & 0xFFu))

/* ===== 3. Functions with C linkage ======================================== */
VEK_C_BEGIN

#if !VEK_COMPAT_CXX
/* Windows and pages. */
int initwindow(int width, int height, const char* title VEK_C_DEFAULT("Windows VEK"),
               int left VEK_C_DEFAULT(0), int top VEK_C_DEFAULT(0),
               int dbflag VEK_C_DEFAULT(0), int closeflag VEK_C_DEFAULT(1))
    VEK_C_AS(initwindow);
void closegraph(int window VEK_C_DEFAULT(WINDOW_ALL)) VEK_C_AS(closegraph);
int getcurrentwindow(void) VEK_C_AS(getcurrentwindow);
void setcurrentwindow(int window) VEK_C_AS(setcurrentwindow);
void showerrorbox(const char* message VEK_C_DEFAULT(0)) VEK_C_AS(showerrorbox);
void graphdefaults(void) VEK_C_AS(graphdefaults);
int getactivepage(void) VEK_C_AS(getactivepage);
void setactivepage(int page) VEK_C_AS(setactivepage);
int getvisualpage(void) VEK_C_AS(getvisualpage);
void setvisualpage(int page) VEK_C_AS(setvisualpage);
void swapbuffers(void) VEK_C_AS(swapbuffers);
void refreshvek(int x1, int y1, int x2, int y2) VEK_C_AS(refreshvek);
void refreshallvek(void) VEK_C_AS(refreshallvek);
int getrefreshingvek(void) VEK_C_AS(getrefreshingvek);
void setrefreshingvek(int value) VEK_C_AS(setrefreshingvek);

/* Legacy driver entry. */
void initgraph(int* driver, int* mode, const char* path) VEK_C_AS(initgraph);
void detectgraph(int* driver, int* mode) VEK_C_AS(detectgraph);
char* getdrivername(void) VEK_C_AS(getdrivername);
int getgraphmode(void) VEK_C_AS(getgraphmode);
int getmaxmode(void) VEK_C_AS(getmaxmode);
char* getmodename(int mode) VEK_C_AS(getmodename);
void getmoderange(int driver, int* lowest, int* highest) VEK_C_AS(getmoderange);
void setgraphmode(int mode) VEK_C_AS(setgraphmode);
void restorecrtmode(void) VEK_C_AS(restorecrtmode);
char* grapherrormsg(int code) VEK_C_AS(grapherrormsg);
int graphresult(void) VEK_C_AS(graphresult);
void getaspectratio(int* x, int* y) VEK_C_AS(getaspectratio);
void setaspectratio(int x, int y) VEK_C_AS(setaspectratio);

/* Keyboard and mouse (getch, kbhit and delay are in vek_compat.h). */
int ismouseclick(int kind) VEK_C_AS(ismouseclick);
void getmouseclick(int kind, int* x, int* y) VEK_C_AS(getmouseclick);
void clearmouseclick(int kind) VEK_C_AS(clearmouseclick);
int mousex(void) VEK_C_AS(mousex);
int mousey(void) VEK_C_AS(mousey);
void registermousehandler(int kind, void (*handler)(int x, int y))
    VEK_C_AS(registermousehandler);
void setmousequeuestatus(int kind, int status VEK_C_DEFAULT(1)) VEK_C_AS(setmousequeuestatus);

/* Colours and styles. */
int converttorgb(int color) VEK_C_AS(converttorgb);
int COLOR(int red, int green, int blue) VEK_C_AS(COLOR);
int getmaxcolor(void) VEK_C_AS(getmaxcolor);
void setcolor(int color) VEK_C_AS(setcolor);
int getcolor(void) VEK_C_AS(getcolor);
void setbkcolor(int color) VEK_C_AS(setbkcolor);
int getbkcolor(void) VEK_C_AS(getbkcolor);
int getdisplaycolor(int color) VEK_C_AS(getdisplaycolor);
void setlinestyle(int style, unsigned pattern, int thickness) VEK_C_AS(setlinestyle);
void getlinesettings(struct linesettingstype* settings) VEK_C_AS(getlinesettings);
void setwritemode(int mode) VEK_C_AS(setwritemode);
void setfillstyle(int style, int color) VEK_C_AS(setfillstyle);
void setfillpattern(const char* pattern, int color) VEK_C_AS(setfillpattern);
void getfillsettings(struct fillsettingstype* settings) VEK_C_AS(getfillsettings);
void getfillpattern(char* pattern) VEK_C_AS(getfillpattern);

/* Viewport, position and sizes. */
void setviewport(int left, int top, int right, int bottom, int clip) VEK_C_AS(setviewport);
void getviewsettings(struct viewporttype* settings) VEK_C_AS(getviewsettings);
void moveto(int x, int y) VEK_C_AS(moveto);
void moverel(int dx, int dy) VEK_C_AS(moverel);
int getx(void) VEK_C_AS(getx);
int gety(void) VEK_C_AS(gety);
int getmaxx(void) VEK_C_AS(getmaxx);
int getmaxy(void) VEK_C_AS(getmaxy);
int getwindowwidth(void) VEK_C_AS(getwindowwidth);
int getwindowheight(void) VEK_C_AS(getwindowheight);
int getmaxwidth(void) VEK_C_AS(getmaxwidth);
int getmaxheight(void) VEK_C_AS(getmaxheight);
void getarccoords(struct arccoordstype* coords) VEK_C_AS(getarccoords);

/* Drawing. */
void line(int x1, int y1, int x2, int y2) VEK_C_AS(line);
void lineto(int x, int y) VEK_C_AS(lineto);
void linerel(int dx, int dy) VEK_C_AS(linerel);
void rectangle(int left, int top, int right, int bottom) VEK_C_AS(rectangle);
void drawpoly(int n, const int* points) VEK_C_AS(drawpoly);
void putpixel(int x, int y, int color) VEK_C_AS(putpixel);
int getpixel(int x, int y) VEK_C_AS(getpixel);
void circle(int x, int y, int radius) VEK_C_AS(circle);
void arc(int x, int y, int start, int end, int radius) VEK_C_AS(arc);
void ellipse(int x, int y, int start, int end, int xradius, int yradius) VEK_C_AS(ellipse);
void bar(int left, int top, int right, int bottom) VEK_C_AS(bar);
void bar3d(int left, int top, int right, int bottom, int depth, int topflag) VEK_C_AS(bar3d);
void fillellipse(int x, int y, int xradius, int yradius) VEK_C_AS(fillellipse);
void fillpoly(int n, const int* points) VEK_C_AS(fillpoly);
void pieslice(int x, int y, int start, int end, int radius) VEK_C_AS(pieslice);
void sector(int x, int y, int start, int end, int xradius, int yradius) VEK_C_AS(sector);
void floodfill(int x, int y, int border) VEK_C_AS(floodfill);
void cleardevice(void) VEK_C_AS(cleardevice);
void clearviewport(void) VEK_C_AS(clearviewport);

/* Image blocks. */
unsigned imagesize(int left, int top, int right, int bottom) VEK_C_AS(imagesize);
void getimage(int left, int top, int right, int bottom, void* bitmap) VEK_C_AS(getimage);
void putimage(int left, int top, const void* bitmap, int op) VEK_C_AS(putimage);

/* Text. */
void settextstyle(int font, int direction, int charsize) VEK_C_AS(settextstyle);
void setusercharsize(int multx, int divx, int multy, int divy) VEK_C_AS(setusercharsize);
void settextjustify(int horiz, int vert) VEK_C_AS(settextjustify);
void gettextsettings(struct textsettingstype* settings) VEK_C_AS(gettextsettings);
void outtext(const char* text) VEK_C_AS(outtext);
void outtextxy(int x, int y, const char* text) VEK_C_AS(outtextxy);
int textwidth(const char* text) VEK_C_AS(textwidth);
int textheight(const char* text) VEK_C_AS(textheight);
#else
/* grapherrormsg as the classic signature has it (the C++ one gives a
 * pointer to const); see the macro below. */
char* vek_c_grapherrormsg(int code) VEK_C_AS(grapherrormsg);
#endif /* !VEK_COMPAT_CXX */

/* The palette: the sixteen entries behind the colour numbers 0 to 15.
 * Pixels already drawn keep their colour; drawing after a change uses the
 * new value of an entry. setpalette takes a hardware colour number 0 to 63
 * (EGA_BLACK ... EGA_WHITE) or a COLOR(r, g, b) value; setrgbpalette takes
 * red, green and blue 0 to 255. */
void getpalette(struct palettetype* palette) VEK_C_AS(getpalette);
struct palettetype* getdefaultpalette(void) VEK_C_AS(getdefaultpalette);
int getpalettesize(void) VEK_C_AS(getpalettesize);
void setpalette(int colornum, int color) VEK_C_AS(setpalette);
void setallpalette(const struct palettetype* palette) VEK_C_AS(setallpalette);
void setrgbpalette(int colornum, int red, int green, int blue) VEK_C_AS(setrgbpalette);

/* Old standard-library extras. itoa and ltoa write value in base 2 to 36
 * (a minus sign only in base 10) and return text; random(n) is 0 to n - 1;
 * randomize seeds it from the clock. */
char* itoa(int value, char* text, int base) VEK_C_AS(itoa);
char* ltoa(long value, char* text, int base) VEK_C_AS(ltoa);
char* ultoa(unsigned long value, char* text, int base) VEK_C_AS(ultoa);
int vek_c_random(int n) VEK_C_AS(random);
void randomize(void) VEK_C_AS(randomize);

VEK_C_END

/* ===== 4. Classic forms where C lacks what C++ uses ======================= */
#ifndef __cplusplus

/* initwindow with two to seven arguments, closegraph and showerrorbox with
 * or without one, setmousequeuestatus with one or two. GCC and Clang take
 * variadic macros in C89 too; what -pedantic says of their definitions
 * there is silenced. */
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wvariadic-macros"
#define VEK_C_PICK8_(a1, a2, a3, a4, a5, a6, a7, n, ...) n
#define initwindow(...)                                                          \
  VEK_C_PICK8_(__VA_ARGS__, VEK_C_IW7_, VEK_C_IW6_, VEK_C_IW5_, VEK_C_IW4_, VEK_C_IW3_, \
               VEK_C_IW2_, VEK_C_IW1_, VEK_C_IW0_)(__VA_ARGS__)
#define VEK_C_IW2_(w, h) initwindow(w, h, "Windows VEK", 0, 0, 0, 1)
#define VEK_C_IW3_(w, h, t) initwindow(w, h, t, 0, 0, 0, 1)
#define VEK_C_IW4_(w, h, t, l) initwindow(w, h, t, l, 0, 0, 1)
#define VEK_C_IW5_(w, h, t, l, tp) initwindow(w, h, t, l, tp, 0, 1)
#define VEK_C_IW6_(w, h, t, l, tp, db) initwindow(w, h, t, l, tp, db, 1)
#define VEK_C_IW7_(w, h, t, l, tp, db, c) initwindow(w, h, t, l, tp, db, c)
#define closegraph(...) closegraph(sizeof(#__VA_ARGS__) > 1 ? (__VA_ARGS__ + 0) : WINDOW_ALL)
#define showerrorbox(...) showerrorbox((const char*)(__VA_ARGS__ - 0))
#define setmousequeuestatus(...) \
  VEK_C_PICK8_(__VA_ARGS__, VEK_C_MQX_, VEK_C_MQX_, VEK_C_MQX_, VEK_C_MQX_, VEK_C_MQX_, \
               VEK_C_MQ2_, VEK_C_MQ1_, VEK_C_MQX_)(__VA_ARGS__)
#define VEK_C_MQ1_(kind) setmousequeuestatus(kind, 1)
#define VEK_C_MQ2_(kind, status) setmousequeuestatus(kind, status)
#pragma GCC diagnostic pop

#define random(n) vek_c_random(n)

#else /* C++ */

inline int random(int n) { return vek_c_random(n); }

#if VEK_COMPAT_CXX
/* The old pointer form of the mouse query beside the reference form. */
inline void getmouseclick(int kind, int* x, int* y) {
  int a = -1, b = -1;
  ::getmouseclick(kind, a, b);
  if (x) *x = a;
  if (y) *y = b;
}
#define grapherrormsg(code) vek_c_grapherrormsg(code)

/* The lower-case records beside the library's own. */
inline void getlinesettings(linesettingstype* settings) {
  LineSettings s;
  ::getlinesettings(&s);
  if (settings) {
    settings->linestyle = s.style;
    settings->upattern = s.pattern;
    settings->thickness = s.thickness;
  }
}
inline void getfillsettings(fillsettingstype* settings) {
  FillSettings s;
  ::getfillsettings(&s);
  if (settings) {
    settings->pattern = s.style;
    settings->color = s.color;
  }
}
inline void getviewsettings(viewporttype* settings) {
  ViewportSettings s;
  ::getviewsettings(&s);
  if (settings) {
    settings->left = s.left;
    settings->top = s.top;
    settings->right = s.right;
    settings->bottom = s.bottom;
    settings->clip = s.clip;
  }
}
inline void getarccoords(arccoordstype* coords) {
  ArcCoords s;
  ::getarccoords(&s);
  if (coords) {
    coords->x = s.x;
    coords->y = s.y;
    coords->xstart = s.xStart;
    coords->ystart = s.yStart;
    coords->xend = s.xEnd;
    coords->yend = s.yEnd;
  }
}
inline void gettextsettings(textsettingstype* settings) {
  TextSettings s;
  ::gettextsettings(&s);
  if (settings) {
    settings->font = s.font;
    settings->direction = s.direction;
    settings->charsize = s.charSize;
    settings->horiz = s.horiz;
    settings->vert = s.vert;
  }
}
#else
/* C++98: the reference form of the mouse query beside the pointer form. */
inline void getmouseclick(int kind, int& x, int& y) { getmouseclick(kind, &x, &y); }
#endif /* VEK_COMPAT_CXX */

#endif /* __cplusplus */

#endif /* VEK_COMPAT_GRAPHICS_H */
