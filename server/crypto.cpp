/*
 * Wraps libsodium in standard strings and vectors: random identifiers, password hashes, base64url
 * and SHA-256. `init_crypto` has to succeed before the rest is used; beyond that the functions
 * share no state. Failed setup or hashing throws, while a wrong password gives false and
 * undecodable text gives nothing.
 */
#include "crypto.h"

#include <sodium.h>

#include <stdexcept>
#include <string_view>

namespace korrin::server {

void init_crypto() {
  // sodium_init gives 1 when it was already done, so only a negative result is a failure.
  if (sodium_init() < 0) throw std::runtime_error("libsodium could not be initialised");
}

std::string random_hex(std::size_t bytes) {
  std::vector<std::uint8_t> raw(bytes);
  randombytes_buf(raw.data(), raw.size());
  // libsodium also writes a closing zero: 16 bytes need room for 33 characters, of which 32
  // remain.
  std::string out(bytes * 2 + 1, '\0');
  sodium_bin2hex(out.data(), out.size(), raw.data(), raw.size());
  out.pop_back();
  return out;
}

std::string random_digits(std::size_t count) {
  std::string out;
  for (std::size_t i = 0; i < count; ++i) {
    // The first digit is 1 plus 0 to 8, so the text keeps its length if it is ever read as a
    // number.
    out += static_cast<char>('0' + (i == 0 ? 1 + randombytes_uniform(9) : randombytes_uniform(10)));
  }
  return out;
}

namespace {

std::string random_from(std::string_view alphabet, std::size_t count) {
  std::string out;
  for (std::size_t i = 0; i < count; ++i) {
    // A plain remainder would favour some characters when the alphabet's size is not a power of
    // two, as with 62; randombytes_uniform does not.
    out += alphabet[randombytes_uniform(static_cast<std::uint32_t>(alphabet.size()))];
  }
  return out;
}

}  // namespace

std::string random_base62(std::size_t count) {
  return random_from("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", count);
}

std::string random_code(std::size_t count) {
  return random_from("ABCDEFGHJKLMNPQRSTUVWXYZ23456789", count);
}

// The result holds its own salt and cost settings, so hashing one password twice gives two
// different strings and `verify_password` needs nothing else.
std::string hash_password(const std::string& password) {
  char hash[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str(hash, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                        crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0) {
    throw std::runtime_error("out of memory while hashing a password");
  }
  return hash;
}

bool verify_password(const std::string& hash, const std::string& password) {
  return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

std::string base64url(std::span<const std::uint8_t> bytes) {
  constexpr int kVariant = sodium_base64_VARIANT_URLSAFE_NO_PADDING;
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), kVariant), '\0');
  sodium_bin2base64(out.data(), out.size(), bytes.data(), bytes.size(), kVariant);
  out.resize(out.size() - 1);
  return out;
}

std::optional<std::vector<std::uint8_t>> from_base64url(const std::string& text) {
  // Room enough for any length: 7 characters get 5 + 3 = 8 bytes and decode to 5.
  std::vector<std::uint8_t> out(text.size() * 3 / 4 + 3);
  std::size_t length = 0;
  // With nothing to ignore and no end pointer, a single foreign character, `=` padding included,
  // fails the whole text.
  if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &length, nullptr,
                        sodium_base64_VARIANT_URLSAFE_NO_PADDING) != 0) {
    return std::nullopt;
  }
  out.resize(length);
  return out;
}

std::string sha256_hex(std::span<const std::uint8_t> bytes) {
  std::uint8_t digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, bytes.data(), bytes.size());
  char hex[crypto_hash_sha256_BYTES * 2 + 1];
  sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
  return hex;
}

}  // namespace korrin::server
