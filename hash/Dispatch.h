#pragma once

// The one shape of every choice between CPU-specific implementations: hash compressions, lanes,
// CRC folding and the kernels of every other algorithm. A family lists its paths once, fast ones
// first, each with the test of the CPU features it needs, "portable" always last; the choice is
// made once per process, and a test can run any usable path through the whole engine. The one
// switch for all of them is CORVANTH_PORTABLE (see CpuFeatures).

#include "hash/CpuFeatures.h"

#include <span>
#include <string_view>
#include <utility>
#include <vector>

template <class Function>
struct TKernelPath {
    std::string_view Name;
    Function Run;
    bool (*Usable)(); // none: usable on every CPU
    int Lanes = 1;    // messages one call works on side by side (multi-buffer paths)
};

template <class Function>
class TKernelDispatch {
public:
    using TPath = TKernelPath<Function>;

    // all: every path this build has, in order of preference, the portable one last.
    template <std::size_t N>
    explicit TKernelDispatch(const TPath (&all)[N]) {
        for (const TPath& path : all)
            if (path.Usable == nullptr || path.Usable())
                FUsable.push_back(path);
    }

    // The paths this CPU can run (all but the portable one switched off by CORVANTH_PORTABLE,
    // see CpuFeatures), the preferred first, the portable one always present.
    std::span<const TPath> Paths() const { return FUsable; }

    // The path in use on this thread: an override's, else the preferred one. Runtime cost O(1)
    // without overrides, O(overrides alive) with them.
    Function Active() const {
        for (auto it = Overrides().rbegin(); it != Overrides().rend(); ++it)
            if (it->first == this)
                return it->second;
        return FUsable.front().Run;
    }

    // While alive, this thread uses the given path instead of the preferred one.
    class TOverride {
    public:
        TOverride(const TKernelDispatch& dispatch, Function path) {
            Overrides().emplace_back(&dispatch, path);
        }
        // Overrides end in the reverse order of their making, as scopes do.
        ~TOverride() { Overrides().pop_back(); }
        TOverride(const TOverride&) = delete;
        TOverride& operator=(const TOverride&) = delete;
    };

private:
    std::vector<TPath> FUsable;
    // This thread's overrides of every dispatch of this function type, the newest last. A local
    // of a function rather than a static member: mingw-w64 emits a thread_local member's
    // initialiser once per file, which then fails to link.
    static std::vector<std::pair<const TKernelDispatch*, Function>>& Overrides() {
        thread_local std::vector<std::pair<const TKernelDispatch*, Function>> overrides;
        return overrides;
    }
};
