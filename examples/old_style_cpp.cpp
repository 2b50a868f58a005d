// old_style_cpp.cpp: a catch-the-box game written the old way, in C++:
// iostream.h, conio.h and dos.h, random and randomize, and the mouse
// service's press counts (int86, interrupt 0x33, service 5). Click the box
// before it jumps; the arrow keys make it slower or faster; Esc ends.
// Build: vekcc old_style_cpp.cpp -o old_style_cpp
#include <graphics.h>
#include <conio.h>
#include <dos.h>
#include <iostream.h>

const int SIZE = 40;

void draw_box(int x, int y, int color)
{
    setfillstyle(SOLID_FILL, color);
    bar(x, y, x + SIZE, y + SIZE);
}

void main()
{
    initwindow(400, 300, "Catch the box");
    randomize();
    REGS r;
    r.x.ax = 0;
    int86(0x33, &r, &r);

    int score = 0, pause = 800, x = 180, y = 130;
    bool running = true;
    while (running) {
        draw_box(x, y, LIGHTRED);
        for (int waited = 0; waited < pause && running; waited += 20) {
            r.x.ax = 5;  // presses of the left button since the last call
            r.x.bx = 0;
            int86(0x33, &r, &r);
            if (r.x.bx > 0 && r.x.cx >= x && r.x.cx <= x + SIZE && r.x.dx >= y &&
                r.x.dx <= y + SIZE) {
                ++score;
                break;
            }
            if (kbhit()) {
                int key = getch();
                if (key == 27) running = false;
                if (key == 0) {
                    key = getch();
                    if (key == 72 && pause > 200) pause -= 100;  // Up: faster
                    if (key == 80) pause += 100;                  // Down: slower
                }
            }
            delay(20);
        }
        draw_box(x, y, BLACK);
        x = random(400 - SIZE);
        y = random(300 - SIZE);
    }
    closegraph();
    cout << "Score: " << score << endl;
}
