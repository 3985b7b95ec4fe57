#include "worker/Digest.h"

#include "worker/VectorState.h"

// MD5 lives in the library's namespace of weak algorithms, which must be asked for by name.
#define CRYPTOPP_ENABLE_NAMESPACE_WEAK 1
#include <cryptopp/filters.h>
#include <cryptopp/hex.h>
#include <cryptopp/md5.h>
#include <cryptopp/sha.h>

#include <vector>

Digest::Digest(const wxString& hashType)
{
    if (hashType == "MD5")
        m_hash = std::make_unique<CryptoPP::Weak1::MD5>();
    else
        m_hash = std::make_unique<CryptoPP::SHA1>();
}

// Defined here because unique_ptr needs the complete hash type to delete it, which the header only
// declares.
Digest::~Digest() = default;

void Digest::Update(const unsigned char* data, std::size_t length)
{
    // Once per piece: a system call since the last may have left them in use.
    ClearUpperVectorState();
    m_hash->Update(data, length);
}

std::string Digest::Finish()
{
    std::vector<CryptoPP::byte> digest(m_hash->DigestSize());
    m_hash->Final(digest.data());

    std::string text;
    // The constructor pumps everything through, so the text is complete at once; each filter owns
    // the next.
    CryptoPP::StringSource source(digest.data(), digest.size(), true,
                                  new CryptoPP::HexEncoder(new CryptoPP::StringSink(text), true, 0, ":", ""));
    return text;
}
