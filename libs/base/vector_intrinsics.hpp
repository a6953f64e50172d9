#pragma once

// The compiler's vector intrinsics, included without the warnings their own
// header raises: g++ reports the deliberately undefined register that several
// AVX-512 intrinsics start from as used uninitialized, in every function they
// are inlined into. The silence covers that header's lines only; our code
// keeps every warning.

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
