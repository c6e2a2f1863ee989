#pragma once
// The vector registers of rotor timing's inner loops: 128-bit ones wherever
// SSE2 is there, and 256-bit ones (ZEV_WIDE_VECTORS) built on x86-64 and used
// where the processor has them (RotorTiming::WideVectors).
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define ZEV_WIDE_VECTORS 1
#endif

// A stretch of the board's block whose lines are asked for a few at a time
// while a computation goes on, so that the memory works meanwhile and the
// search that reads the stretch next finds it in the cache.
struct TReadAhead {
    const char *Next = nullptr;
    const char *End = nullptr;
    void Step(int lines)
    {
#if defined(__SSE2__)
        for (int k = 0; k < lines && Next < End; ++k, Next += 64)
            _mm_prefetch(Next, _MM_HINT_T0);
#else
        (void)lines;
#endif
    }
};
