/* Old-style C: void main, functions without a return type, implicit
 * declarations, and the mouse through int86 (interrupt 0x33). Two clicks
 * each leave a red square where they were; then it reports and ends. */
#include <graphics.h>
#include <dos.h>

union REGS in, out;

void main()
{
    int gd = DETECT, gm, clicks = 0;
    initgraph(&gd, &gm, "");
    in.x.ax = 0;
    int86(0x33, &in, &out);
    if (out.x.ax != 0xFFFF) printf("no mouse\n");
    in.x.ax = 1;
    int86(0x33, &in, &out);
    setcolor(YELLOW);
    rectangle(10, 10, 100, 100);
    while (clicks < 2) {
        in.x.ax = 3;
        int86(0x33, &in, &out);
        if (out.x.bx & 1) {
            mark(out.x.cx, out.x.dx);
            clicks++;
            do {
                delay(5);
                in.x.ax = 3;
                int86(0x33, &in, &out);
            } while (out.x.bx & 1);
        }
        delay(5);
    }
    report(clicks);
    closegraph();
}

mark(x, y)
{
    setfillstyle(SOLID_FILL, RED);
    bar(x - 5, y - 5, x + 5, y + 5);
}

report(n)
{
    printf("clicks %d\n", n);
}
