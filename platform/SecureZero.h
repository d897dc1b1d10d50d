#pragma once

#include <cstddef>
#include <cstring>

namespace orvanta {

// Zeroes memory that is never read again. A plain memset of a dying buffer is a dead
// store that g++ removes at -O2; the empty asm that "reads" the pointer and clobbers
// memory makes the stores observable, so they stay, yet the memset still inlines into
// a few vector stores, which matters when the schedule array is cleared every block.
inline void SecureZero(void* Data, std::size_t Size) noexcept
{
    std::memset(Data, 0, Size);
#if defined(__GNUC__) || defined(__clang__)
    __asm__ __volatile__("" : : "r"(Data) : "memory");
#else
    static void* (*volatile const kMemset)(void*, int, std::size_t) = std::memset;
    kMemset(Data, 0, Size);
#endif
}

template <class T>
inline void SecureZeroObject(T& Object) noexcept
{
    SecureZero(&Object, sizeof Object);
}

} // namespace orvanta
