/* Uses every name the compatibility headers declare, in the subset of C
 * and C++ that all standards from C89 and C++98 on share: the test builds
 * it as C89, C99, C11, C17 and C++98 to C++20 with every warning on and
 * links it, so that each name is declared and defined in each of them.
 * Depends on the compatibility headers only. */
#include <alloc.h>
#include <mem.h>
#include <process.h>
#include <bios.h>
#include <conio.h>
#include <dos.h>
#include <graphics.h>
#include <windows.h>
#ifdef __cplusplus
#include <fstream.h>
#include <iomanip.h>
#include <iostream.h>
#endif

/* Names a program may also use for globals: graphics.h pulls in no math.h. */
int y0, y1, j0, j1;

/* Has the two-int form that registermousehandler takes, and uses y0 and y1 as plain ints, which
   would clash with the Bessel functions if math.h were pulled in. */
static void handler(int x, int y) {
  y0 = x;
  y1 = y;
}

/* Calls the graphics names in a straight line. The declarations all stand at the top because C89
   allows them nowhere else in a block. Results are summed into x or cast to void, so that building
   with every warning on reports no unused values. */
static void use_graphics(void) {
  int driver = DETECT, mode = VGAHI, lo, hi, x, y, ax, ay;
  /* Four corners as x, y pairs. The last repeats the first, which closes the outline for drawpoly. */
  int points[8] = {0, 0, 10, 0, 10, 10, 0, 0};
  char pattern[8];
  char text[40];
  char* name;
  unsigned size;
  void* block;
  struct linesettingstype ls;
  struct fillsettingstype fs;
  struct viewporttype vp;
  struct arccoordstype ac;
  struct textsettingstype ts;
  struct palettetype pal;
  struct palettetype* def;
  /* This array and the ones after it exist to name constants in their initialisers. One element of
     each is read further down, so that the arrays count as used. */
  int fonts[11] = {DEFAULT_FONT, TRIPLEX_FONT, SMALL_FONT, SANS_SERIF_FONT, GOTHIC_FONT,
                   SCRIPT_FONT, SIMPLEX_FONT, TRIPLEX_SCR_FONT, COMPLEX_FONT, EUROPEAN_FONT,
                   BOLD_FONT};
  int colors[16] = {BLACK, BLUE, GREEN, CYAN, RED, MAGENTA, BROWN, LIGHTGRAY,
                    DARKGRAY, LIGHTBLUE, LIGHTGREEN, LIGHTCYAN, LIGHTRED, LIGHTMAGENTA, YELLOW,
                    WHITE};
  int ega[16] = {EGA_BLACK, EGA_BLUE, EGA_GREEN, EGA_CYAN, EGA_RED, EGA_MAGENTA, EGA_BROWN,
                 EGA_LIGHTGRAY, EGA_DARKGRAY, EGA_LIGHTBLUE, EGA_LIGHTGREEN, EGA_LIGHTCYAN,
                 EGA_LIGHTRED, EGA_LIGHTMAGENTA, EGA_YELLOW, EGA_WHITE};
  int styles[] = {SOLID_LINE, DOTTED_LINE, CENTER_LINE, DASHED_LINE, USERBIT_LINE,
                  NORM_WIDTH, THICK_WIDTH, EMPTY_FILL, SOLID_FILL, LINE_FILL, LTSLASH_FILL,
                  SLASH_FILL, BKSLASH_FILL, LTBKSLASH_FILL, HATCH_FILL, XHATCH_FILL,
                  INTERLEAVE_FILL, WIDE_DOT_FILL, CLOSE_DOT_FILL, USER_FILL, COPY_PUT, XOR_PUT,
                  OR_PUT, AND_PUT, NOT_PUT, CGA, MCGA, EGA, EGA64, EGAMONO, IBM8514,
                  HERCMONO, ATT400, VGA, PC3270, VGALO, VGAMED, LEFT_TEXT, CENTER_TEXT,
                  RIGHT_TEXT, BOTTOM_TEXT, TOP_TEXT, HORIZ_DIR, VERT_DIR, USER_CHAR_SIZE,
                  MAXCOLORS, WINDOW_CURRENT, WINDOW_ALL, WINDOW_NONE};
  int errors[] = {grOk, grNoInitGraph, grNotDetected, grFileNotFound, grInvalidDriver,
                  grNoLoadMem, grNoScanMem, grNoFloodMem, grFontNotFound, grNoFontMem,
                  grInvalidMode, grError, grIOerror, grInvalidFont, grInvalidFontNum,
                  grInvalidDeviceNum};
  unsigned kinds[] = {WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK,
                      WM_RBUTTONDOWN, WM_RBUTTONUP, WM_RBUTTONDBLCLK, WM_MBUTTONDOWN,
                      WM_MBUTTONUP, WM_MBUTTONDBLCLK, WM_MOUSEWHEEL, WM_XBUTTONDOWN,
                      WM_XBUTTONUP, WM_XBUTTONDBLCLK};

  initgraph(&driver, &mode, "");
  /* The calls run from two arguments to seven. C has no default arguments, so a header that serves
     both languages has to allow the shorter forms in C by other means. The same goes for
     setmousequeuestatus, showerrorbox and closegraph below. */
  initwindow(100, 100);
  initwindow(100, 100, "t");
  initwindow(100, 100, "t", 1);
  initwindow(100, 100, "t", 1, 2);
  initwindow(100, 100, "t", 1, 2, 0);
  initwindow(100, 100, "t", 1, 2, 0, 1);
  setcurrentwindow(getcurrentwindow());
  detectgraph(&driver, &mode);
  name = getdrivername();
  name = getmodename(getgraphmode());
  name = grapherrormsg(graphresult());
  (void)name;
  getmoderange(VGA, &lo, &hi);
  setgraphmode(getmaxmode());
  restorecrtmode();
  getaspectratio(&ax, &ay);
  setaspectratio(ax, ay);
  graphdefaults();
  setactivepage(getactivepage());
  setvisualpage(getvisualpage());
  swapbuffers();
  refreshvek(0, 0, 10, 10);
  refreshallvek();
  setrefreshingvek(getrefreshingvek());

  /* x and y are filled in only when there was a click; x is assigned again before its next use. */
  if (ismouseclick(WM_LBUTTONDOWN)) getmouseclick(WM_LBUTTONDOWN, &x, &y);
  clearmouseclick(WM_LBUTTONDOWN);
  x = mousex() + mousey();
  registermousehandler(WM_MOUSEMOVE, handler);
  setmousequeuestatus(WM_LBUTTONDOWN);
  setmousequeuestatus(WM_LBUTTONDOWN, 0);

  setcolor(converttorgb(COLOR(1, 2, 3)) + getmaxcolor());
  setbkcolor(getcolor() + getbkcolor() + getdisplaycolor(RED));
  setlinestyle(DASHED_LINE, 0, NORM_WIDTH);
  getlinesettings(&ls);
  setwritemode(COPY_PUT);
  setfillstyle(SOLID_FILL, RED);
  setfillpattern(pattern, RED);
  getfillsettings(&fs);
  getfillpattern(pattern);
  setviewport(0, 0, 50, 50, 1);
  getviewsettings(&vp);
  moveto(1, 1);
  moverel(1, 1);
  x = getx() + gety() + getmaxx() + getmaxy() + getwindowwidth() + getwindowheight() +
      getmaxwidth() + getmaxheight();
  getarccoords(&ac);

  line(0, 0, 5, 5);
  lineto(1, 1);
  linerel(1, 1);
  rectangle(0, 0, 5, 5);
  drawpoly(4, points);
  putpixel(1, 1, getpixel(2, 2));
  circle(5, 5, 5);
  arc(5, 5, 0, 90, 5);
  ellipse(5, 5, 0, 90, 5, 3);
  bar(0, 0, 5, 5);
  bar3d(0, 0, 5, 5, 2, 1);
  fillellipse(5, 5, 3, 2);
  fillpoly(4, points);
  pieslice(5, 5, 0, 90, 5);
  sector(5, 5, 0, 90, 5, 3);
  floodfill(1, 1, WHITE);
  cleardevice();
  clearviewport();

  /* The size is asked for the same rectangle that getimage then stores, so the block is large
     enough for it. */
  size = imagesize(0, 0, 5, 5);
  /* block is a void pointer, so the result of malloc needs no cast in C++ either. */
  block = malloc(size);
  getimage(0, 0, 5, 5, block);
  putimage(0, 0, block, XOR_PUT);
  free(block);

  settextstyle(fonts[0], HORIZ_DIR, 20);
  setusercharsize(1, 2, 1, 2);
  settextjustify(LEFT_TEXT, TOP_TEXT);
  gettextsettings(&ts);
  outtext("a");
  /* These functions return the buffer they were given, so the call can stand as an argument.
     Sharing text is fine because each string is drawn before the next call overwrites it. */
  outtextxy(1, 1, itoa(-5, text, 10));
  outtextxy(1, 1, ltoa(5L, text, 16));
  outtextxy(1, 1, ultoa(5UL, text, 2));
  x = textwidth("a") + textheight("a");

  getpalette(&pal);
  def = getdefaultpalette();
  setallpalette(def);
  /* Entries count from 0, so the last one is the size less one. */
  setpalette(getpalettesize() - 1, ega[0]);
  setrgbpalette(1, 10, 20, 30);
  randomize();
  /* kinds is unsigned; the cast keeps the sum in int and avoids a warning about mixed signs. */
  x = random(10) + colors[0] + styles[0] + errors[0] + (int)kinds[0];
  x = RED_VALUE(x) + GREEN_VALUE(x) + BLUE_VALUE(x) + IS_RGB_COLOR(x);
  (void)x;
  showerrorbox();
  showerrorbox("message");
  closegraph(WINDOW_CURRENT);
  closegraph();
}

/* The console, BIOS, keyboard and system names, used in the same way. The words union and struct
   are written out because C, unlike C++, does not take a bare tag as a type name. */
static void use_console(void) {
  union REGS in, out;
  struct SREGS seg;
  POINT p;
  int keys[] = {VK_LBUTTON, VK_RBUTTON, VK_CANCEL, VK_MBUTTON, VK_XBUTTON1, VK_XBUTTON2,
                VK_BACK, VK_TAB, VK_CLEAR, VK_RETURN, VK_SHIFT, VK_CONTROL, VK_MENU,
                VK_PAUSE, VK_CAPITAL, VK_ESCAPE, VK_SPACE, VK_PRIOR, VK_NEXT, VK_END,
                VK_HOME, VK_LEFT, VK_UP, VK_RIGHT, VK_DOWN, VK_SNAPSHOT, VK_INSERT,
                VK_DELETE, VK_LWIN, VK_RWIN, VK_APPS, VK_NUMPAD0, VK_NUMPAD1, VK_NUMPAD2,
                VK_NUMPAD3, VK_NUMPAD4, VK_NUMPAD5, VK_NUMPAD6, VK_NUMPAD7, VK_NUMPAD8,
                VK_NUMPAD9, VK_MULTIPLY, VK_ADD, VK_SEPARATOR, VK_SUBTRACT, VK_DECIMAL,
                VK_DIVIDE, VK_F1, VK_F2, VK_F3, VK_F4, VK_F5, VK_F6, VK_F7, VK_F8, VK_F9,
                VK_F10, VK_F11, VK_F12, VK_NUMLOCK, VK_SCROLL, VK_LSHIFT, VK_RSHIFT,
                VK_LCONTROL, VK_RCONTROL, VK_LMENU, VK_RMENU};
  int c;

  clrscr();
  clreol();
  gotoxy(1, 1);
  c = wherex() + wherey();
  textcolor(RED + BLINK);
  textbackground(BLUE);
  cprintf("%d", c);
  cputs("x");
  putch('x');
  normvideo();
  /* getch waits when no key is there, so it is called only after kbhit has reported one. */
  if (kbhit()) c = getch() + getche();
  in.x.ax = 3;
  /* h and x are views of the same registers: bl is the low byte of bx, so the 3 in ax stays. */
  in.h.bl = 0;
  int86(0x33, &in, &out);
  int86x(0x16, &in, &out, &seg);
  c = bioskey(1) + out.x.cx + out.h.ah;
  sound(440);
  delay(1);
  nosound();
  /* sleep returns an unsigned count of seconds left, hence the cast. */
  c += (int)sleep(0);
  c += GetAsyncKeyState(keys[0]) + GetKeyState(VK_CAPITAL);
  c += GetSystemMetrics(SM_CXSCREEN) + GetSystemMetrics(SM_CYSCREEN);
  /* p is read only after a call that succeeded, since otherwise it may never have been set. */
  if (GetCursorPos(&p)) c += (int)(p.x + p.y);
  Sleep(1);
  (void)c;
}

#ifdef __cplusplus
/* The old stream headers: the standard streams without std::. */
static void use_streams(void) {
  /* /dev/null swallows what is written and gives end of file at once when read, so no real file is
     needed. */
  ofstream out("/dev/null");
  ifstream in("/dev/null");
  fstream both;
  /* Width 4 holds for the next item only, and the fill is '0', so 10 in hex comes out as 000a. */
  out << setw(4) << setfill('0') << setprecision(3) << hex << 10 << dec << endl;
  cout << flush;
  cerr << ends;
  clog << oct << 8;
  int n = 0;
  cin >> ws >> n;
  /* Plain references to the base classes show that the names istream and ostream fit the file
     streams. */
  istream& i = in;
  ostream& o = out;
  streambuf* b = o.rdbuf();
  filebuf f;
  (void)i;
  (void)b;
  (void)both;
  (void)f;
  (void)ios::app;
}
#endif

/* The test on the environment is decided at run time, so the compiler cannot drop the calls as
   dead code, and the link still has to find every function they use. */
int main(void) {
  /* Only built and linked: run, it would open windows. */
  if (getenv("VEK_EVERY_NAME_RUN") != 0) {
#ifdef __cplusplus
    /* Under the same condition as the definition of use_streams, which does not exist in a C
       build. */
    use_streams();
#endif
    use_graphics();
    use_console();
  }
  return 0;
}
