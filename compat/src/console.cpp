// The terminal side of conio.h (clrscr, gotoxy, colours, cprintf) with ANSI
// sequences, dos.h's tone (tone.cpp), and the old standard-library extras of
// graphics.h (itoa, ltoa, ultoa, random, randomize).
// Depends on the compatibility headers, the C library and POSIX isatty.
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <string>

#include "compat/conio.h"
#include "compat/dos.h"
#include "compat/graphics.h"
#include "compat/src/tone.h"

namespace {

// What conio output looks like: the text attribute, and where the cursor
// is as far as our own output moved it (1-based).
struct Console {
  std::mutex lock;
  int foreground = -1;  // -1: the terminal's own
  int background = -1;
  bool blink = false;
  int column = 1, row = 1;
};
Console& TheConsole() {
  static Console console;
  return console;
}

bool IsTerminal() {
  return isatty(fileno(stdout)) != 0;
}

// The ANSI colour of a conio colour: the eight dark ones reorder red and
// blue; 8 to 15 are their bright forms.
int AnsiColor(int color) {
  static const int kOrder[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return kOrder[color & 7] + ((color & 8) ? 60 : 0);
}

void Emit(const char* text) {
  std::fputs(text, stdout);
  std::fflush(stdout);
}

// Writes text in the current attribute and follows the cursor.
int Write(const std::string& text) {
  Console& c = TheConsole();
  std::lock_guard<std::mutex> hold(c.lock);
  const bool styled = IsTerminal() && (c.foreground >= 0 || c.background >= 0 || c.blink);
  if (styled) {
    std::fputs(c.blink ? "\033[0;5" : "\033[0", stdout);
    if (c.foreground >= 0) std::fprintf(stdout, ";%d", 30 + AnsiColor(c.foreground));
    if (c.background >= 0) std::fprintf(stdout, ";%d", 40 + AnsiColor(c.background));
    std::fputs("m", stdout);
  }
  std::fwrite(text.data(), 1, text.size(), stdout);
  if (styled) std::fputs("\033[0m", stdout);
  std::fflush(stdout);
  for (char ch : text) {
    if (ch == '\n') {
      ++c.row;
      c.column = 1;
    } else if (ch == '\r') {
      c.column = 1;
    } else {
      ++c.column;
    }
  }
  return static_cast<int>(text.size());
}

template <typename Unsigned>
char* ToText(Unsigned magnitude, bool negative, char* text, int base) {
  if (text == nullptr) return nullptr;
  if (base < 2 || base > 36) {
    text[0] = '\0';
    return text;
  }
  char digits[72];
  int n = 0;
  do {
    digits[n++] = "0123456789abcdefghijklmnopqrstuvwxyz"[magnitude % base];
    magnitude /= base;
  } while (magnitude != 0);
  char* p = text;
  if (negative) *p++ = '-';
  while (n > 0) *p++ = digits[--n];
  *p = '\0';
  return text;
}

}  // namespace

// ---- conio.h ------------------------------------------------------------------
int getche() {
  const int c = getch();
  if (c != 0) {
    char text[2] = {static_cast<char>(c), '\0'};
    Write(text);
  }
  return c;
}

void clrscr() {
  Console& c = TheConsole();
  std::lock_guard<std::mutex> hold(c.lock);
  c.column = c.row = 1;
  if (IsTerminal()) Emit("\033[2J\033[H");
}

void clreol() {
  if (IsTerminal()) Emit("\033[K");
}

void gotoxy(int column, int row) {
  if (column < 1 || row < 1) return;  // outside the screen: the cursor stays
  Console& c = TheConsole();
  std::lock_guard<std::mutex> hold(c.lock);
  c.column = column;
  c.row = row;
  if (!IsTerminal()) return;
  char text[40];
  std::snprintf(text, sizeof text, "\033[%d;%dH", row, column);
  Emit(text);
}

int wherex() {
  Console& c = TheConsole();
  std::lock_guard<std::mutex> hold(c.lock);
  return c.column;
}

int wherey() {
  Console& c = TheConsole();
  std::lock_guard<std::mutex> hold(c.lock);
  return c.row;
}

void textcolor(int color) {
  Console& c = TheConsole();
  std::lock_guard<std::mutex> hold(c.lock);
  c.foreground = color & 15;
  c.blink = (color & BLINK) != 0;
}

void textbackground(int color) {
  Console& c = TheConsole();
  std::lock_guard<std::mutex> hold(c.lock);
  c.background = color & 7;
}

void normvideo() {
  Console& c = TheConsole();
  std::lock_guard<std::mutex> hold(c.lock);
  c.foreground = c.background = -1;
  c.blink = false;
}

int cprintf(const char* format, ...) {
  if (format == nullptr) return -1;
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  const int n = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  if (n < 0) {
    va_end(again);
    return n;
  }
  std::string text(static_cast<std::size_t>(n) + 1, '\0');
  std::vsnprintf(text.data(), text.size(), format, again);
  va_end(again);
  text.resize(static_cast<std::size_t>(n));
  return Write(text);
}

int cputs(const char* text) {
  if (text == nullptr) return -1;
  Write(text);
  return 0;
}

int putch(int c) {
  const char text[2] = {static_cast<char>(c), '\0'};
  Write(std::string(text, 1));
  return c & 0xFF;
}

// ---- dos.h: the tone --------------------------------------------------------------
void sound(unsigned frequency) {
  vek::compat::PlayTone(frequency);
}
void nosound() {
  vek::compat::PlayTone(0);
}

// ---- graphics.h: old standard-library extras -----------------------------------------
// In base 10 a negative value gets a minus sign; in other bases it is
// written as the unsigned number of the same bits.
char* itoa(int value, char* text, int base) {
  if (base == 10 && value < 0) {
    return ToText(0u - static_cast<unsigned>(value), true, text, base);
  }
  return ToText(static_cast<unsigned>(value), false, text, base);
}

char* ltoa(long value, char* text, int base) {
  if (base == 10 && value < 0) {
    return ToText(0ul - static_cast<unsigned long>(value), true, text, base);
  }
  return ToText(static_cast<unsigned long>(value), false, text, base);
}

char* ultoa(unsigned long value, char* text, int base) {
  return ToText(value, false, text, base);
}

// 0 to n - 1, from the C library's generator (so srand seeds it too); 0
// when n is not positive.
int vek_c_random(int n) {
  if (n <= 0) return 0;
  return static_cast<int>(static_cast<long long>(std::rand()) * n /
                          (static_cast<long long>(RAND_MAX) + 1));
}

void randomize() {
  std::srand(static_cast<unsigned>(std::time(nullptr)) ^ static_cast<unsigned>(getpid()));
}
