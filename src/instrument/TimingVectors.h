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
