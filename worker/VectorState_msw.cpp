#include "worker/VectorState.h"

#include <immintrin.h>

namespace
{
bool SystemKeepsAvx()
{
    // The library's check includes whether the system saves the registers' upper halves.
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx");
}

__attribute__((target("avx"))) void ZeroUpper()
{
    _mm256_zeroupper();
}
} // namespace

void ClearUpperVectorState()
{
    static const bool avx = SystemKeepsAvx();
    if (avx)
        ZeroUpper();
}
