#pragma once

// The one shape of every choice between CPU-specific implementations: hash compressions, lanes,
// CRC folding and the kernels of every other algorithm. A family lists its paths once, fast ones
// first, each with the test of the CPU features it needs, "portable" always last; the choice is
// made once per process, and a test can run any usable path through the whole engine. The one
// switch for all of them is CORVANTH_PORTABLE (see CpuFeatures).

#include "hash/CpuFeatures.h"

#include <span>
#include <string_view>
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
    Function Active() const;

    // While alive, this thread uses the given path instead of the preferred one.
    class TOverride {
    public:
        TOverride(const TKernelDispatch& dispatch, Function path)
            : FDispatch(&dispatch), FPath(path), FBelow(Newest) {
            Newest = this;
        }
        // Overrides end in the reverse order of their making, as scopes do.
        ~TOverride() { Newest = FBelow; }
        TOverride(const TOverride&) = delete;
        TOverride& operator=(const TOverride&) = delete;

    private:
        friend class TKernelDispatch;
        const TKernelDispatch* FDispatch;
        Function FPath;
        const TOverride* FBelow;
    };

private:
    std::vector<TPath> FUsable;
    // This thread's overrides of every dispatch of this function type, the newest first, linked
    // through the overrides themselves. A constant-initialised pointer: a thread_local that
    // needs code to start it gets one start function per object file with mingw-w64, which the
    // linker then refuses as defined twice.
    static inline thread_local const TOverride* Newest = nullptr;
};

template <class Function>
Function TKernelDispatch<Function>::Active() const {
    for (const TOverride* o = Newest; o != nullptr; o = o->FBelow)
        if (o->FDispatch == this)
            return o->FPath;
    return FUsable.front().Run;
}
