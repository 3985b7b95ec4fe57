// The digest computation on its own: published test vectors, fed whole and in pieces.

#include "worker/Digest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
// Checks Digest against known answers, with no window or worker involved. A read-only table pairs
// an algorithm name and an input with the expected uppercase hex text. Both tests go through one
// helper that runs a fresh Digest over the input in steps of a given size: the first varies the
// step, the second the algorithm name.
struct Vector
{
    const char* algorithm;
    std::string input;
    const char* digest;
};

const std::vector<Vector>& Vectors()
{
    static const std::vector<Vector> vectors = {
        // RFC 1321, appendix A.5
        {"MD5", "", "D41D8CD98F00B204E9800998ECF8427E"},
        {"MD5", "a", "0CC175B9C0F1B6A831C399E269772661"},
        {"MD5", "abc", "900150983CD24FB0D6963F7D28E17F72"},
        {"MD5", "message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
        {"MD5", "abcdefghijklmnopqrstuvwxyz", "C3FCD3D76192E4007DFB496CCA67E13B"},
        {"MD5", "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "D174AB98D277D9F5A5611C2C9F419D9F"},
        {"MD5", "12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57EDF4A22BE3C955AC49DA2E2107B67A"},
        // FIPS 180 examples
        {"SHA1", "abc", "A9993E364706816ABA3E25717850C26C9CD0D89D"},
        {"SHA1", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "84983E441C3BD26EBAAE4AA1F95129E5E54670F1"},
        {"SHA1", std::string(1000000, 'a'), "34AA973CD4C4DAA4F61EEB2BDBAD27316534016F"},
    };
    return vectors;
}

// The piece must be at least 1, or the offset would never advance. The last piece is cut to what
// is left: 80 bytes in pieces of 63 go in as 63 and 17. Empty input makes no Update call, so
// Finish then works on an untouched Digest.
std::string DigestInPieces(const wxString& algorithm, const std::string& input, std::size_t piece)
{
    Digest digest(algorithm);
    const auto* bytes = reinterpret_cast<const unsigned char*>(input.data());
    for (std::size_t offset = 0; offset < input.size(); offset += piece)
        digest.Update(bytes + offset, std::min(piece, input.size() - offset));
    return digest.Finish();
}

TEST(DigestTest, PublishedVectorsWholeAndInPiecesOfAnySize)
{
    for (const Vector& v : Vectors())
    {
        // The first size feeds the input whole, raised to 1 for the empty input. Both algorithms
        // work on 64-byte blocks, so 63, 64 and 65 end a piece just before, on and just after a
        // block boundary.
        for (std::size_t piece : {std::max<std::size_t>(v.input.size(), 1), std::size_t{1}, std::size_t{63},
                                  std::size_t{64}, std::size_t{65}, std::size_t{4096}})
        {
            EXPECT_EQ(DigestInPieces(v.algorithm, v.input, piece), v.digest)
                << v.algorithm << " of " << v.input.size() << " bytes in pieces of " << piece;
        }
    }
}

TEST(DigestTest, OnlyTheExactNameMD5SelectsMD5)
{
    const std::string abcMd5 = "900150983CD24FB0D6963F7D28E17F72";
    const std::string abcSha1 = "A9993E364706816ABA3E25717850C26C9CD0D89D";
    // The expected member is a reference, so the two strings above must outlive this table. Other
    // case, a trailing space and an empty name all give SHA1.
    const struct
    {
        const char* name;
        const std::string& expected;
    } cases[] = {{"MD5", abcMd5}, {"SHA1", abcSha1}, {"md5", abcSha1}, {"MD5 ", abcSha1}, {"", abcSha1}};
    for (const auto& c : cases)
    {
        const std::string text = DigestInPieces(c.name, "abc", 3);
        EXPECT_EQ(text, c.expected) << '"' << c.name << '"';
        // An empty text would pass this check; the comparison above rules that out.
        EXPECT_TRUE(std::all_of(text.begin(), text.end(), [](char ch) {
            return (ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'F');
        })) << text;
    }
}
} // namespace
