/*
 * Turns stored records into the JSON objects sent to the pages. The services are needed only to
 * make URLs from stored picture paths. An absent value is sent as null for some fields and left
 * out entirely for others, so a page has to handle each field in its own way.
 */
#include "wire.h"

#include "clock.h"

namespace korrin::server {

// An unpublished song has publishedAt as null, whereas an empty difficulty or cover leaves its key
// out. Tags and category codes are stored as JSON text and parsed here, so they arrive as JSON
// values and not as quoted strings; bad text does not throw.
nlohmann::json song_json(const Song& s, const Services& services) {
  nlohmann::json j = {
      {"songId", s.id},
      {"title", s.title},
      {"description", s.description},
      {"tags", nlohmann::json::parse(s.tags_json, nullptr, false)},
      {"version", s.version},
      {"durationMs", s.duration_ms},
      {"bpm", s.bpm},
      {"createdAt", iso_time(s.created_ms)},
      {"publishedAt",
       s.published_ms ? nlohmann::json(iso_time(*s.published_ms)) : nlohmann::json()},
      {"authorName", s.author_name},
      {"authorAvatar", services.pic_url(s.author_avatar)},
      {"coverUrl", services.pic_url(s.cover_path)},
      {"categoryCodes", nlohmann::json::parse(s.category_codes_json, nullptr, false)},
      {"likeCount", s.like_count},
      {"favoriteCount", s.favorite_count},
      {"commentCount", s.comment_count},
      {"useCount", s.use_count},
      {"liked", s.liked},
      {"favorited", s.favorited},
      {"reviewStatus", s.review_status},
      {"songStatus", s.song_status},
  };
  if (!s.difficulty.empty()) j["difficulty"] = s.difficulty;
  // The initializer above has already set the key from the empty path, so it is taken out again.
  if (s.cover_path.empty()) j.erase("coverUrl");
  return j;
}

// Calls itself for the replies and keeps their order at every depth. replyCount comes from the
// record and is not the length of the replies array.
nlohmann::json comment_json(const Comment& c, const Services& services) {
  // Starting from array() makes a comment without replies send [], where a default value would be
  // null.
  nlohmann::json replies = nlohmann::json::array();
  for (const auto& r : c.replies) replies.push_back(comment_json(r, services));
  return {
      {"id", c.id},
      {"user_id", c.user_ssid},
      {"userNickname", c.user_nickname},
      {"userAvatar", services.pic_url(c.user_avatar)},
      {"ipLocation", c.ip_location},
      {"created_at", iso_time(c.created_ms)},
      {"status", c.status},
      {"content", c.content},
      {"parentId", c.parent_id ? nlohmann::json(*c.parent_id) : nlohmann::json()},
      {"replyToCommentId",
       c.reply_to_comment_id ? nlohmann::json(*c.reply_to_comment_id) : nlohmann::json()},
      {"replyToUserId", c.reply_to_user_id},
      {"replyToNickname", c.reply_to_nickname},
      {"replies", replies},
      {"replyCount", c.reply_count},
  };
}

// The result depends on who is looking: unread can be true only for the wish's creator, and anyone
// else gets false whatever the record says.
nlohmann::json wish_json(const Wish& w, std::int64_t viewer_id) {
  nlohmann::json j = {
      {"id", w.id},
      {"title", w.title},
      {"author", w.author},
      {"remark", w.remark},
      {"status", w.status},
      {"reviewReason", w.review_reason},
      {"creatorNickname", w.creator_nickname},
      {"mine", w.creator_id == viewer_id},
      {"plused", w.plused},
      {"plusCount", w.plus_count},
      {"unread", w.creator_id == viewer_id && w.unread},
  };
  if (!w.song_id.empty()) j["songId"] = w.song_id;
  return j;
}

// Sends the ssid as the identifier; the numeric database id stays out.
nlohmann::json user_json(const User& u, const Services& services) {
  return {{"nickname", u.nickname}, {"ssid", u.ssid}, {"avatar", services.pic_url(u.avatar_path)}};
}

}  // namespace korrin::server
