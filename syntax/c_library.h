// The C library functions the core calls, and the freestanding C headers for
// size_t and the fixed-width integers: the core links no C++ library, and
// needs no header of one.
//
// GCC and Clang (clang-cl too) know these functions as builtins, which need
// no declaration, so nothing here can clash with a C header a test also
// includes (glibc marks them noexcept, other C libraries do not). Only
// Microsoft's compiler lacks some of the builtins: there those are declared
// as its C runtime declares them (calling convention, dllimport under /MD).
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "syntax/always_inline.h"

#if defined(_MSC_VER) && !defined(__clang__)
#if defined(_DLL)
#define TAMBLET_CRT_IMPORT __declspec(dllimport)
#else
#define TAMBLET_CRT_IMPORT
#endif
extern "C" {
TAMBLET_CRT_IMPORT __declspec(allocator) __declspec(restrict) void* __cdecl malloc(size_t);
TAMBLET_CRT_IMPORT void __cdecl free(void*);
TAMBLET_CRT_IMPORT __declspec(noreturn) void __cdecl abort(void);
void* __cdecl memcpy(void*, const void*, size_t);
void* __cdecl memmove(void*, const void*, size_t);
void* __cdecl memset(void*, int, size_t);
}
#define TAMBLET_C_CALL(name) ::name
#else
#define TAMBLET_C_CALL(name) __builtin_##name
#endif

namespace tamblet::libc {

TAMBLET_ALWAYS_INLINE void* malloc(size_t bytes) { return TAMBLET_C_CALL(malloc)(bytes); }
TAMBLET_ALWAYS_INLINE void free(void* p) { TAMBLET_C_CALL(free)(p); }
[[noreturn]] TAMBLET_ALWAYS_INLINE void abort() { TAMBLET_C_CALL(abort)(); }
TAMBLET_ALWAYS_INLINE void* memcpy(void* to, const void* from, size_t n) { return TAMBLET_C_CALL(memcpy)(to, from, n); }
TAMBLET_ALWAYS_INLINE void* memmove(void* to, const void* from, size_t n) { return TAMBLET_C_CALL(memmove)(to, from, n); }
TAMBLET_ALWAYS_INLINE void* memset(void* to, int byte, size_t n) { return TAMBLET_C_CALL(memset)(to, byte, n); }
// All three compilers have these two as builtins, usable in constant
// expressions (Str's constructor from a literal, its comparisons).
TAMBLET_ALWAYS_INLINE constexpr size_t strlen(const char* text) { return __builtin_strlen(text); }
TAMBLET_ALWAYS_INLINE constexpr int memcmp(const void* a, const void* b, size_t n) { return __builtin_memcmp(a, b, n); }

}  // namespace tamblet::libc

#undef TAMBLET_C_CALL
