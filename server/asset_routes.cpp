// The daily password service, the picture host and the download host.
#include <fstream>

#include "crypto.h"
#include "http_util.h"
#include "release.h"
#include "routes.h"

namespace korrin::server {
namespace {

using httplib::Request;
using httplib::Response;

// Today's password of a map: four digits that change with the day.
std::string daily_password(const std::string& day, const std::string& map) {
  const std::string input = day + "|" + map;
  const std::string hex =
      sha256_hex({reinterpret_cast<const std::uint8_t*>(input.data()), input.size()});
  return std::to_string(1000 + std::stoul(hex.substr(0, 8), nullptr, 16) % 9000);
}

}  // namespace

void add_daily_routes(httplib::Server& server, Services& s) {
  server.Get("/daily_pwd/", [&s](const Request&, Response& res) {
    const std::string day = s.clock.day();
    Json passwords = Json::array();
    for (const auto& map : Json::parse(s.storage.document("daily_maps").value_or("[]"))) {
      const std::string name = map.at("n");
      passwords.push_back({{"n", name},
                           {"s", daily_password(day, name)},
                           {"m", map.value("file", name) + "-" + day}});
    }
    send_json(res, 200, {{"success", true}, {"passwords", passwords}});
  });
}

void add_picture_routes(httplib::Server& server, Services& s) {
  server.Get("/(.+)", [&s](const Request& req, Response& res) {
    const auto picture = s.storage.asset("pic", req.path);
    if (!picture) return send_failure(res, 404, "图片不存在");
    // A cover is never rewritten in place (a new one gets a new address), so whichever server
    // or cache answers, it may be kept for good; other pictures may change within a day.
    res.set_header("Cache-Control", req.path.starts_with("/covers/")
                                        ? "public, max-age=31536000, immutable"
                                        : "public, max-age=86400");
    res.set_content(std::string(picture->data.begin(), picture->data.end()), picture->content_type);
  });
}

void add_download_routes(httplib::Server& server, Services& s) {
  server.Get("/downloads/([^/]+)", [&s](const Request& req, Response& res) {
    const auto info = installer_info(s, req.path);
    if (!info) return send_failure(res, 404, "文件不存在");
    if (info->file.empty()) {
      const auto blob = s.storage.asset("download", req.path);
      if (!blob) return send_failure(res, 404, "文件不存在");
      return res.set_content(std::string(blob->data.begin(), blob->data.end()),
                             "application/octet-stream");
    }
    // A configured installer is streamed from disk with its exact length.
    auto in = std::make_shared<std::ifstream>(info->file, std::ios::binary);
    res.set_content_provider(static_cast<std::size_t>(info->size), "application/octet-stream",
                             [in](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                               std::vector<char> buffer(std::min<std::size_t>(length, 1 << 16));
                               in->seekg(static_cast<std::streamoff>(offset));
                               in->read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
                               if (in->gcount() <= 0) return false;
                               return sink.write(buffer.data(),
                                                 static_cast<std::size_t>(in->gcount()));
                             });
  });
}

}  // namespace korrin::server
