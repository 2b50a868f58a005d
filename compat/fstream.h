// fstream.h: the file streams under their old header name, usable without
// std:: as old programs use them.
// Depends on iostream.h and <fstream>.
#ifndef VEK_COMPAT_FSTREAM_H
#define VEK_COMPAT_FSTREAM_H
#include <fstream>
#include "iostream.h"
using std::filebuf;
using std::fstream;
using std::ifstream;
using std::ofstream;
#endif
