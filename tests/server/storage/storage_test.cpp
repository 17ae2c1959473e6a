// One suite for every store: each case runs against SQLite and against PostgreSQL. The cases
// marked "two servers" open the same data twice, as two korrin-servers would.
#include "storage.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "migrate_data.h"
#include "store_fixture.h"

namespace korrin::server::testing {
namespace {

// Every case gets its own fixture and one store opened on it, and runs once per store kind. Cases
// about concurrency open further stores on the same fixture.
class StorageTest : public ::testing::TestWithParam<StoreKind> {
 protected:
  StorageTest() : fixture_(GetParam()), store_(fixture_.open()) {}

  // The ssid and nickname are derived from the account, so distinct accounts never clash and tests
  // can predict the nickname. Returns the new user's id.
  std::int64_t user(const std::string& account, std::int64_t balance = 0) {
    NewUser u;
    u.ssid = "ssid-" + account;
    u.account = account;
    u.nickname = "Nick " + account;
    u.balance = balance;
    return store_->add_user(u);
  }

  // The cover path follows from the id, which the cover test relies on. The MIDI bytes include
  // 0x00 and 0xff, so a store that treated them as text would not give them back intact.
  void song(const std::string& id, const std::string& title, std::int64_t published_ms,
            const std::string& difficulty = "easy", bool official = false) {
    Song s;
    s.id = id;
    s.title = title;
    s.author_name = "Author " + id;
    s.difficulty = difficulty;
    s.published_ms = published_ms;
    s.created_ms = published_ms;
    s.official = official;
    s.cover_path = "/covers/" + id + ".webp";
    store_->add_song(s, Blob{0x4d, 0x54, 0x68, 0x64, 0x00, 0xff});
  }

  // Runs `work(i)` for i in [0, n) on n threads, alternating between two servers' stores.
  template <class Work>
  void on_two_servers(int n, Work work) {
    // Even indexes work through store_ and odd ones through this second store. The threads are
    // joined before it goes out of scope, and i is captured by value because the loop changes it.
    auto other = fixture_.open();
    std::vector<std::thread> threads;
    for (int i = 0; i < n; ++i) threads.emplace_back([&, i] { work(i % 2 ? *other : *store_, i); });
    for (auto& t : threads) t.join();
  }

  // Declared before store_ because the store is opened from it; members are destroyed in reverse,
  // so the store closes before the fixture removes its folder.
  StoreFixture fixture_;
  std::unique_ptr<Storage> store_;
};

TEST_P(StorageTest, AccountsAndTheirTokenChains) {
  const auto a = user("alice", 5);
  EXPECT_EQ(store_->user_by_id(a)->account, "alice");
  EXPECT_EQ(store_->user_by_account("alice")->balance, 5);
  EXPECT_FALSE(store_->user_by_account("nobody"));
  store_->set_autoplay_accepted(a, true);
  EXPECT_TRUE(store_->user_by_id(a)->autoplay_accepted);

  // The secret is made once and every server of the database signs with it.
  const Blob secret = store_->token_secret();
  EXPECT_EQ(secret.size(), 32u);
  EXPECT_EQ(fixture_.open()->token_secret(), secret);

  // The second argument names the token this one descends from, and an empty one begins a separate
  // chain. Here d1 leads to s1 and d2, and d2 leads to s2.
  store_->add_token({"d1", a, TokenKind::Desk, 1000}, "");
  store_->add_token({"s1", a, TokenKind::Site, 1000}, "d1");
  store_->add_token({"d2", a, TokenKind::Desk, 2000}, "d1");
  store_->add_token({"s2", a, TokenKind::Site, 2000}, "d2");
  store_->add_token({"other", a, TokenKind::Desk, 2000}, "");
  // Renewal moves the expiry of d1 from 1000 to 500. The second call returns false and must leave
  // 500 in place rather than write 400.
  EXPECT_TRUE(store_->mark_renewed("d1", 500));
  EXPECT_FALSE(store_->mark_renewed("d1", 400)) << "a token renews once";
  EXPECT_EQ(store_->token("d1")->expires_ms, 500);
  EXPECT_TRUE(store_->token("d1")->renewed);
  EXPECT_EQ(store_->token_ids(a, TokenKind::Site), (std::vector<std::string>{"s1", "s2"}));

  // Revoking d2 reaches up to its parent d1, across to s1 and down to s2. The token named other
  // has the same user but another chain, so revocation follows the chain and not the account.
  store_->revoke_token("d2");
  for (const char* jti : {"d1", "s1", "d2", "s2"}) EXPECT_TRUE(store_->token(jti)->revoked) << jti;
  EXPECT_FALSE(store_->token("other")->revoked);
}

TEST_P(StorageTest, LoginStatesWithinTheirQuota) {
  const auto a = user("alice");
  // Client x fills its two places, so its third state is refused. Client y then brings the total
  // to 3, and z is turned away as Full although it holds nothing itself.
  const Quota quota{.per_client = 2, .total = 3};
  const auto add = [&](const std::string& state, const std::string& client) {
    return store_->add_login_state({state, "c-" + state, "1234", 5000, std::nullopt, false}, client,
                                   1000, quota);
  };
  EXPECT_EQ(add("s1", "x"), QuotaOutcome::Kept);
  EXPECT_EQ(add("s2", "x"), QuotaOutcome::Kept);
  EXPECT_EQ(add("s3", "x"), QuotaOutcome::ClientLimit);
  EXPECT_EQ(add("s3", "y"), QuotaOutcome::Kept);
  EXPECT_EQ(add("s4", "z"), QuotaOutcome::Full);
  EXPECT_EQ(store_->state_for_short_code("c-s2"), "s2");
  // The state expires at 5000: approval at 6000 fails and leaves it unapproved, so the approval at
  // 2000 can still succeed.
  EXPECT_FALSE(store_->approve_login("s1", a, 6000)) << "expired";
  EXPECT_TRUE(store_->approve_login("s1", a, 2000));
  EXPECT_FALSE(store_->approve_login("s1", a, 2000)) << "approved once";
  EXPECT_EQ(store_->login_state("s1")->user_id, a);
  // Delivery needs an approval and succeeds once, so a second request for the same login gets
  // nothing.
  EXPECT_TRUE(store_->deliver_login("s1"));
  EXPECT_FALSE(store_->deliver_login("s1"));
  EXPECT_FALSE(store_->deliver_login("s2")) << "not approved";

  store_->add_login_failure("k", 100);
  store_->add_login_failure("k", 300);
  EXPECT_EQ(store_->login_failures("k", 50).count, 2);
  EXPECT_EQ(store_->login_failures("k", 50).last_ms, 300);
  // Each field is a cutoff time. The failure at 100 lies before 200 and goes while the one at 300
  // stays; the login state expiring at 5000 lies before 6000 and goes as well.
  store_->purge({.login_states_ms = 6000, .reports_ms = 0, .failures_ms = 200});
  EXPECT_EQ(store_->login_failures("k", 0).count, 1);
  EXPECT_FALSE(store_->login_state("s1"));
  store_->clear_login_failures("k");
  EXPECT_EQ(store_->login_failures("k", 0).count, 0);
}

TEST_P(StorageTest, SongListFiltersSortsAndCounts) {
  const auto a = user("alice");
  song("s1", "Moonlight Sonata", 100, "hard", true);
  song("s2", "moon river", 300, "easy");
  song("s3", "Canon 100%", 200, "normal");
  // This song is owned by the viewer and has Moon in its title, yet it must stay out of every
  // listing below while its review is pending.
  Song hidden;
  hidden.id = "s4";
  hidden.title = "Pending Moon";
  hidden.review_status = "pending";
  hidden.review_due_ms = 50;
  hidden.owner_id = a;
  store_->add_song(hidden, {});

  // The ids listed for a query that `set` fills in.
  const auto ids = [&](auto set) {
    SongQuery q;
    q.viewer_id = a;
    set(q);
    std::vector<std::string> out;
    const auto page = store_->songs(q);
    for (const auto& s : page.items) out.push_back(s.id);
    // These lists fit on one page, so the total over all matches has to equal the number of rows
    // returned.
    EXPECT_EQ(page.total, static_cast<std::int64_t>(out.size()));
    return out;
  };
  // Without a sort the newest publication comes first: 300, 200, 100.
  EXPECT_EQ(ids([](SongQuery&) {}), (std::vector<std::string>{"s2", "s3", "s1"}));
  EXPECT_EQ(ids([](SongQuery& q) { q.text = "MOON"; }), (std::vector<std::string>{"s2", "s1"}))
      << "any case";
  EXPECT_EQ(ids([](SongQuery& q) { q.text = "100%"; }), (std::vector<std::string>{"s3"}))
      << "% is a character";
  EXPECT_EQ(ids([](SongQuery& q) {
              q.difficulties = {"hard", "normal"};
            }),
            (std::vector<std::string>{"s3", "s1"}));
  EXPECT_EQ(ids([](SongQuery& q) { q.official = true; }), (std::vector<std::string>{"s1"}));
  store_->toggle_favorite("s3", a);
  EXPECT_EQ(ids([](SongQuery& q) { q.favorites = true; }), (std::vector<std::string>{"s3"}));
  EXPECT_EQ(store_->count_play("s1"), 1);
  EXPECT_EQ(store_->count_play("s1"), 2);
  EXPECT_FALSE(store_->count_play("nope"));
  // The two plays put s1 first by plays, but by heat it scores 2 against the 3 that s3 gets from
  // its one favourite.
  EXPECT_EQ(ids([](SongQuery& q) { q.sort = "plays"; }).front(), "s1");
  EXPECT_EQ(ids([](SongQuery& q) { q.sort = "hot"; }).front(), "s3")
      << "a favourite counts 3, a play 1";

  // The owner's own list does include the pending song, unlike the public one.
  EXPECT_EQ(store_->songs_of_owner(a, 1, 10).total, 1);
  EXPECT_EQ(*store_->song_midi("s1"), (Blob{0x4d, 0x54, 0x68, 0x64, 0x00, 0xff}));
  // The review fell due at 50 and the call passes 100 as the present, so one song is approved. It
  // takes 100 as its publication time, not the due time.
  EXPECT_EQ(store_->review_due_uploads(100), 1);
  EXPECT_EQ(store_->song("s4", a)->review_status, "approved");
  EXPECT_EQ(store_->song("s4", a)->published_ms, 100);
  EXPECT_TRUE(store_->set_review("s4", "rejected", 200));
  EXPECT_FALSE(store_->set_review("nope", "approved", 200));
}

TEST_P(StorageTest, ACoverReplacedIsRemovedUnlessShared) {
  song("s1", "One", 1);
  song("s2", "Two", 2);
  store_->put_asset("pic", "/covers/s1.webp", {"image/webp", {1, 2}});
  store_->put_asset("pic", "/covers/s2.webp", {"image/webp", {3}});
  // Nothing else shows the old cover of s1, so that asset is deleted. The new path already holds
  // an asset, whose bytes are overwritten.
  ASSERT_TRUE(store_->replace_cover("s1", "/covers/s2.webp", {"image/webp", {4, 0, 5}}));
  EXPECT_FALSE(store_->asset("pic", "/covers/s1.webp"));
  EXPECT_EQ(store_->asset("pic", "/covers/s2.webp")->data, (Blob{4, 0, 5}));
  // Now s1 leaves a path that s2 was created with, so deleting the asset here would break the
  // cover of s2.
  ASSERT_TRUE(store_->replace_cover("s1", "/covers/new.webp", {"image/png", {6}}));
  EXPECT_TRUE(store_->asset("pic", "/covers/s2.webp")) << "s2 still shows it";
  EXPECT_EQ(store_->asset("pic", "/covers/new.webp")->content_type, "image/png");
  EXPECT_FALSE(store_->replace_cover("nope", "/covers/x.webp", {"image/png", {6}}));

  store_->put_document("home", R"({"a":1})");
  store_->put_document("home", R"({"a":2})");
  EXPECT_EQ(store_->document("home"), R"({"a":2})");
  EXPECT_FALSE(store_->document("none"));
}

TEST_P(StorageTest, LikesFromTwoServersAreCountedExactly) {
  song("s1", "One", 1);
  std::vector<std::int64_t> users;
  for (int i = 0; i < 50; ++i) users.push_back(user("u" + std::to_string(i)));
  // Each thread likes as a different user, so all fifty increments must survive. A count read and
  // written back without protection could end below 50.
  on_two_servers(50, [&](Storage& s, int i) {
    const auto liked = s.toggle_like("s1", users[static_cast<std::size_t>(i)]);
    EXPECT_TRUE(liked && liked->first);
  });
  EXPECT_EQ(store_->song("s1", users[0])->like_count, 50);
  EXPECT_TRUE(store_->song("s1", users[0])->liked);
  // One user toggling on both servers at once ends with a count that matches the rows.
  on_two_servers(2, [&](Storage& s, int) { s.toggle_like("s1", users[1]); });
  // Either final state is accepted, since only agreement matters: 50 likes if the user's like is
  // there, 49 if it is not.
  const auto liked = store_->song("s1", users[1])->liked;
  EXPECT_EQ(store_->song("s1", users[0])->like_count, liked ? 50 : 49);
  // The result pairs the new state with the new count, so taking one like away gives one less than
  // the line above.
  EXPECT_EQ(store_->toggle_like("s1", users[0]),
            (std::pair<bool, std::int64_t>{false, liked ? 49 : 48}));
  EXPECT_FALSE(store_->toggle_like("nope", users[0]));
}

TEST_P(StorageTest, CommentsRepliesAndDeletion) {
  song("s1", "One", 1);
  const auto a = user("alice"), b = user("bob");
  // The two optional fields after the user are the thread's top comment and the comment being
  // answered. The last comment below sits under top but answers reply.
  const auto top = store_->add_comment({"s1", a, {}, {}, "", "", "first", "active", "", 10});
  const auto hidden = store_->add_comment({"s1", b, {}, {}, "", "", "review", "pending", "", 11});
  const auto reply = store_->add_comment({"s1", b, top, top, "", "", "re", "active", "", 12});
  store_->add_comment({"s1", a, top, reply, "", "", "re re", "active", "", 13});

  // The total counts top-level comments visible to the viewer, so the two replies show up in
  // reply_count instead.
  auto page = store_->comments("s1", std::nullopt, a, 1, 10);
  ASSERT_EQ(page.total, 1) << "bob's comment under review is his alone";
  EXPECT_EQ(page.list[0].reply_count, 2);
  EXPECT_EQ(page.list[0].replies.size(), 2u);
  EXPECT_EQ(store_->comments("s1", std::nullopt, b, 1, 10).total, 2);
  // With a page size of 1 the total is still 2: it counts the matches, not the rows on the page.
  EXPECT_EQ(store_->comments("s1", top, a, 1, 1).total, 2);
  // The top comment and its two replies make 3; the pending one is not counted.
  EXPECT_EQ(store_->song("s1", a)->comment_count, 3);
  EXPECT_EQ(store_->comment(hidden)->user_nickname, "Nick bob");

  // Only the author may delete: bob wrote this reply. Alice's answer hangs from it and would point
  // at a missing comment if it stayed.
  EXPECT_EQ(store_->delete_comment(reply, a), DeleteOutcome::Foreign);
  EXPECT_EQ(store_->delete_comment(reply, b), DeleteOutcome::Deleted);
  EXPECT_EQ(store_->comments("s1", top, a, 1, 10).total, 0) << "the reply to it went too";
  EXPECT_EQ(store_->delete_comment(reply, b), DeleteOutcome::NotFound);
}

TEST_P(StorageTest, WishesAndOnePlusPerUserOnTwoServers) {
  const auto a = user("alice"), b = user("bob");
  const auto open = store_->add_wish({"Song", "Someone", "", "open", "", "", a, true, {}});
  // The last field lists users who have already added a plus, which is why this wish shows a count
  // of 1 further down.
  const auto done = store_->add_wish({"Done", "X", "", "completed", "", "s9", b, false, {a}});
  EXPECT_EQ(store_->plus_wish(open, a), PlusOutcome::Own);
  EXPECT_EQ(store_->plus_wish(done, a), PlusOutcome::NotOpen);
  EXPECT_EQ(store_->plus_wish(99, a), PlusOutcome::NotFound);
  std::atomic<int> added = 0;
  // All eight calls come from the same user, so exactly one may report Added; the count must agree
  // with that.
  on_two_servers(8, [&](Storage& s, int) { added += s.plus_wish(open, b) == PlusOutcome::Added; });
  EXPECT_EQ(added, 1);
  EXPECT_EQ(store_->wish(open, b)->plus_count, 1);
  EXPECT_TRUE(store_->wish(open, b)->plused);

  // The pair holds the rows of the page first and the total second.
  EXPECT_EQ(store_->wishes(WishList::Open, a, "", 1, 10).second, 1);
  EXPECT_EQ(store_->wishes(WishList::Completed, a, "", 1, 10).first[0].plus_count, 1);
  EXPECT_EQ(store_->wishes(WishList::Mine, b, "", 1, 10).second, 1);
  // The text matches the wish's author in any case, not just its title.
  EXPECT_EQ(store_->wishes(WishList::Open, a, "someONE", 1, 10).second, 1);
  EXPECT_EQ(store_->unread_wishes(a), 1);
  store_->mark_wishes_read(a);
  EXPECT_EQ(store_->unread_wishes(a), 0);
}

TEST_P(StorageTest, OneRunningRecordQueryPerUserOnTwoServers) {
  const auto a = user("alice", 1);
  store_->add_record_name("Name", "completed");
  EXPECT_EQ(store_->record_outcome("Name"), "completed");
  EXPECT_EQ(store_->record_outcome("Other"), "nmerr");

  std::atomic<int> started = 0;
  on_two_servers(8, [&](Storage& s, int i) {
    RecordQuery q;
    // Each thread uses its own business id, so a clash of ids cannot be what stops the other
    // seven. The free allowance of 5 is not the obstacle either, which leaves the rule of one
    // running query per user.
    q.business_id = "b" + std::to_string(i);
    q.username = "Name";
    q.user_id = a;
    q.day = "2026-01-01";
    started += s.start_record_query(q, 5).outcome == QueryStart::Started;
  });
  EXPECT_EQ(started, 1);
  EXPECT_EQ(store_->free_queries_used(a, "2026-01-01"), 1);

  // Polled from both servers at once, a failed query is refunded once.
  std::string running;
  // Which thread won depends on timing, so the stored query is found by trying each id.
  for (int i = 0; i < 8 && running.empty(); ++i)
    if (store_->record_query("b" + std::to_string(i))) running = "b" + std::to_string(i);
  std::atomic<int> refunds = 0;
  // All six polls are counted, but only the one that first records the failure may refund.
  on_two_servers(6, [&](Storage& s, int) {
    refunds += s.advance_record_query(running, "failed", true).refunded_now;
  });
  EXPECT_EQ(refunds, 1);
  EXPECT_EQ(store_->record_query(running)->polls, 6);
  // The query was a free one, so the refund gives back the free use.
  EXPECT_EQ(store_->free_queries_used(a, "2026-01-01"), 0);

  // Free ones used up: a point each, then none.
  RecordQuery q;
  q.business_id = "p";
  q.username = "Name";
  q.user_id = a;
  q.day = "2026-01-01";
  // With an allowance of 0 the query costs a point, taking the balance from 1 to 0.
  EXPECT_EQ(store_->start_record_query(q, 0).outcome, QueryStart::Started);
  EXPECT_EQ(store_->user_by_id(a)->balance, 0);
  // Ending p first leaves the empty balance as the only obstacle for p2.
  store_->advance_record_query("p", "completed", false);
  q.business_id = "p2";
  EXPECT_EQ(store_->start_record_query(q, 0).outcome, QueryStart::NoPoints);
}

TEST_P(StorageTest, ReportsWithinTheirQuota) {
  // Client x sends 10 bytes, then 25 would make 35 of 30. Another 10 makes 20 and the second
  // report, so even one byte more fails on the count. At 1200 both reports lie outside the 100 ms
  // window and x may send again, but the total of 3 spans windows and stops y.
  const Quota quota{
      .window_ms = 100, .per_client = 2, .per_client_bytes = 30, .total = 3, .total_bytes = 1000};
  const auto add = [&](const std::string& client, std::int64_t bytes, std::int64_t at) {
    return store_->add_report({std::nullopt, "1.0", 1, bytes, at, "{}"}, client, quota);
  };
  EXPECT_EQ(add("x", 10, 1000), QuotaOutcome::Kept);
  EXPECT_EQ(add("x", 25, 1000), QuotaOutcome::ClientLimit) << "bytes";
  EXPECT_EQ(add("x", 10, 1000), QuotaOutcome::Kept);
  EXPECT_EQ(add("x", 1, 1000), QuotaOutcome::ClientLimit) << "count";
  EXPECT_EQ(add("x", 1, 1200), QuotaOutcome::Kept) << "a new window";
  EXPECT_EQ(add("y", 1, 1200), QuotaOutcome::Full);
  EXPECT_EQ(store_->reports().size(), 3u);
  // The cutoff of 1100 removes the two reports from 1000 and keeps the one from 1200.
  store_->purge({.login_states_ms = 0, .reports_ms = 1100, .failures_ms = 0});
  EXPECT_EQ(store_->reports().size(), 1u);
}

TEST_P(StorageTest, MigratesOnceWhenServersStartTogetherAndRefusesANewerSchema) {
  // Both PostgreSQL fixtures share one database, and making the second drops its schema, so the
  // store already open lets go first.
  store_.reset();
  StoreFixture fresh(GetParam());
  std::vector<std::thread> servers;
  std::atomic<int> opened = 0;
  for (int i = 0; i < 3; ++i) {
    servers.emplace_back([&] {
      // An exception leaving a thread's function would end the whole test process, so it is
      // recorded as a failure instead.
      try {
        opened += fresh.open()->is_empty();
      } catch (const std::exception& e) {
        ADD_FAILURE() << e.what();
      }
    });
  }
  for (auto& t : servers) t.join();
  EXPECT_EQ(opened, 3);
  // The version is raised to 999 through an open store, in SQLite's user_version or PostgreSQL's
  // schema_version table. The next open must then throw rather than work on a schema it does not
  // know.
  auto store = fresh.open();
  auto& database = store->database();
  (*database.lease())
      .exec(database.dialect() == Dialect::Sqlite ? "PRAGMA user_version = 999"
                                                  : "INSERT INTO schema_version VALUES (999)");
  EXPECT_THROW(fresh.open(), std::runtime_error);
}

INSTANTIATE_TEST_SUITE_P(Stores, StorageTest,
                         ::testing::Values(StoreKind::Sqlite, StoreKind::Postgres),
                         [](const auto& store) {
                           return store.param == StoreKind::Sqlite ? "Sqlite" : "Postgres";
                         });

// A change committed through one server moves the generation every server reads, so no server
// keeps an answer from before it. (One SQLite file has one server; its generation is its own.)
TEST(PostgresGenerationTest, ACommitThroughOneServerMovesEveryServersGeneration) {
  StoreFixture fixture(StoreKind::Postgres);
  auto one = fixture.open(), two = fixture.open();
  // The starting value is read through the server that does not write, so a later rise there can
  // only have come through the database.
  const auto before = two->generation();
  EXPECT_EQ(one->generation(), before) << "reading changes nothing";
  one->put_document("x", "{}");
  EXPECT_GT(two->generation(), before);
  const auto after = two->generation();
  one->toggle_like("none", 1);  // no such song: nothing changed
  EXPECT_EQ(two->generation(), after);
}

// PostgreSQL restarting or dropping the servers' connections costs no request made outside a
// transaction: the connection is made again and the statement run again.
TEST(PostgresConnectionTest, AServerCarriesOnWhenItsConnectionsAreCut) {
  StoreFixture fixture(StoreKind::Postgres);
  auto store = fixture.open();
  store->put_document("x", "1");
  // A separate connection does the cutting. Its query spares its own backend, so it can be used
  // again for each later cut.
  auto other = open_postgres(fixture.address(), 1);
  const auto cut = [&] {
    (*other->lease())
        .exec(
            "SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
            "WHERE pid <> pg_backend_pid() AND datname = current_database()");
  };
  cut();
  // The reads after the first must succeed too, in case more than one connection was cut.
  for (int i = 0; i < 20; ++i) EXPECT_EQ(store->document("x"), "1");
  cut();
  store->put_document("x", "2");
  const auto before = store->generation();
  cut();
  store->put_document("x", "3");
  EXPECT_GT(store->generation(), before);
  EXPECT_EQ(store->toggle_like("none", 1), std::nullopt) << "a transaction begins anew";
}

// A community on SQLite moves to PostgreSQL whole, and the moved one goes on numbering its rows.
TEST(MigrateDataTest, MovesASqliteCommunityIntoAnEmptyPostgres) {
  StoreFixture sqlite(StoreKind::Sqlite), postgres(StoreKind::Postgres);
  {
    auto from = sqlite.open();
    NewUser u;
    u.ssid = "1";
    u.account = "alice";
    u.nickname = "Alice";
    u.balance = 7;
    const auto alice = from->add_user(u);
    Song song;
    song.id = "s1";
    song.title = "One";
    // A quarter has an exact binary form, so the moved value can be compared for equality while
    // still showing that the fraction survives.
    song.bpm = 97.25;
    song.published_ms = 5;
    from->add_song(song, Blob{0, 1, 2, 0xff});
    from->put_asset("pic", "/covers/s1.webp", {"image/webp", Blob{0, 9}});
    from->toggle_like("s1", alice);
    const auto top = from->add_comment({"s1", alice, {}, {}, "", "", "hi", "active", "", 1});
    from->add_comment({"s1", alice, top, top, "1", "Alice", "re", "active", "", 2});
    from->add_token({"d1", alice, TokenKind::Desk, 100}, "");
    from->add_report(
        {alice, "1.0", 1, 2, 3, "{}"}, "x",
        {.window_ms = 1, .per_client = 1, .per_client_bytes = 10, .total = 1, .total_bytes = 10});
  }
  // Read through a store that closes at once; the one that wrote the rows is already closed when
  // the move begins.
  const Blob secret = sqlite.open()->token_secret();
  std::vector<std::string> lines;
  migrate_data(sqlite.address(), postgres.address(),
               [&](const std::string& line) { lines.push_back(line); });
  EXPECT_EQ(lines.size(), 17u);

  auto to = postgres.open();
  EXPECT_EQ(to->token_secret(), secret) << "tokens signed before the move stay valid";
  const auto alice = to->user_by_account("alice");
  ASSERT_TRUE(alice);
  EXPECT_EQ(alice->balance, 7);
  const auto song = to->song("s1", alice->id);
  ASSERT_TRUE(song);
  EXPECT_EQ(song->bpm, 97.25);
  EXPECT_TRUE(song->liked);
  EXPECT_EQ(song->like_count, 1);
  EXPECT_EQ(*to->song_midi("s1"), (Blob{0, 1, 2, 0xff}));
  EXPECT_EQ(to->asset("pic", "/covers/s1.webp")->data, (Blob{0, 9}));
  EXPECT_EQ(to->comments("s1", std::nullopt, 0, 1, 10).list.at(0).replies.size(), 1u);
  EXPECT_EQ(to->reports().size(), 1u);
  // The two moved comments keep ids 1 and 2, so the next must be 3. Numbering that began again at
  // 1 would collide with them.
  EXPECT_EQ(to->add_comment({"s1", alice->id, {}, {}, "", "", "new", "active", "", 3}), 3);

  // The first move filled the destination, so running the same move again has to throw instead of
  // mixing or doubling rows.
  EXPECT_THROW(migrate_data(sqlite.address(), postgres.address(), [](const std::string&) {}),
               std::runtime_error)
      << "a destination with data is refused";
}

}  // namespace
}  // namespace korrin::server::testing
