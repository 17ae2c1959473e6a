#pragma once
// The download origin's certificate: a self-signed leaf for 127.0.0.1 and localhost only, which
// development builds trust as their extra CA file. Being no authority, its key can vouch for no
// other host.
#include <openssl/ssl.h>

#include <filesystem>
#include <string>

namespace korrin::server {

// Writes cert.pem and key.pem into `dir` unless both are there; replaces an authority certificate
// that an earlier version wrote there. Throws on failure.
void ensure_certificate(const std::filesystem::path& dir);

// A server context for the certificate and key, or null when they are unusable.
SSL_CTX* make_tls_context(const std::string& cert_file, const std::string& key_file);

}  // namespace korrin::server
