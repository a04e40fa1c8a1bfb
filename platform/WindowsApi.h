#pragma once

// <windows.h> without its min and max macros, which would break std::min and std::max; nothing
// elsewhere.
#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif
