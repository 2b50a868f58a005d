// iostream.h: the standard streams under their old header name, usable
// without std:: as old programs use them.
// Depends on <iostream> and <iomanip>.
#ifndef VEK_COMPAT_IOSTREAM_H
#define VEK_COMPAT_IOSTREAM_H
#include <iomanip>
#include <iostream>
using std::cerr;
using std::cin;
using std::clog;
using std::cout;
using std::dec;
using std::endl;
using std::ends;
using std::flush;
using std::hex;
using std::ios;
using std::istream;
using std::oct;
using std::ostream;
using std::setfill;
using std::setprecision;
using std::setw;
using std::streambuf;
using std::ws;
#endif
