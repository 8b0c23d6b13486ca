// Proof key for code exchange with the S256 method (RFC 7636): a random verifier that never
// leaves the process except in the final exchange, and its SHA-256 hash, the challenge, which
// is all the browser sees.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "ports/error.h"
#include "ports/random.h"

namespace orvanta {

inline constexpr std::size_t verifier_random_bytes = 32;

// base64url (RFC 4648 section 5) without "=" padding.
std::string base64url(std::span<const std::uint8_t> bytes);

// 32 bytes from the system's secure random source, as 43 base64url characters.
Result<std::string> make_verifier(Random& random);

// base64url(SHA-256(verifier)): 43 characters.
std::string s256_challenge(std::string_view verifier);

}  // namespace orvanta
