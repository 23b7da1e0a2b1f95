/*
 * Computes SHA-256 through OpenSSL's EVP interface: the constructor starts the digest, Add feeds
 * it, and Hex finishes it, so no Add may follow Hex.
 */
#include "images/Sha256.h"

#include "platform/Hex.h"
#include <openssl/evp.h>
#include <stdexcept>

struct TSha256::TContext {
    EVP_MD_CTX* Digest = EVP_MD_CTX_new();
    ~TContext() { EVP_MD_CTX_free(Digest); }
};

TSha256::TSha256() : m_Context(std::make_unique<TContext>()) {
    // If this throws, the already built m_Context still frees the digest context; freeing a null
    // one does nothing.
    if (!m_Context->Digest || EVP_DigestInit_ex(m_Context->Digest, EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("SHA-256 is not available");
}

TSha256::~TSha256() = default;

void TSha256::Add(std::span<const uint8_t> bytes) {
    if (EVP_DigestUpdate(m_Context->Digest, bytes.data(), bytes.size()) != 1)
        throw std::runtime_error("SHA-256 failed");
}

std::string TSha256::Hex() {
    unsigned char hash[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(m_Context->Digest, hash, &length) != 1)
        throw std::runtime_error("SHA-256 failed");
    return HexBytes({hash, length}, hcLower);
}
