#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// A fast fingerprint of the bytes of one read of a file, for telling whether a second read gave
// the same bytes as the first: many times faster than the digest, and far less likely to miss a
// change than a 32-bit check (four 64-bit lanes, each of which a changed byte mixes through).
// Not a digest: it is never shown, and the same bytes fed in other pieces give another value.
class PassCheck
{
public:
    void Update(const unsigned char* data, std::size_t size);
    bool operator==(const PassCheck& other) const { return m_lanes == other.m_lanes && m_length == other.m_length; }
    bool operator!=(const PassCheck& other) const { return !(*this == other); }

private:
    std::array<std::uint64_t, 4> m_lanes = {0x60EA27EEADC0B5D6ULL, 0xC2B2AE3D27D4EB4FULL, 0ULL, 0x61C8864E7A143579ULL};
    std::uint64_t m_length = 0;
};
