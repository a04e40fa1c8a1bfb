#pragma once

// std::atomic's wait and notify, except on Windows: there the MinGW runtime's emulation of them
// can miss a wake-up and hang for good, so the system's WaitOnAddress (Windows 8 and later)
// does the waiting, as it does under other C++ runtimes.

#include <atomic>

#ifdef _WIN32
#if !defined(_WIN32_WINNT) || _WIN32_WINNT < 0x0602
#undef _WIN32_WINNT
#define _WIN32_WINNT 0x0602
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <synchapi.h>
#endif

// Returns once value no longer holds old (and may return spuriously earlier on no system).
template <class T>
void WaitWhileEqual(const std::atomic<T>& value, T old,
                    std::memory_order order = std::memory_order_seq_cst) {
#ifdef _WIN32
    while (value.load(order) == old)
        WaitOnAddress(const_cast<std::atomic<T>*>(&value), &old, sizeof(T), INFINITE);
#else
    value.wait(old, order);
#endif
}

template <class T>
void WakeOneWaiter(std::atomic<T>& value) {
#ifdef _WIN32
    WakeByAddressSingle(&value);
#else
    value.notify_one();
#endif
}

template <class T>
void WakeAllWaiters(std::atomic<T>& value) {
#ifdef _WIN32
    WakeByAddressAll(&value);
#else
    value.notify_all();
#endif
}
