#pragma once
// The download origin's certificate: self-signed for 127.0.0.1 and localhost, usable as its own
// trust anchor (development builds point their extra CA file at it).
#include <filesystem>

namespace korrin::server {

// Writes cert.pem and key.pem into `dir` unless both are there. Throws on failure.
void ensure_certificate(const std::filesystem::path& dir);

}  // namespace korrin::server
