#pragma once

// Internal to the engine's dispatch files; callers outside hash/ must not use it.

#include <cstddef>
#include <vector>

// The paths of a table that this CPU can run, in table order (a null Usable means always).
template <class Path, std::size_t N>
std::vector<Path> UsablePaths(const Path (&all)[N]) {
    std::vector<Path> usable;
    for (const Path& path : all)
        if (path.Usable == nullptr || path.Usable())
            usable.push_back(path);
    return usable;
}
