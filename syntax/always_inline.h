// Forces a small hot helper inline. The level build.rs gives g++ (-Og)
// inlines a call only where that does not grow the code, so a one-line
// helper that a hot function calls stays a call of its own, with a frame.
#pragma once

#define TAMBLET_ALWAYS_INLINE [[gnu::always_inline]] inline
