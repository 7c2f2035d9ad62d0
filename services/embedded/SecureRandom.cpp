/*
 * Draws random bytes from libsodium and shapes them into ids, tokens and codes, and hashes secrets
 * for storage. Each path passes through EnsureSodium before its first libsodium call, directly or
 * by way of Bytes or Uniform, so callers need no set-up step.
 */
#include "services/embedded/SecureRandom.h"

#include <sodium.h>

#include <cstdio>
#include <stdexcept>

namespace services::embedded {

namespace {
void EnsureSodium() {
    // sodium_init is idempotent and thread-safe; it fails only when no random source exists.
    if (sodium_init() < 0) throw std::runtime_error("libsodium could not be initialised");
}
}  // namespace

namespace SecureRandom {

std::vector<uint8_t> Bytes(size_t count) {
    EnsureSodium();
    std::vector<uint8_t> bytes(count);
    randombytes_buf(bytes.data(), bytes.size());
    return bytes;
}

std::string Guid() {
    auto b = Bytes(16);
    // Only the top four bits change: 0xa7 becomes 0x47.
    b[6] = uint8_t((b[6] & 0x0f) | 0x40);  // version 4
    // Only the top two bits change: 0xe5 becomes 0xa5.
    b[8] = uint8_t((b[8] & 0x3f) | 0x80);  // RFC 4122 variant
    char text[37];
    std::snprintf(text, sizeof text, "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x",
                  b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13],
                  b[14], b[15]);
    return std::string(text, 36);
}

std::string Token() {
    auto b = Bytes(32);
    // sodium_bin2hex also writes a terminating NUL, so 32 bytes need 65 characters; pop_back then
    // leaves 64.
    std::string hex(b.size() * 2 + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), b.data(), b.size());
    hex.pop_back();
    sodium_memzero(b.data(), b.size());
    return hex;
}

std::string Code(size_t length) {
    std::string code(length, ' ');
    for (auto& c : code) c = CodeAlphabet[Uniform(uint32_t(CodeAlphabet.size()))];
    return code;
}

uint32_t Uniform(uint32_t upperBound) {
    EnsureSodium();
    return randombytes_uniform(upperBound);
}

}  // namespace SecureRandom

std::array<uint8_t, 32> HashSecret(std::string_view secret) {
    EnsureSodium();
    std::array<uint8_t, 32> out{};
    // No key or salt goes in, so equal secrets hash equally, which comparing against a stored hash
    // depends on.
    crypto_generichash(out.data(), out.size(), reinterpret_cast<const unsigned char*>(secret.data()),
                       secret.size(), nullptr, 0);
    return out;
}

std::array<uint8_t, 32> HashSecret(std::span<const uint8_t> secret) {
    return HashSecret(std::string_view(reinterpret_cast<const char*>(secret.data()), secret.size()));
}

}  // namespace services::embedded
