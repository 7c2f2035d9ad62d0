#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace services::embedded {

// Identifiers, codes and secrets from the operating system's cryptographic random source
// (libsodium's randombytes). Thread-safe.
namespace SecureRandom {

// Random bytes.
std::vector<uint8_t> Bytes(size_t count);
// A version-4 GUID as 36 characters of lower-case hex with hyphens.
std::string Guid();
// A bearer secret: 32 random bytes as 64 lower-case hex characters.
std::string Token();
// A code that people type: `length` characters from CodeAlphabet (no 0/O or 1/I to mix up).
std::string Code(size_t length);
// A uniformly drawn integer in [0, upperBound).
uint32_t Uniform(uint32_t upperBound);

inline constexpr std::string_view CodeAlphabet = "23456789ABCDEFGHJKLMNPQRSTUVWXYZ";

}  // namespace SecureRandom

// A fixed-size, keyless hash of a high-entropy secret (a token or an access code), so that the
// database never holds a usable secret. Not for passwords: those use Argon2id.
std::array<uint8_t, 32> HashSecret(std::string_view secret);
std::array<uint8_t, 32> HashSecret(std::span<const uint8_t> secret);

}  // namespace services::embedded
