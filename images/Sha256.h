#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <string>

// SHA-256 over bytes fed in pieces. Throws std::runtime_error when the
// digest is not available from the crypto library.
class TSha256 {
  public:
    TSha256();
    ~TSha256();
    TSha256(const TSha256&) = delete;
    TSha256& operator=(const TSha256&) = delete;

    void Add(std::span<const uint8_t> bytes);
    // The digest of everything added, as 64 lower-case hex digits; ends the
    // digest.
    std::string Hex();

  private:
    struct TContext;
    std::unique_ptr<TContext> m_Context;
};
