#pragma once
// Randomness, password hashing and encodings, all through libsodium.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace korrin::server {

// Initialises libsodium; call once before anything below.
void init_crypto();

std::string random_hex(std::size_t bytes);
std::string random_digits(std::size_t count);  // no leading zero
std::string random_base62(std::size_t count);
// Capital letters and digits, without those a person could mistake for one another (0/O, 1/I).
std::string random_code(std::size_t count);

std::string hash_password(const std::string& password);
bool verify_password(const std::string& hash, const std::string& password);

std::string base64url(std::span<const std::uint8_t> bytes);
std::optional<std::vector<std::uint8_t>> from_base64url(const std::string& text);

std::string sha256_hex(std::span<const std::uint8_t> bytes);

}  // namespace korrin::server
