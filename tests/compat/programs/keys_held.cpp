// Old-style C++: void main, conio.h, dos.h, bios.h, GetAsyncKeyState
// without windows.h, and iostream.h. A green box shows that Right was seen
// held, a blue one that it was seen released; bioskey reads q (character
// and scan code) and Up (scan code only); Escape through getch ends it.
#include <graphics.h>
#include <conio.h>
#include <dos.h>
#include <bios.h>
#include <iostream.h>

void box(int n, int color)
{
    setfillstyle(SOLID_FILL, color);
    bar(10 + 50 * n, 10, 50 + 50 * n, 50);
}

void main()
{
    initwindow(240, 80, "keys");
    int waited = 0;
    while (!(GetAsyncKeyState(VK_RIGHT) & 0x8000) && waited++ < 1000) delay(10);
    box(0, GREEN);
    cout << "held" << endl;
    while ((GetAsyncKeyState(VK_RIGHT) & 0x8000) && waited++ < 2000) delay(10);
    box(1, BLUE);
    cout << "released" << endl;
    if (getch() == 0) getch();  // the arrow's own code from the queue

    int k = bioskey(0);
    if ((k & 0xFF) == 'q' && (k >> 8) == 0x10) box(2, YELLOW);
    k = bioskey(0);
    if ((k & 0xFF) == 0 && (k >> 8) == 72) box(3, WHITE);
    cout << "keys " << hex << k << dec << endl;
    while (getch() != 27) {
    }
    closegraph();
}
