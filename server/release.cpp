/*
 * Finds the installer behind a download path, with its size and SHA-256, and builds the release
 * offer from it. The "latest" document names the current path: a request for that path is answered
 * from the configured file on disk, if one is set, and others from the stored blobs.
 * latest_release goes through the same lookup, so the digest it announces belongs to the source
 * that lookup selects.
 */
#include "release.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>

#include <sodium.h>

#include "crypto.h"

namespace korrin::server {
namespace {

std::string latest_path(Services& s) {
  // A missing document reads as an empty object and gives an empty path; text that is not JSON
  // throws.
  const auto doc = nlohmann::json::parse(s.storage.document("latest").value_or("{}"));
  return doc.value("path", "");
}

// The digest of a configured installer file, computed once per size and modification time.
std::optional<InstallerInfo> file_info(const std::string& file) {
  static std::mutex mutex;
  static std::map<std::string, InstallerInfo> cache;
  std::error_code ec;
  const auto size = std::filesystem::file_size(file, ec);
  if (ec) return std::nullopt;
  const auto stamp = std::filesystem::last_write_time(file, ec).time_since_epoch().count();
  // A file replaced by one of another size or time gets a new key and is hashed again.
  const std::string key = file + "|" + std::to_string(size) + "|" + std::to_string(stamp);
  // Held while hashing too, so callers arriving together wait for one digest instead of each
  // reading the file.
  std::lock_guard lock(mutex);
  if (const auto it = cache.find(key); it != cache.end()) return it->second;
  std::ifstream in(file, std::ios::binary);
  crypto_hash_sha256_state state;
  crypto_hash_sha256_init(&state);
  std::vector<char> buffer(1 << 16);
  // The last, short read fails but still delivers bytes, hence the gcount test: 100000 bytes
  // arrive as 65536 and then 34464.
  while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || in.gcount() > 0) {
    crypto_hash_sha256_update(&state, reinterpret_cast<const unsigned char*>(buffer.data()),
                              static_cast<unsigned long long>(in.gcount()));
  }
  std::uint8_t digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256_final(&state, digest);
  char hex[sizeof digest * 2 + 1];
  sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
  return cache[key] = InstallerInfo{hex, static_cast<std::int64_t>(size), file};
}

}  // namespace

std::optional<InstallerInfo> installer_info(Services& s, const std::string& path) {
  if (path.empty()) return std::nullopt;
  if (!s.config.installer_file.empty() && path == latest_path(s))
    return file_info(s.config.installer_file);
  const auto blob = s.storage.asset("download", path);
  if (!blob) return std::nullopt;
  return InstallerInfo{sha256_hex(blob->data), static_cast<std::int64_t>(blob->data.size()), ""};
}

nlohmann::json latest_release(Services& s) {
  const auto doc = nlohmann::json::parse(s.storage.document("latest").value_or("{}"));
  // nullptr becomes JSON null, which is how callers see that there is no offer.
  if (!doc.contains("version")) return nullptr;
  const std::string path = doc.value("path", "");
  // A version without an installer to download is no offer: a player's "立即重启" would end in
  // upgrader's error instead of an update.
  const auto installer = installer_info(s, path);
  if (!installer) return nullptr;
  return {{"version", doc["version"]},
          {"changelog", doc.value("changelog", "")},
          {"downloadUrl", s.bases[kDownload] + path},
          {"sha256", installer->sha256},
          {"size", installer->size}};
}

}  // namespace korrin::server
