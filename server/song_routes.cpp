// Songs, likes, favourites, comments, uploads and covers of the main site.
#include <array>
#include <memory>

#include "answer_cache.h"
#include "auth.h"
#include "common/utf8.h"
#include "crypto.h"
#include "harmonica/analysis.h"
#include "http_util.h"
#include "routes.h"
#include "wire.h"

namespace korrin::server {
namespace {

using httplib::Request;
using httplib::Response;

constexpr std::size_t kMidiLimit = 2 * 1024 * 1024;
constexpr std::size_t kCoverLimit = 5 * 1024 * 1024;

Json song_page_json(const SongPage& page, std::int64_t number, std::int64_t limit, Services& s) {
  Json items = Json::array();
  for (const auto& song : page.items) items.push_back(song_json(song, s));
  // totalPages rounds up: 41 songs at 20 a page give (41 + 19) / 20 = 3, and no songs give 0. The
  // limit must not be 0; both callers ask int_param for a value from 1 to 50.
  Json out = {{"page", number},
              {"limit", limit},
              {"total", page.total},
              {"totalPages", (page.total + limit - 1) / limit}};
  out["items"] = std::move(items);
  return out;
}

// Both states must fit: an approved song that was revoked is hidden again, and a published one
// still under review is not shown yet.
bool visible(const Song& song) {
  return song.review_status == "approved" && song.song_status == "published";
}

// The song the caller may see: a visible one, or one of their own.
std::optional<Song> song_for(Services& s, const std::string& id, const User& caller) {
  // A missing song and one hidden from the caller give the same empty result, so the routes using
  // this answer 404 in both cases.
  auto song = s.storage.song(id, caller.id);
  if (!song || (!visible(*song) && song->owner_id != caller.id)) return std::nullopt;
  return song;
}

// Cuts valid UTF-8 text to at most `max` code points.
std::string cut(const std::string& text, std::size_t max) {
  // Counting is done on decoded code points, so a Chinese character of three bytes counts as one
  // and is never split. Text shorter than `max` passes whole, since substr clamps the length.
  const std::u32string decoded = decode_utf8_lossy(text);
  return encode_utf8(std::u32string_view(decoded).substr(0, max));
}

// The picture type named by a cover's first bytes, or "" when it is none of ours.
std::string image_type(const std::string& bytes) {
  // rfind with position 0 tests only the start of the string. The type comes from the bytes
  // themselves and not from the one the upload declares; the rest of the picture is not decoded.
  if (bytes.rfind("\xFF\xD8\xFF", 0) == 0) return "image/jpeg";
  if (bytes.rfind("\x89PNG\r\n\x1A\n", 0) == 0) return "image/png";
  // A WebP file has "RIFF" in bytes 0 to 3, a length in 4 to 7 and "WEBP" in 8 to 11. The size is
  // tested first because compare() throws when its start lies past the end.
  if (bytes.size() >= 12 && bytes.rfind("RIFF", 0) == 0 && bytes.compare(8, 4, "WEBP") == 0) {
    return "image/webp";
  }
  return "";
}

// A cover upload as the picture to store; the error message when it is not acceptable.
std::optional<std::string> read_cover(const httplib::MultipartFormData& upload, Asset& cover) {
  // Mind the direction of the result: an empty optional means success, and only then has `cover`
  // been filled. A cover of exactly the limit is still accepted.
  if (upload.content.size() > kCoverLimit) return "封面不能超过 5MB";
  const std::string type = image_type(upload.content);
  if (type.empty()) return "封面请使用 JPEG、PNG 或 WebP";
  cover = {type, Blob(upload.content.begin(), upload.content.end())};
  return std::nullopt;
}

// A new path for every cover, so a picture kept by a browser never stands for a newer one.
std::string cover_path(const std::string& song_id, const Asset& cover) {
  // substr(6) drops "image/", so "image/webp" gives the ending "webp". This relies on a content
  // type set by read_cover.
  return "/covers/" + song_id + "-" + random_hex(4) + "." + cover.content_type.substr(6);
}

// Serves both likes and favourites, which differ only in the storage call and the member names of
// the answer. As in the other handlers, an empty caller ends the request without writing anything
// more; site_caller is handed `res` for that.
void toggle_route(Services& s, const Request& req, Response& res, bool like) {
  const auto caller = site_caller(s, req, res);
  if (!caller) return;
  if (caller->user.social_restricted)
    return send_failure(res, 403, "你的社交功能已被限制", "forbidden");
  const auto body = json_object_body(req);
  if (!body) return send_failure(res, 400, "请求格式不正确");
  const std::string id = string_member(*body, "songId");
  // Checked before the toggle so that nobody can mark a song they may not see. The storage call
  // can still come back empty, which gets the same 404.
  const auto song = song_for(s, id, caller->user);
  if (!song) return send_failure(res, 404, "曲谱不存在");
  const auto result = like ? s.storage.toggle_like(id, caller->user.id)
                           : s.storage.toggle_favorite(id, caller->user.id);
  if (!result) return send_failure(res, 404, "曲谱不存在");
  send_json(res, 200,
            like ? Json{{"success", true}, {"liked", result->first}, {"likeCount", result->second}}
                 : Json{{"success", true},
                        {"favorited", result->first},
                        {"favoriteCount", result->second}});
}

// Checks the account, the text and the song before looking at the reply members, and stores the
// comment only when all of them hold. A new comment is "active" at once.
void post_comment(Services& s, const Request& req, Response& res) {
  const auto caller = site_caller(s, req, res);
  if (!caller) return;
  if (caller->user.social_restricted)
    return send_failure(res, 403, "你的社交功能已被限制", "forbidden");
  const auto body = json_object_body(req);
  if (!body) return send_failure(res, 400, "请求格式不正确");
  // An empty optional means the text is too long, while an empty string means there is no text,
  // hence two separate answers.
  const auto content = bounded_text(string_member(*body, "content"), 500);
  if (!content) return send_failure(res, 400, "评论不能超过 500 字");
  if (content->empty()) return send_failure(res, 400, "评论内容不能为空");
  const std::string song_id = string_member(*body, "songId");
  if (!song_for(s, song_id, caller->user)) return send_failure(res, 404, "曲谱不存在");
  // Starts out as a top-level comment with no parent and no reply target; the block below fills
  // these in when a parentId is given.
  NewComment c{song_id,  caller->user.id,          std::nullopt,    std::nullopt, "", "", *content,
               "active", caller->user.ip_location, s.clock.now_ms()};
  if (const auto parent_id = int_member(*body, "parentId", 1, INT64_MAX)) {
    const auto parent = s.storage.comment(*parent_id);
    // The parent must belong to the song checked above, otherwise a reply could be attached to a
    // comment of a song the caller may not see.
    if (!parent || parent->song_id != song_id) return send_failure(res, 404, "评论不存在");
    // Replies are filed under the top-level comment.
    c.parent_id = parent->parent_id.value_or(parent->id);
    // The target defaults to the comment named by parentId, not to the top of its thread. If
    // comment 11 is a reply to 10, parentId 11 files the new one under 10 but still marks it as an
    // answer to 11.
    const auto target_id = int_member(*body, "replyToCommentId", 1, INT64_MAX).value_or(parent->id);
    const auto target = s.storage.comment(target_id);
    if (!target || target->song_id != song_id) return send_failure(res, 404, "评论不存在");
    c.reply_to_comment_id = target->id;
    c.reply_to_user_id = target->user_ssid;
    c.reply_to_nickname = target->user_nickname;
  }
  const auto id = s.storage.add_comment(c);
  // Reads the comment back because comment_json works on the stored form, which also carries the
  // author's details.
  send_data(res, comment_json(*s.storage.comment(id), s));
}

// All text and the MIDI data are checked before anything is stored. The cover is checked later but
// still before its own write, and the song row comes last, so a refused upload leaves neither a
// picture nor a song behind.
void upload(Services& s, const Request& req, Response& res) {
  const auto caller = site_caller(s, req, res);
  if (!caller) return;
  if (!req.is_multipart_form_data()) return send_failure(res, 400, "请使用表单上传");
  for (const char* field : {"title", "description", "tags"}) {
    // An absent field reads as empty text and passes. The check comes first because the tags are
    // dumped as JSON below, and dump() throws on invalid UTF-8 by default.
    if (!valid_utf8(req.get_file_value(field).content))
      return send_failure(res, 400, "表单内容不是有效的 UTF-8 文字");
  }
  const auto title = bounded_text(req.get_file_value("title").content, 80);
  if (!title) return send_failure(res, 400, "曲谱名称不能超过 80 个字");
  if (title->empty()) return send_failure(res, 400, "请填写曲谱名称");
  const auto description = bounded_text(req.get_file_value("description").content, 500);
  if (!description) return send_failure(res, 400, "简介不能超过 500 字");
  Json tags = Json::array();
  std::string rest = req.get_file_value("tags").content;
  // Takes one tag per round up to the next comma; without a comma, substr takes the whole rest and
  // the loop ends. Empty pieces are skipped, so "a,,b," gives just "a" and "b", and only kept tags
  // count towards the limit of eight.
  while (!rest.empty()) {
    const auto comma = rest.find(',');
    const auto tag = bounded_text(rest.substr(0, comma), 20);
    rest = comma == std::string::npos ? "" : rest.substr(comma + 1);
    if (!tag) return send_failure(res, 400, "标签不能超过 20 个字");
    if (!tag->empty()) tags.push_back(*tag);
  }
  if (tags.size() > 8) return send_failure(res, 400, "最多 8 个标签");
  if (!req.has_file("file")) return send_failure(res, 400, "请选择要上传的文件");
  // Binding the reference to `.content` keeps a returned temporary alive until the end of the
  // function. `bytes` only views that memory, and the song's Blob is copied from it at the end.
  const auto& file = req.get_file_value("file").content;
  if (file.size() > kMidiLimit) return send_failure(res, 413, "MIDI 不能超过 2MB");
  const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(file.data()), file.size());
  const auto analysis = harmonica::analyze_midi(bytes);
  // The analyser's own error text goes to the client as the message.
  if (!analysis) return send_failure(res, 400, analysis.error());

  const std::int64_t now = s.clock.now_ms();
  Song song;
  // The id is made here, not by the storage, because the cover path contains it and the cover is
  // stored before the song.
  song.id = random_hex(12);
  song.owner_id = caller->user.id;
  if (req.has_file("cover")) {
    Asset cover;
    if (const auto bad = read_cover(req.get_file_value("cover"), cover))
      return send_failure(res, 400, *bad);
    song.cover_path = cover_path(song.id, cover);
    // Stored before the song, so a song row never names a picture that is not there yet.
    s.storage.put_asset("pic", song.cover_path, cover);
  }
  song.title = *title;
  song.description = *description;
  song.tags_json = tags.dump();
  song.version = "1";
  song.duration_ms = static_cast<std::int64_t>(analysis->duration_ms);
  song.bpm = analysis->bpm;
  song.created_ms = now;
  song.author_name = caller->user.nickname;
  song.author_avatar = caller->user.avatar_path;
  song.category_codes_json = "[\"community\"]";
  song.review_status = "pending";
  // With review_seconds at 0 or below no due time is set. The factor 1000LL makes the product 64
  // bits wide; 30 seconds put the due time at now + 30000.
  if (s.config.review_seconds > 0) song.review_due_ms = now + s.config.review_seconds * 1000LL;
  s.storage.add_song(song, Blob(file.begin(), file.end()));
  const Json result = {{"uploadId", "up-" + song.id}, {"status", "pending"}, {"songId", song.id}};
  // The same members appear both at the top level and under "data". `result` is copied before
  // "success" is added, so the inner object does not contain it.
  Json body = result;
  body["success"] = true;
  body["data"] = result;
  send_json(res, 200, body);
}

void set_cover(Services& s, const Request& req, Response& res) {
  const auto caller = site_caller(s, req, res);
  if (!caller) return;
  const std::string id = req.matches[1];
  // Looks the song up directly instead of through song_for, as ownership alone decides here:
  // owners may change the cover whatever the review state, and a song of someone else gives 403.
  const auto song = s.storage.song(id, caller->user.id);
  if (!song) return send_failure(res, 404, "曲谱不存在");
  if (song->owner_id != caller->user.id)
    return send_failure(res, 403, "只能修改自己的曲谱封面", "forbidden");
  if (!req.has_file("cover")) return send_failure(res, 400, "请选择封面");
  Asset cover;
  if (const auto bad = read_cover(req.get_file_value("cover"), cover))
    return send_failure(res, 400, *bad);
  const std::string path = cover_path(id, cover);
  // The new path and picture go to the storage in one call. A false result means the song was not
  // found there, even though the lookup above had it.
  if (!s.storage.replace_cover(id, path, cover)) return send_failure(res, 404, "曲谱不存在");
  send_data(res, {{"coverUrl", s.pic_url(path)}});
}

}  // namespace

void add_song_routes(httplib::Server& server, Services& s) {
  // The song list is what every player opens first and most often; building its JSON is most
  // of its cost, so each viewer's pages are kept until the next write (at most 512 pages, a few
  // MiB).
  auto song_pages = std::make_shared<AnswerCache>(512);
  // The handler holds its own shared_ptr to the cache, which keeps it alive after add_song_routes
  // returns. `s` is captured by reference and must outlive the server.
  server.Get("/api/harmonica/songs/paged", [&s, song_pages](const Request& req, Response& res) {
    const auto caller = site_caller(s, req, res);
    if (!caller) return;
    SongQuery q;
    q.viewer_id = caller->user.id;
    q.page = int_param(req, "page", 1, 1, 1'000'000);
    q.limit = int_param(req, "limit", 20, 1, 50);
    q.sort = req.get_param_value("sort");
    static const std::array<std::string, 4> kDifficulties = {"easy", "normal", "hard", "expert"};
    // Unknown names are dropped, so "easy,foo,hard" filters by easy and hard. If no name is known,
    // the list stays empty and the query equals one without the parameter.
    std::string rest = req.get_param_value("difficulty");
    while (!rest.empty()) {
      const auto comma = rest.find(',');
      const std::string d = rest.substr(0, comma);
      rest = comma == std::string::npos ? "" : rest.substr(comma + 1);
      if (std::find(kDifficulties.begin(), kDifficulties.end(), d) != kDifficulties.end()) {
        q.difficulties.push_back(d);
      }
    }
    q.favorites = req.get_param_value("favorites") == "1";
    q.official = req.get_param_value("official") == "1";
    q.text = cut(trim(req.get_param_value("q")), 40);
    // The key must contain each field that shapes the answer, so a new filter has to be added here
    // too. The viewer is part of it because pages are built per viewer. A JSON array keeps the
    // fields apart even if the search text contains commas or quotes.
    const std::string key = Json::array({q.viewer_id, q.page, q.limit, q.sort, q.difficulties,
                                         q.favorites, q.official, q.text})
                                .dump();
    // Must be read before the query. If a write lands in between, the page is filed under the
    // older generation and later lookups miss it; read afterwards, an outdated page could be filed
    // as current.
    const std::uint64_t generation = s.storage.generation();
    if (auto kept = song_pages->find(key, generation)) return send_json_text(res, 200, *kept);
    send_data(res, song_page_json(s.storage.songs(q), q.page, q.limit, s));
    // Keeps the finished body that send_data just wrote, so a hit is sent without building any
    // JSON.
    song_pages->keep(key, generation, res.body);
  });

  server.Get("/api/harmonica/mine", [&s](const Request& req, Response& res) {
    const auto caller = site_caller(s, req, res);
    if (!caller) return;
    const auto page = int_param(req, "page", 1, 1, 1'000'000);
    const auto limit = int_param(req, "limit", 20, 1, 50);
    send_data(res, song_page_json(s.storage.songs_of_owner(caller->user.id, page, limit), page,
                                  limit, s));
  });

  server.Post("/api/harmonica/like",
              [&s](const Request& req, Response& res) { toggle_route(s, req, res, true); });
  server.Post("/api/harmonica/favorite",
              [&s](const Request& req, Response& res) { toggle_route(s, req, res, false); });

  server.Get("/api/harmonica/comment", [&s](const Request& req, Response& res) {
    const auto caller = site_caller(s, req, res);
    if (!caller) return;
    const std::string song_id = req.get_param_value("songId");
    if (!song_for(s, song_id, caller->user)) return send_failure(res, 404, "曲谱不存在");
    // Without parentId this stays empty and the storage is asked for the song's comments with no
    // parent given; with it, for the replies to that comment.
    std::optional<std::int64_t> parent;
    if (req.has_param("parentId")) {
      parent = int_param(req, "parentId", 0, 0, INT64_MAX);
      // Only the replies of a comment on this song: another song's may not be visible.
      const auto top = s.storage.comment(*parent);
      if (!top || top->song_id != song_id) return send_failure(res, 404, "评论不存在");
    }
    const auto page = int_param(req, "page", 1, 1, 1'000'000);
    // Replies default to 50 per page and top-level comments to 10; both are capped at 50.
    const auto limit = int_param(req, "limit", parent ? 50 : 10, 1, 50);
    const auto comments = s.storage.comments(song_id, parent, caller->user.id, page, limit);
    Json list = Json::array();
    for (const auto& c : comments.list) list.push_back(comment_json(c, s));
    send_data(res, {{"list", list}, {"totalCount", comments.total}});
  });
  server.Post("/api/harmonica/comment",
              [&s](const Request& req, Response& res) { post_comment(s, req, res); });
  // At most 18 digits match, and 999999999999999999 fits into 64 bits, so stoll below cannot
  // overflow or meet a non-digit.
  server.Delete(R"(/api/harmonica/comment/(\d{1,18}))", [&s](const Request& req, Response& res) {
    const auto caller = site_caller(s, req, res);
    if (!caller) return;
    if (caller->user.social_restricted)
      return send_failure(res, 403, "你的社交功能已被限制", "forbidden");
    // The storage checks ownership and deletes in the same call, so no separate lookup is needed
    // here.
    switch (s.storage.delete_comment(std::stoll(req.matches[1]), caller->user.id)) {
      case DeleteOutcome::NotFound:
        return send_failure(res, 404, "评论不存在");
      case DeleteOutcome::Foreign:
        return send_failure(res, 403, "只能删除自己的评论", "forbidden");
      case DeleteOutcome::Deleted:
        return send_json(res, 200, {{"success", true}});
    }
  });

  server.Post("/api/harmonica/upload",
              [&s](const Request& req, Response& res) { upload(s, req, res); });

  server.Get("/api/harmonica/autoplay-consent", [&s](const Request& req, Response& res) {
    const auto caller = site_caller(s, req, res);
    if (!caller) return;
    send_data(res, {{"accepted", caller->user.autoplay_accepted}});
  });
  server.Post("/api/harmonica/autoplay-consent", [&s](const Request& req, Response& res) {
    const auto caller = site_caller(s, req, res);
    if (!caller) return;
    const auto body = json_object_body(req);
    // Stays null when the body is not an object or lacks the member. Only a real JSON boolean is
    // accepted: 1 or "true" gets a 400, so consent is never inferred from another type.
    const Json* accepted_member = body ? member(*body, "accepted") : nullptr;
    if (!accepted_member || !accepted_member->is_boolean())
      return send_failure(res, 400, "请求格式不正确");
    const bool accepted = accepted_member->get<bool>();
    s.storage.set_autoplay_accepted(caller->user.id, accepted);
    send_data(res, {{"accepted", accepted}});
  });

  // The id may consist of hex digits only, since set_cover builds the new picture path from this
  // part of the address.
  server.Post("/api/harmonica/([0-9a-fA-F]{1,64})/cover",
              [&s](const Request& req, Response& res) { set_cover(s, req, res); });

  server.Get("/api/harmonica/([^/]+)/midi", [&s](const Request& req, Response& res) {
    const auto caller = site_caller(s, req, res);
    if (!caller) return;
    const auto song = song_for(s, req.matches[1], caller->user);
    // The MIDI data is fetched only if the caller may see the song, so a hidden song and one
    // without data share the 404 below.
    const auto midi = song ? s.storage.song_midi(song->id) : std::nullopt;
    if (!midi) return send_failure(res, 404, "曲谱不存在");
    res.set_content(std::string(midi->begin(), midi->end()), "audio/midi");
  });

  server.Post("/api/harmonica/([^/]+)/play", [&s](const Request& req, Response& res) {
    const auto caller = site_caller(s, req, res);
    if (!caller) return;
    const auto song = song_for(s, req.matches[1], caller->user);
    // Counts only for songs the caller may see, which includes their own uploads still under
    // review. The answer carries the count returned by the storage.
    const auto uses = song ? s.storage.count_play(song->id) : std::nullopt;
    if (!uses) return send_failure(res, 404, "曲谱不存在");
    send_json(res, 200, {{"success", true}, {"useCount", *uses}});
  });

  // Must stay behind the other GET routes: httplib takes the first pattern that matches in order
  // of registration, and this one would also match "mine", "comment" and "autoplay-consent" as
  // song ids.
  server.Get("/api/harmonica/([^/]+)", [&s](const Request& req, Response& res) {
    const auto caller = site_caller(s, req, res);
    if (!caller) return;
    const auto song = song_for(s, req.matches[1], caller->user);
    if (!song) return send_failure(res, 404, "曲谱不存在");
    send_data(res, song_json(*song, s));
  });
}

}  // namespace korrin::server
