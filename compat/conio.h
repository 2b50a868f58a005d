/* conio.h: the console functions of old programs. getch and kbhit read the
 * current window's keys, as in the library; the others work on the
 * terminal with ANSI sequences, and do nothing when standard output is not
 * a terminal (cprintf still writes its text then).
 * Depends on vek_compat.h. */
#ifndef VEK_COMPAT_CONIO_H
#define VEK_COMPAT_CONIO_H

#include "vek_compat.h"

/* textcolor(color | BLINK) blinks where the terminal can. */
#define BLINK 128

VEK_C_BEGIN
/* getch that also echoes the character to standard output. */
int getche(void) VEK_C_AS(getche);
void clrscr(void) VEK_C_AS(clrscr);
void clreol(void) VEK_C_AS(clreol);
/* Columns and rows count from 1 at the top left. */
void gotoxy(int column, int row) VEK_C_AS(gotoxy);
int wherex(void) VEK_C_AS(wherex);
int wherey(void) VEK_C_AS(wherey);
void textcolor(int color) VEK_C_AS(textcolor);
void textbackground(int color) VEK_C_AS(textbackground);
/* Back to the terminal's own colours. */
void normvideo(void) VEK_C_AS(normvideo);
int cprintf(const char* format, ...) VEK_C_AS(cprintf) __attribute__((format(printf, 1, 2)));
int cputs(const char* text) VEK_C_AS(cputs);
int putch(int c) VEK_C_AS(putch);
VEK_C_END

#endif /* VEK_COMPAT_CONIO_H */
