// The entry points with C linkage behind compat/graphics.h for C and C++98
// programs: each vek_c_<name> calls the library's C++ function of that name,
// turning int flags into bool, pointers into references and the library's
// query records into the conventional ones.
// Depends on winvek.h and the compatibility headers.
#include "compat/graphics.h"

// Generates an exported wrapper with C linkage around one global C++ function, and most calls
// below are made this way. Control goes straight through: the arguments are passed on in order,
// the result comes back in the same call, and no state, lock or argument check is added. Wrappers
// that convert a flag or a result are written out by hand instead. Both params and args must carry
// their own parentheses, because these keep the commas inside from splitting the macro's four
// arguments. The one return form also serves void, since C++ lets a void function return a void
// call.
#define VEK_C_FORWARD(ret, name, params, args) \
  extern "C" VEK_API ret vek_c_##name params { \
    return ::name args;                        \
  }

// ---- Windows and pages ------------------------------------------------------
extern "C" VEK_API int vek_c_initwindow(int width, int height, const char* title, int left, int top,
                                        int dbflag, int closeflag) {
  // Any nonzero flag counts as true, so 2 or -1 in dbflag asks for the same as 1. The sizes, title
  // and position are passed on unchecked, and the library's int result is returned unaltered.
  return ::initwindow(width, height, title, left, top, dbflag != 0, closeflag != 0);
}
// Expands to a function vek_c_closegraph (int window) whose body is return ::closegraph (window).
// No semicolon follows a use, because the expansion already ends with the closing brace of a
// function body. A function without parameters still needs both empty pairs, as in the next use.
VEK_C_FORWARD(void, closegraph, (int window), (window))
VEK_C_FORWARD(int, getcurrentwindow, (), ())
VEK_C_FORWARD(void, setcurrentwindow, (int window), (window))
VEK_C_FORWARD(void, showerrorbox, (const char* message), (message))
VEK_C_FORWARD(void, graphdefaults, (), ())
VEK_C_FORWARD(int, getactivepage, (), ())
VEK_C_FORWARD(void, setactivepage, (int page), (page))
VEK_C_FORWARD(int, getvisualpage, (), ())
VEK_C_FORWARD(void, setvisualpage, (int page), (page))
VEK_C_FORWARD(void, swapbuffers, (), ())
VEK_C_FORWARD(void, refreshvek, (int x1, int y1, int x2, int y2), (x1, y1, x2, y2))
VEK_C_FORWARD(void, refreshallvek, (), ())
extern "C" VEK_API int vek_c_getrefreshingvek() {
  // The answer is narrowed to exactly 1 or 0, so a caller without a bool type can compare it with
  // either number.
  return ::getrefreshingvek() ? 1 : 0;
}
// Written out because the macro has no place for the test against zero. A caller may pass any int:
// 0 turns the setting off, and 5 turns it on just as 1 does.
extern "C" VEK_API void vek_c_setrefreshingvek(int value) {
  ::setrefreshingvek(value != 0);
}

// ---- Legacy driver entry -------------------------------------------------------
VEK_C_FORWARD(void, initgraph, (int* driver, int* mode, const char* path), (driver, mode, path))
VEK_C_FORWARD(void, detectgraph, (int* driver, int* mode), (driver, mode))
VEK_C_FORWARD(char*, getdrivername, (), ())
VEK_C_FORWARD(int, getgraphmode, (), ())
VEK_C_FORWARD(int, getmaxmode, (), ())
VEK_C_FORWARD(char*, getmodename, (int mode), (mode))
VEK_C_FORWARD(void, getmoderange, (int driver, int* lowest, int* highest),
              (driver, lowest, highest))
VEK_C_FORWARD(void, setgraphmode, (int mode), (mode))
VEK_C_FORWARD(void, restorecrtmode, (), ())
// The messages are constants that no caller is meant to write; the classic
// signature only lacks the const.
char* vek_c_grapherrormsg(int code) {
  // The parentheses around the function name keep a function-like macro of that name from
  // expanding here, since such a macro needs an opening parenthesis right after its name. The cast
  // changes only the type: the caller gets the library's own pointer, not a copy, and must neither
  // write through it nor free it.
  return const_cast<char*>((::grapherrormsg)(code));
}
// No error code is stored on this side, so each call asks the library once and hands on what it
// answers.
VEK_C_FORWARD(int, graphresult, (), ())
VEK_C_FORWARD(void, getaspectratio, (int* x, int* y), (x, y))
VEK_C_FORWARD(void, setaspectratio, (int x, int y), (x, y))

// ---- Keyboard and mouse ---------------------------------------------------------
VEK_C_FORWARD(int, getch, (), ())
VEK_C_FORWARD(int, kbhit, (), ())
VEK_C_FORWARD(void, delay, (int milliseconds), (milliseconds))
extern "C" VEK_API int vek_c_ismouseclick(int kind) {
  // The kind goes through without a range check, and the result is always 1 or 0, never another
  // nonzero value.
  return ::ismouseclick(kind) ? 1 : 0;
}
// Both pointers are handed on as they are, neither tested for null nor read here. Whatever ends up
// in them is written by the library during this call.
extern "C" VEK_API void vek_c_getmouseclick(int kind, int* x, int* y) {
  ::getmouseclick(kind, x, y);
}
// From here on the macro also carries pointers to settings records, point arrays and image blocks;
// only the address is passed, so the caller keeps ownership of the memory. In registermousehandler
// the comma inside the handler's own parameter list does no harm, as it lies within the outer
// parentheses. A new wrapper that takes a flag for a bool should follow setmousequeuestatus and
// compare with 0.
VEK_C_FORWARD(void, clearmouseclick, (int kind), (kind))
VEK_C_FORWARD(int, mousex, (), ())
VEK_C_FORWARD(int, mousey, (), ())
VEK_C_FORWARD(void, registermousehandler, (int kind, void (*handler)(int x, int y)),
              (kind, handler))
extern "C" VEK_API void vek_c_setmousequeuestatus(int kind, int status) {
  ::setmousequeuestatus(kind, status != 0);
}

// ---- Colours and styles -----------------------------------------------------------
VEK_C_FORWARD(int, converttorgb, (int color), (color))
VEK_C_FORWARD(int, COLOR, (int red, int green, int blue), (red, green, blue))
VEK_C_FORWARD(int, getmaxcolor, (), ())
VEK_C_FORWARD(void, setcolor, (int color), (color))
VEK_C_FORWARD(int, getcolor, (), ())
VEK_C_FORWARD(void, setbkcolor, (int color), (color))
VEK_C_FORWARD(int, getbkcolor, (), ())
VEK_C_FORWARD(int, getdisplaycolor, (int color), (color))
VEK_C_FORWARD(void, setlinestyle, (int style, unsigned pattern, int thickness),
              (style, pattern, thickness))
VEK_C_FORWARD(void, getlinesettings, (linesettingstype * settings), (settings))
VEK_C_FORWARD(void, setwritemode, (int mode), (mode))
VEK_C_FORWARD(void, setfillstyle, (int style, int color), (style, color))
VEK_C_FORWARD(void, setfillpattern, (const char* pattern, int color), (pattern, color))
VEK_C_FORWARD(void, getfillsettings, (fillsettingstype * settings), (settings))
VEK_C_FORWARD(void, getfillpattern, (char* pattern), (pattern))

// ---- Viewport, position and sizes ---------------------------------------------------
VEK_C_FORWARD(void, setviewport, (int left, int top, int right, int bottom, int clip),
              (left, top, right, bottom, clip))
VEK_C_FORWARD(void, getviewsettings, (viewporttype * settings), (settings))
VEK_C_FORWARD(void, moveto, (int x, int y), (x, y))
VEK_C_FORWARD(void, moverel, (int dx, int dy), (dx, dy))
VEK_C_FORWARD(int, getx, (), ())
VEK_C_FORWARD(int, gety, (), ())
VEK_C_FORWARD(int, getmaxx, (), ())
VEK_C_FORWARD(int, getmaxy, (), ())
VEK_C_FORWARD(int, getwindowwidth, (), ())
VEK_C_FORWARD(int, getwindowheight, (), ())
VEK_C_FORWARD(int, getmaxwidth, (), ())
VEK_C_FORWARD(int, getmaxheight, (), ())
VEK_C_FORWARD(void, getarccoords, (arccoordstype * coords), (coords))

// ---- Drawing --------------------------------------------------------------------------
VEK_C_FORWARD(void, line, (int x1, int y1, int x2, int y2), (x1, y1, x2, y2))
VEK_C_FORWARD(void, lineto, (int x, int y), (x, y))
VEK_C_FORWARD(void, linerel, (int dx, int dy), (dx, dy))
VEK_C_FORWARD(void, rectangle, (int left, int top, int right, int bottom),
              (left, top, right, bottom))
VEK_C_FORWARD(void, drawpoly, (int n, const int* points), (n, points))
VEK_C_FORWARD(void, putpixel, (int x, int y, int color), (x, y, color))
VEK_C_FORWARD(int, getpixel, (int x, int y), (x, y))
VEK_C_FORWARD(void, circle, (int x, int y, int radius), (x, y, radius))
VEK_C_FORWARD(void, arc, (int x, int y, int start, int end, int radius), (x, y, start, end, radius))
VEK_C_FORWARD(void, ellipse, (int x, int y, int start, int end, int xradius, int yradius),
              (x, y, start, end, xradius, yradius))
VEK_C_FORWARD(void, bar, (int left, int top, int right, int bottom), (left, top, right, bottom))
VEK_C_FORWARD(void, bar3d, (int left, int top, int right, int bottom, int depth, int topflag),
              (left, top, right, bottom, depth, topflag))
VEK_C_FORWARD(void, fillellipse, (int x, int y, int xradius, int yradius), (x, y, xradius, yradius))
VEK_C_FORWARD(void, fillpoly, (int n, const int* points), (n, points))
VEK_C_FORWARD(void, pieslice, (int x, int y, int start, int end, int radius),
              (x, y, start, end, radius))
VEK_C_FORWARD(void, sector, (int x, int y, int start, int end, int xradius, int yradius),
              (x, y, start, end, xradius, yradius))
VEK_C_FORWARD(void, floodfill, (int x, int y, int border), (x, y, border))
VEK_C_FORWARD(void, cleardevice, (), ())
VEK_C_FORWARD(void, clearviewport, (), ())

// ---- Image blocks -----------------------------------------------------------------------
VEK_C_FORWARD(unsigned, imagesize, (int left, int top, int right, int bottom),
              (left, top, right, bottom))
VEK_C_FORWARD(void, getimage, (int left, int top, int right, int bottom, void* bitmap),
              (left, top, right, bottom, bitmap))
VEK_C_FORWARD(void, putimage, (int left, int top, const void* bitmap, int op),
              (left, top, bitmap, op))

// ---- Text -------------------------------------------------------------------------------
VEK_C_FORWARD(void, settextstyle, (int font, int direction, int charsize),
              (font, direction, charsize))
VEK_C_FORWARD(void, setusercharsize, (int multx, int divx, int multy, int divy),
              (multx, divx, multy, divy))
VEK_C_FORWARD(void, settextjustify, (int horiz, int vert), (horiz, vert))
VEK_C_FORWARD(void, gettextsettings, (textsettingstype * settings), (settings))
VEK_C_FORWARD(void, outtext, (const char* text), (text))
VEK_C_FORWARD(void, outtextxy, (int x, int y, const char* text), (x, y, text))
VEK_C_FORWARD(int, textwidth, (const char* text), (text))
VEK_C_FORWARD(int, textheight, (const char* text), (text))
