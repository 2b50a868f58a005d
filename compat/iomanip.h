// iomanip.h: the stream manipulators under their old header name, usable
// without std:: (setw, setprecision, setfill ...).
// Depends on iostream.h.
#ifndef VEK_COMPAT_IOMANIP_H
#define VEK_COMPAT_IOMANIP_H
#include "iostream.h"
#endif
