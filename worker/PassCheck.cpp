#include "worker/PassCheck.h"

#include <cstring>

namespace
{
constexpr std::uint64_t kPrime1 = 0x9E3779B185EBCA87ULL;
constexpr std::uint64_t kPrime2 = 0xC2B2AE3D27D4EB4FULL;
constexpr std::size_t kStripe = 32; // a word for each lane

std::uint64_t Round(std::uint64_t lane, std::uint64_t word)
{
    lane += word * kPrime2;
    lane = (lane << 31) | (lane >> 33);
    return lane * kPrime1;
}

void Mix(std::array<std::uint64_t, 4>& lanes, const unsigned char* stripe)
{
    for (std::size_t i = 0; i < lanes.size(); ++i)
    {
        std::uint64_t word = 0;
        std::memcpy(&word, stripe + i * sizeof word, sizeof word);
        lanes[i] = Round(lanes[i], word);
    }
}
} // namespace

void PassCheck::Update(const unsigned char* data, std::size_t size)
{
    std::size_t offset = 0;
    for (; offset + kStripe <= size; offset += kStripe)
        Mix(m_lanes, data + offset);
    if (offset < size)
    {
        // The end of the file: the rest, padded with zeros, which the length tells apart.
        unsigned char stripe[kStripe] = {};
        std::memcpy(stripe, data + offset, size - offset);
        Mix(m_lanes, stripe);
    }
    m_length += size;
}
