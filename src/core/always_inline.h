// For the few functions of the hot loops that the compiler should inline at
// every call, where its own judgement would not.
#pragma once

#if defined(_MSC_VER)
#define ZIBBER_ALWAYS_INLINE __forceinline
#else
#define ZIBBER_ALWAYS_INLINE [[gnu::always_inline]] inline
#endif
