/* old_style_c.c: a paint program written the old way, in C: conio.h for
 * the keys, dos.h for delay and the mouse service (int86, interrupt 0x33),
 * void main. Drag with the left button to draw, click the right one for
 * the next colour, press C to clear, Esc to end.
 * Build: vekcc old_style_c.c -o old_style_c */
#include <graphics.h>
#include <conio.h>
#include <dos.h>
#include <stdio.h>

union REGS in, out;

void mouse(int *x, int *y, int *buttons)
{
    in.x.ax = 3;
    int86(0x33, &in, &out);
    *x = out.x.cx;
    *y = out.x.dx;
    *buttons = out.x.bx;
}

void palette_bar(int color)
{
    setfillstyle(SOLID_FILL, color);
    bar(0, 0, getmaxx(), 12);
    setcolor(color == WHITE ? BLACK : WHITE);
    outtextxy(4, 2, "left: draw  right: colour  C: clear  Esc: end");
}

void main()
{
    int gd = DETECT, gm, x, y, buttons, lastx = -1, lasty = -1, color = YELLOW, key;

    printf("Old-style paint: see the window.\n");
    initgraph(&gd, &gm, "");
    in.x.ax = 0;
    int86(0x33, &in, &out);
    if (out.x.ax == 0) {
        closegraph();
        printf("No mouse.\n");
        return;
    }
    in.x.ax = 1;
    int86(0x33, &in, &out);
    palette_bar(color);

    for (;;) {
        if (kbhit()) {
            key = getch();
            if (key == 27) break;
            if (key == 0) getch();  /* the second code of a special key */
            if (key == 'c' || key == 'C') {
                cleardevice();
                palette_bar(color);
            }
        }
        mouse(&x, &y, &buttons);
        if ((buttons & 1) && y > 12) {
            setcolor(color);
            if (lastx >= 0) line(lastx, lasty, x, y); else putpixel(x, y, color);
            lastx = x;
            lasty = y;
        } else {
            lastx = -1;
        }
        if (buttons & 2) {
            color = color % 15 + 1;
            palette_bar(color);
            do {
                delay(10);
                mouse(&x, &y, &buttons);
            } while (buttons & 2);
        }
        delay(10);
    }
    closegraph();
}
