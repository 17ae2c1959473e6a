/*
 * Stores named JSON documents and binary assets in the database, with a write that replaces the
 * row under the same key and a read that returns nothing when the key is absent. Each method
 * leases its own connection and runs a single statement.
 */
#include "storage.h"

namespace korrin::server {

void AssetStore::put_document(const std::string& name, const std::string& json) {
  auto c = db_.lease();
  Stmt(*c,
       "INSERT INTO documents (name, json) VALUES ($1, $2) "
       "ON CONFLICT (name) DO UPDATE SET json = excluded.json")
      .bind(1, name)
      .bind(2, json)
      .run();
}

std::optional<std::string> AssetStore::document(const std::string& name) {
  auto c = db_.lease();
  Stmt s(*c, "SELECT json FROM documents WHERE name = $1");
  s.bind(1, name);
  if (!s.step()) return std::nullopt;
  return s.text(0);
}

// The key is origin and path together, so the same path may exist under two origins; a second
// write replaces both type and data.
void AssetStore::put_asset(const std::string& origin, const std::string& path, const Asset& asset) {
  auto c = db_.lease();
  Stmt(*c,
       "INSERT INTO assets (origin, path, content_type, data) VALUES ($1, $2, $3, $4) "
       "ON CONFLICT (origin, path) DO UPDATE SET content_type = excluded.content_type, "
       "data = excluded.data")
      .bind(1, origin)
      .bind(2, path)
      .bind(3, asset.content_type)
      .bind(4, asset.data)
      .run();
}

std::optional<Asset> AssetStore::asset(const std::string& origin, const std::string& path) {
  auto c = db_.lease();
  Stmt s(*c, "SELECT content_type, data FROM assets WHERE origin = $1 AND path = $2");
  s.bind(1, origin).bind(2, path);
  if (!s.step()) return std::nullopt;
  return Asset{s.text(0), s.blob(1)};
}

}  // namespace korrin::server
