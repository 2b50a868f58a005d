/* C written in a C++ file, with no include at all: two tentative
 * definitions of one global, and a typedef'd enum used as C allows
 * (assigned a number, incremented). A circle in the colour the enum ends
 * with; a key ends it. */
int radius;
int radius;

typedef enum { FIRST = 1, SECOND, THIRD } step;

main()
{
    step s = 1;
    s++;
    radius = 30;
    initwindow(100, 100, "c in cpp");
    setcolor(s == SECOND ? LIGHTGREEN : RED);
    circle(50, 50, radius);
    getch();
    closegraph();
}
