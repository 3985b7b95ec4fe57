#pragma once

#include <wx/string.h>

#include <cstddef>
#include <memory>
#include <string>

namespace CryptoPP
{
class HashTransformation;
}

// The digest of a sequence of byte pieces, as upper-case hexadecimal text.
class Digest
{
public:
    // "MD5" (exactly) selects MD5; any other name selects SHA-1.
    explicit Digest(const wxString& hashType);
    ~Digest();

    Digest(const Digest&) = delete;
    Digest& operator=(const Digest&) = delete;

    void Update(const unsigned char* data, std::size_t length);
    // Ends the computation: 32 characters for MD5, 40 for SHA-1.
    std::string Finish();

private:
    std::unique_ptr<CryptoPP::HashTransformation> m_hash;
};
