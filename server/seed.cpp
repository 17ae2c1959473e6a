/*
 * Fills an empty storage with demo content by running the steps of one Seeder in a fixed order.
 * The accounts come first, because the song, comment and wish steps look up their users by account
 * name in the list the Seeder keeps. The song step returns the ids of the songs it published, and
 * comments and wishes pick from these by position. Times count back from a single `now`, and
 * pictures take their seeds from one running counter, so moving a step changes the seeds of the
 * pictures drawn after it.
 */
#include "seed.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "crypto.h"
#include "images.h"
#include "records.h"
#include "tunes.h"

namespace korrin::server {
namespace {

using nlohmann::json;
constexpr std::int64_t kDayMs = 24LL * 3600 * 1000;

// Holds what the steps share. seed_database fills it as an aggregate, so the order of the fields
// must match the initialiser there.
struct Seeder {
  Storage& storage;
  const Config& config;
  std::int64_t now;
  // Goes up by one per picture, so pictures of one run get different seeds and the same order of
  // calls gives the same seeds again.
  std::uint32_t picture_seed = 1;
  std::vector<User> users;

  void picture(const std::string& origin, const std::string& path, int width, int height) {
    storage.put_asset(origin, path, {"image/webp", draw_webp(picture_seed++, width, height)});
  }

  // Gives a reference into `users`, which stays valid only while that vector does not grow;
  // accounts() has finished adding before another step asks. An unknown account stops the seeding,
  // so the accounts file must contain demo, korrin-dev, guest and muted.
  const User& user(const std::string& account) const {
    for (const auto& u : users) {
      if (u.account == account) return u;
    }
    throw std::runtime_error("the seed needs the account " + account);
  }

  void accounts() {
    std::ifstream in(config.seed_accounts);
    // With exceptions turned off, a missing file and broken JSON both yield a discarded value,
    // which is not an array, so the one check below covers them too.
    const json list = json::parse(in, nullptr, false);
    if (!list.is_array())
      throw std::runtime_error("cannot read the seed accounts " + config.seed_accounts);
    for (const auto& a : list) {
      NewUser u;
      // Members read with at() are required and throw when absent; those read with value() fall
      // back to the default given.
      u.account = a.at("account").get<std::string>();
      // The marker "@dev-ssid" is replaced by the configured value; other values are taken as
      // written.
      u.ssid = a.at("ssid").get<std::string>() == "@dev-ssid" ? config.dev_ssid
                                                              : a.at("ssid").get<std::string>();
      u.nickname = a.at("nickname").get<std::string>();
      u.avatar_path = "/avatars/" + u.account + ".webp";
      u.password_hash = hash_password(a.at("password").get<std::string>());
      u.ip_location = a.value("ipLocation", "");
      u.balance = a.value("balance", 0);
      u.social_restricted = a.value("socialRestricted", false);
      u.record_scope = a.value("recordScope", true);
      picture("pic", u.avatar_path, 96, 96);
      // The row is read back after the insert so that the list holds the stored user with its id,
      // which later steps need for owners and authors.
      users.push_back(*storage.user_by_id(storage.add_user(u)));
    }
  }

  // Stores one song with its cover and returns the new id. A null `owner` makes the song official:
  // the missing owner id, the fixed author name and avatar, the category and the flag all depend
  // on that one pointer.
  std::string song(const Tune& tune, const User* owner, std::int64_t created,
                   const std::string& review, const std::string& status, std::int64_t uses) {
    Song s;
    s.id = random_hex(12);
    if (owner) s.owner_id = owner->id;
    s.title = tune.title;
    s.description = std::string(tune.author) + " · " + tune.title + "，口琴独奏版。";
    json tags = json::array();
    // Cuts the comma list from the front: "a,b,c" yields "a" and "b" in the loop and leaves "c"
    // for the push after it. A tune with an empty tag list still gets one entry, an empty string.
    std::string rest = tune.tags;
    for (std::size_t p; (p = rest.find(',')) != std::string::npos; rest.erase(0, p + 1))
      tags.push_back(rest.substr(0, p));
    tags.push_back(rest);
    s.tags_json = tags.dump();
    s.version = "1";
    s.difficulty = tune.difficulty;
    const TuneMidi midi = tune_midi(tune);
    s.duration_ms = midi.duration_ms;
    s.bpm = tune.bpm;
    s.created_ms = created;
    // Publication is set one hour after creation, so an approved song must be created at least an
    // hour before `now` or it would be published in the future.
    if (review == "approved") s.published_ms = created + 3'600'000;
    s.author_name = owner ? owner->nickname : "Korrin官方";
    s.author_avatar = owner ? owner->avatar_path : "/avatars/official.webp";
    s.cover_path = "/covers/" + s.id + ".webp";
    s.category_codes_json = owner ? "[\"community\"]" : "[\"official\"]";
    s.review_status = review;
    s.song_status = status;
    s.official = owner == nullptr;
    s.use_count = uses;
    picture("pic", s.cover_path, 200, 200);
    storage.add_song(s, midi.bytes);
    return s.id;
  }

  // Returns the ids in tune order. The developer's extra uploads are left out, so an index into
  // the result always means a published song.
  std::vector<std::string> songs() {
    picture("pic", "/avatars/official.webp", 96, 96);
    const auto& tunes = seed_tunes();
    std::vector<std::string> ids;
    const char* community[] = {"demo", "korrin-dev", "guest"};
    for (std::size_t i = 0; i < tunes.size(); ++i) {
      // Every third tune goes to a community account, taken in turn: i = 2 gives demo, 5
      // korrin-dev, 8 guest and 11 demo again. The others are official.
      const User* owner = i % 3 == 2 ? &user(community[i / 3 % 3]) : nullptr;
      // Creation times rise by a day per tune, and the last tune is one day old. The use count
      // just spreads over 0 to 119: i = 4 gives 148 % 120 = 28.
      ids.push_back(song(tunes[i], owner,
                         now - static_cast<std::int64_t>(tunes.size() - i) * kDayMs, "approved",
                         "published", static_cast<std::int64_t>((i * 37) % 120)));
    }
    // The developer's own uploads in the states only "my uploads" shows.
    const User& dev = user("korrin-dev");
    const std::pair<const char*, const char*> states[] = {{"pending", "published"},
                                                          {"reviewing", "published"},
                                                          {"rejected", "published"},
                                                          {"approved", "revoked"}};
    // Reuses the first four tunes, created one to four hours ago. The approved entry is the
    // fourth, so its publication falls three hours before `now`.
    for (std::size_t i = 0; i < std::size(states); ++i) {
      song(tunes[i], &dev, now - static_cast<std::int64_t>(i + 1) * 3'600'000, states[i].first,
           states[i].second, 0);
    }
    // These storage calls are toggles, so a user must not meet the same song twice within one
    // kind, or the second call would undo the first. Each of the four loops has its own pairing of
    // user and kind.
    for (std::size_t i = 0; i < ids.size(); i += 2) storage.toggle_like(ids[i], user("demo").id);
    for (std::size_t i = 0; i < ids.size(); i += 3)
      storage.toggle_favorite(ids[i], user("guest").id);
    // Reaches index 5 * 4 = 20, so the tune list needs at least 21 entries; the last wish uses
    // songs[20] as well.
    for (std::size_t i = 0; i < 6; ++i) storage.toggle_favorite(ids[i * 4], dev.id);
    for (std::size_t i = 1; i < 8; i += 2) storage.toggle_like(ids[i], dev.id);
    return ids;
  }

  void comments(const std::vector<std::string>& songs) {
    const char* lines[] = {"吹起来很顺，适合新手！",
                           "副歌部分的节奏好评",
                           "求出一个慢速版本",
                           "在零号大坝吹了一遍，队友都听呆了",
                           "第二段有点难，多练几次就好",
                           "这首太经典了",
                           "希望多一些类似的曲子",
                           "收藏了，晚上练",
                           "音域刚好，不用转调",
                           "谢谢分享",
                           "前奏好听",
                           "第一次完整吹下来"};
    const char* accounts[] = {"demo", "guest", "korrin-dev", "muted"};
    std::int64_t first = 0;
    // Authors rotate through the four accounts, and times run from twelve hours ago to one hour
    // ago. The id of the last line is kept as the parent for the replies.
    for (std::size_t i = 0; i < std::size(lines); ++i) {
      const User& author = user(accounts[i % 4]);
      const auto id = storage.add_comment(
          {songs[0], author.id, std::nullopt, std::nullopt, "", "", lines[i], "active",
           author.ip_location, now - static_cast<std::int64_t>(std::size(lines) - i) * 3'600'000});
      if (i + 1 == std::size(lines)) first = id;
    }
    // The newest comment has five replies, one of them an answer to another reply.
    std::int64_t last = 0;
    for (int r = 0; r < 5; ++r) {
      // The remainder picks guest, korrin-dev, demo, guest and korrin-dev, so muted writes no
      // reply.
      const User& author = user(accounts[(r + 1) % 3]);
      const User& target = r == 4 ? user(accounts[(3 + 1) % 3]) : user(accounts[0]);
      // `last` is the id stored in the round before, so the reply with r = 4 points at the one
      // with r = 3, written by guest. `first` stays the parent of all five, which keeps them in
      // one thread.
      const std::optional<std::int64_t> reply_to =
          r == 4 ? std::optional(last) : std::optional(first);
      last = storage.add_comment({songs[0], author.id, first, reply_to, target.ssid,
                                  target.nickname, "回复 " + std::to_string(r + 1) + "：同感！",
                                  "active", author.ip_location, now - (10 - r) * 60'000});
    }
    const User& dev = user("korrin-dev");
    storage.add_comment({songs[0], dev.id, std::nullopt, std::nullopt, "", "", "这条评论还在审核中",
                         "pending", dev.ip_location, now - 30'000});
    storage.add_comment({songs[1], user("demo").id, std::nullopt, std::nullopt, "", "",
                         "人工审核中的评论", "manual_review", "北京", now - 60'000});
    storage.add_comment({songs[1], user("guest").id, std::nullopt, std::nullopt, "", "", "好听！",
                         "active", "广东", now - 7'200'000});
  }

  // Covers the states pending, open, completed and rejected. A completed wish carries the id of a
  // song, a rejected one carries a reason, and the others leave both empty.
  void wishes(const std::vector<std::string>& songs) {
    const User& dev = user("korrin-dev");
    const User& demo = user("demo");
    const User& guest = user("guest");
    storage.add_wish(
        {"千本樱", "黑猫", "想要简单一点的版本", "pending", "", "", dev.id, false, {}});
    storage.add_wish({"天空之城", "久石让", "", "open", "", "", dev.id, true, {demo.id}});
    storage.add_wish(
        {"卡农（完整版）", "帕赫贝尔", "希望是完整版", "open", "", "", demo.id, false, {guest.id}});
    storage.add_wish({"夜曲", "肖邦", "", "open", "", "", guest.id, false, {demo.id}});
    storage.add_wish({"欢乐颂",
                      "贝多芬",
                      "入门曲",
                      "completed",
                      "",
                      songs[0],
                      dev.id,
                      true,
                      {demo.id, guest.id}});
    storage.add_wish(
        {"某首歌", "未知", "", "rejected", "曲名信息不足，无法受理", "", dev.id, true, {}});
    storage.add_wish({"茉莉花", "江南民歌", "", "completed", "", songs[20], demo.id, false, {}});
  }

  void records() {
    for (const char* outcome : {"completed", "nmerr", "pass", "timeout"}) {
      storage.add_record_name(std::string("Demo-") + outcome, outcome);
    }
    storage.add_record_name("Korrin战神", "completed");
    picture("pic", "/avatars/player.webp", 96, 96);
    for (const auto& op : operators()) picture("pic", op.second, 96, 96);
  }

  void daily_maps() {
    const std::pair<const char*, const char*> maps[] = {
        {"零号大坝", "zero-dam"},   {"长弓溪谷", "longbow-valley"}, {"巴克什", "bakesh"},
        {"航天基地", "space-base"}, {"潮汐监狱", "tide-prison"},    {"AZ3", "az3"}};
    json list = json::array();
    for (const auto& [name, file] : maps) {
      // The document keeps the bare file name only, while the picture is stored under "/maps/"
      // with ".webp" added, so a reader has to put the path together the same way.
      list.push_back({{"n", name}, {"file", file}});
      picture("pic", std::string("/maps/") + file + ".webp", 480, 270);
    }
    storage.put_document("daily_maps", list.dump());
  }

  void home_cards() {
    const char* items[][3] = {
        {"非洲之心", "收藏品", "13800000"},    {"量子存储", "电子物品", "9100000"},
        {"万足金条", "收藏品", "6300000"},     {"军用炮弹", "军需物资", "2400000"},
        {"医疗机器人", "医疗物品", "1800000"}, {"显卡", "电子物品", "1200000"}};
    json fair = json::array();
    for (std::size_t i = 0; i < std::size(items); ++i) {
      const std::string id = "obj" + std::to_string(1001 + i);
      picture("pic", "/items/" + id + ".webp", 128, 128);
      picture("pic", "/items/" + id + "-pre.webp", 64, 64);
      // The table holds text only, so the price is parsed into a number here, and a price that
      // does not start with a number would throw. Grades run 6, 5, 4, 3, 6, 5.
      fair.push_back({{"objectID", id},
                      {"objectName", items[i][0]},
                      {"pic", "/items/" + id + ".webp"},
                      {"prePic", "/items/" + id + "-pre.webp"},
                      {"grade", 6 - static_cast<int>(i % 4)},
                      {"type", items[i][1]},
                      {"price", std::stoll(items[i][2])}});
    }
    storage.put_document("weekly_fair", fair.dump());

    const char* stations[][3] = {{"tech", "技术中心", "战术手电"}, {"work", "工作台", "精密零件"},
                                 {"pharm", "制药台", "急救包"},    {"armor", "防具台", "重型护甲"},
                                 {"tech", "技术中心", "夜视仪"},   {"work", "工作台", "改装枪管"}};
    json by_profit = json::array();
    json by_hour = json::array();
    for (std::size_t i = 0; i < std::size(stations); ++i) {
      const std::string object = "st" + std::to_string(2001 + i);
      picture("pic", "/stations/" + object + ".webp", 128, 128);
      const json row = {{"stationKey", stations[i][0]},
                        {"objectId", object},
                        {"imageUrl", "/stations/" + object + ".webp"},
                        {"gameName", stations[i][2]},
                        {"grade", 1 + static_cast<int>(i % 6)},
                        {"placeName", stations[i][1]},
                        {"profit", 900000 - static_cast<int>(i) * 110000},
                        {"profitPerHour", 60000 + static_cast<int>((i * 7919) % 50000)}};
      by_profit.push_back(row);
      // Inserting at the front reverses the rows, which sorts them by falling profitPerHour,
      // because that value rises with i from 60000 to 60000 + 39595 = 99595. An eighth row would
      // break this: 7 * 7919 = 55433 wraps to 5433. byProfit needs no reversal, as profit drops by
      // 110000 per row.
      by_hour.insert(by_hour.begin(), row);
    }
    storage.put_document("profit_recommend",
                         json{{"byProfit", by_profit}, {"byProfitPerHour", by_hour}}.dump());
    picture("pic", "/icons/coin.webp", 32, 32);
  }

  void rank_icons() {
    std::vector<std::string> names = {"RankIcon_None.webp", "MP_RankIcon_None.webp",
                                      "MajorRank_None.webp"};
    const char* tiers[] = {"1_Bronze",  "2_Silver", "3_Gold",  "4_Platinum",
                           "5_Diamond", "6_Master", "7_Legend"};
    for (const char* t : tiers) {
      names.push_back(std::string("RankIcon") + t + ".webp");
      names.push_back(std::string("MP_RankIcon") + t + ".webp");
    }
    for (int n : {1, 2, 3, 4, 5, 7, 8, 9})
      names.push_back("MajorRank_" + std::to_string(n) + ".webp");
    // These are stored under the origin "site", while the other seeded pictures go to "pic".
    for (const auto& name : names) picture("site", "/RankIcon/" + name, 64, 64);
  }

  // Offered only while an installer is there to serve for it (see latest_release).
  void latest_version() {
    const std::string version = next_version(KORRIN_APP_VERSION);
    storage.put_document("latest",
                         json{{"version", version},
                              {"changelog", "新增在线曲谱社区\n修复若干问题"},
                              {"path", "/downloads/korrin-tool-" + version + "-setup.exe"},
                              {"minVersion", "0.0.0"}}
                             .dump());
  }
};

}  // namespace

std::string next_version(const std::string& version) {
  // Without a dot, find_last_of returns npos and adding one wraps to 0, so the whole string counts
  // as the last part: "7" gives "8".
  const auto start = version.find_last_of('.') + 1;
  std::size_t end = start;
  while (end < version.size() && std::isdigit(static_cast<unsigned char>(version[end]))) ++end;
  // Text after the digits is dropped: "1.2.9" gives "1.2.10", and "1.2.3-beta" gives "1.2.4".
  // Without a digit the number counts as 0, so "1.2.x" gives "1.2.1". A number too large for long
  // makes stol throw.
  const long last = end > start ? std::stol(version.substr(start, end - start)) : 0;
  return version.substr(0, start) + std::to_string(last + 1);
}

void seed_database(Storage& storage, const Config& config, const Clock& clock) {
  Seeder s{storage, config, clock.now_ms(), 1, {}};
  s.accounts();
  const auto ids = s.songs();
  s.comments(ids);
  s.wishes(ids);
  s.records();
  s.daily_maps();
  s.home_cards();
  s.rank_icons();
  s.latest_version();
}

}  // namespace korrin::server
