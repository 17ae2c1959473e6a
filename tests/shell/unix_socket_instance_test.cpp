/*
 * Tests the single-instance claim on Linux with real sockets, files and processes. Every test
 * works in its own Places folder under a random identifier, so runs do not meet each other or an
 * installed program. One claim becomes the owner, and later ones find the name held and ask the
 * owner to come forward, which Activations counts. The remaining tests cover a killed owner,
 * runtime directories that must not be used, and sockets made by another account.
 */
#include "platform/linux/unix_socket_instance.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "temp_dir.h"

extern char** environ;

namespace korrin::platform::linux_desktop {
namespace {

namespace fs = std::filesystem;
using Outcome = InstanceClaim::Outcome;
using shell::testing::TempDir;

// The user id that Linux systems customarily give to the account "nobody"; here it only has to
// differ from the test's own.
constexpr uid_t kNobody = 65534;

std::string unique_identifier() {
  std::random_device rd;
  return "test.korrin.single-instance-" + std::to_string(rd());
}

// A runtime directory as the session makes it (the user's own, mode 0700) and a data directory,
// both below a folder of the test's own.
struct Places {
  // Members are initialised in the order they are declared, so root has to come before the paths
  // built from it. Being first, it is also destroyed last.
  TempDir root;
  fs::path runtime = root.path() / "run";
  fs::path data = root.path() / "data";
  std::string id = unique_identifier();

  Places() {
    fs::create_directory(runtime);
    // Set explicitly because the mode create_directory leaves depends on the umask, and the claim
    // turns down a directory that is open to others.
    fs::permissions(runtime, fs::perms::owner_all);
  }
  InstanceClaimPlaces places() const { return {runtime, data}; }
  fs::path runtime_socket() const { return runtime / (id + ".single-instance"); }
  // Only the path is worked out here. Neither data nor anything below it exists until a claim or a
  // test creates it.
  fs::path fallback_dir() const { return data / id / "run"; }
};

void ignore_activation() {}

// Counts the owner's activation requests and lets a test wait for them.
struct Activations {
  // Guards count, since the callback may run on a different thread from the waiting test.
  std::mutex mutex;
  std::condition_variable changed;
  int count = 0;

  // The callback keeps a pointer to this object, so the tests declare Activations before the claim
  // that uses it and the claim is destroyed first.
  std::function<void()> callback() {
    return [this] {
      std::lock_guard lock(mutex);
      ++count;
      changed.notify_all();
    };
  }
  // The count is never reset, so callers pass the total expected so far rather than the number of
  // new requests.
  void wait_for(int expected) {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return count == expected; });
  }
};

// A second start of the same user finds the owner and brings it forward.
void expect_hand_over(const std::string& id, const InstanceClaimPlaces& places,
                      Activations& activations, int expected) {
  // This claim never becomes the owner, and its destruction at the end of the function must leave
  // the owner's socket in place.
  UnixSocketInstanceClaim second(id, ignore_activation, places);
  ASSERT_EQ(second.claim(), Outcome::HeldElsewhere);
  EXPECT_TRUE(second.ask_owner_to_activate());
  activations.wait_for(expected);
}

TEST(UnixSocketInstanceClaim, OneOwnerIsAskedToComeForwardAndTheNameFreesOnRelease) {
  const Places at;
  Activations activations;
  UnixSocketInstanceClaim first(at.id, activations.callback(), at.places());
  ASSERT_EQ(first.claim(), Outcome::Owned);
  EXPECT_EQ(first.socket_path(), at.runtime_socket());
  expect_hand_over(at.id, at.places(), activations, 1);

  UnixSocketInstanceClaim second(at.id, ignore_activation, at.places());
  // Still held, although the claim inside expect_hand_over has been destroyed. The same object
  // claims again below and succeeds, so a claim that was turned down can be retried.
  EXPECT_EQ(second.claim(), Outcome::HeldElsewhere);
  first.release();
  EXPECT_FALSE(fs::exists(at.runtime_socket())) << "the owner removes its socket file";
  EXPECT_EQ(second.claim(), Outcome::Owned);
  UnixSocketInstanceClaim third(at.id, ignore_activation, at.places());
  EXPECT_EQ(third.claim(), Outcome::HeldElsewhere) << "the second start took over the name";
}

TEST(UnixSocketInstanceClaim, WithoutAnOwnerNobodyAnswers) {
  const Places at;
  UnixSocketInstanceClaim lone(at.id, ignore_activation, at.places());
  EXPECT_FALSE(lone.ask_owner_to_activate());
}

TEST(UnixSocketInstanceClaim, TheSocketFileOfAKilledInstanceIsReplaced) {
  const Places at;
  // The child writes one byte once it owns the socket, so the parent does not kill it before there
  // is a file to leave behind.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t killed = fork();
  ASSERT_GE(killed, 0);
  if (killed == 0) {
    UnixSocketInstanceClaim doomed(at.id, ignore_activation, at.places());
    if (doomed.claim() == Outcome::Owned) (void)!write(ready[1], "o", 1);
    // Keeps the child alive, and with it the claim, until the signal arrives.
    pause();
    // Leaves without running the exit handlers and static destructors copied from the test
    // process.
    _exit(0);
  }
  // With the parent's own write end closed, a child that dies early makes the read return 0
  // instead of blocking.
  close(ready[1]);
  char owned = 0;
  EXPECT_EQ(read(ready[0], &owned, 1), 1);
  close(ready[0]);
  // SIGKILL cannot be caught, so no destructor removes the socket file. Waiting for the child
  // ensures that its descriptors are closed before the next claim.
  kill(killed, SIGKILL);
  waitpid(killed, nullptr, 0);
  ASSERT_TRUE(fs::is_socket(at.runtime_socket())) << "a killed owner leaves its file behind";

  Activations activations;
  UnixSocketInstanceClaim next(at.id, activations.callback(), at.places());
  ASSERT_EQ(next.claim(), Outcome::Owned);
  expect_hand_over(at.id, at.places(), activations, 1);
}

// Each case spoils the runtime directory in one way and expects the claim to succeed in the data
// directory instead. A refused runtime directory is thus no reason to start without a guard.
TEST(UnixSocketInstanceClaim, AnUnsafeRuntimeDirectoryGivesWayToTheProgramsOwnDirectory) {
  struct Case {
    const char* what;
    // Prepares the directory on disk and returns the path to hand to the claim, which may differ
    // from at.runtime.
    std::function<fs::path(const Places&)> runtime_dir;
    bool needs_root = false;
  };
  const std::vector<Case> cases = {
      {"not set", [](const Places&) { return fs::path(); }},
      {"a relative path", [](const Places&) { return fs::path("run"); }},
      {"missing", [](const Places& at) { return at.root.path() / "gone"; }},
      {"open to everyone",
       [](const Places& at) {
         fs::permissions(at.runtime, fs::perms::all);
         return at.runtime;
       }},
      {"open to the group",
       [](const Places& at) {
         // Added to the owner's rights, this turns mode 0700 into 0770: other accounts stay out,
         // yet group access alone is enough for a refusal.
         fs::permissions(at.runtime, fs::perms::group_all, fs::perm_options::add);
         return at.runtime;
       }},
      {"a link to a safe directory",
       [](const Places& at) {
         // The target itself would be accepted, so the refusal comes from the link.
         fs::create_directory_symlink(at.runtime, at.root.path() / "link");
         return at.root.path() / "link";
       }},
      {"owned by another account",
       [](const Places& at) {
         EXPECT_EQ(chown(at.runtime.c_str(), kNobody, kNobody), 0);
         return at.runtime;
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Giving a directory to another account takes root, so without it only this case is passed
    // over.
    if (c.needs_root && geteuid() != 0) continue;
    // Made anew for each case, because changed modes and owners would otherwise carry over into
    // the next one.
    const Places at;
    const fs::path runtime_dir = c.runtime_dir(at);
    Activations activations;
    UnixSocketInstanceClaim first(at.id, activations.callback(), {runtime_dir, at.data});
    ASSERT_EQ(first.claim(), Outcome::Owned) << first.unavailable_reason();
    EXPECT_EQ(first.socket_path(), at.fallback_dir() / (at.id + ".single-instance"));
    EXPECT_TRUE(fs::is_socket(first.socket_path()));
    EXPECT_FALSE(fs::exists(at.runtime_socket()));
    // The claim created this directory itself, so its mode shows that the claim keeps other
    // accounts out.
    EXPECT_EQ(fs::status(at.fallback_dir()).permissions(), fs::perms::owner_all);
    // The second start gets the same unusable runtime directory and must arrive at the same
    // fallback on its own, or the two would never meet.
    expect_hand_over(at.id, {runtime_dir, at.data}, activations, 1);
  }
}

TEST(UnixSocketInstanceClaim, WithNoSafePlaceTheClaimIsUnavailableAndSaysWhy) {
  const Places at;
  // Created in advance and opened to everyone, so the claim meets an existing unsuitable
  // directory. It has to report that rather than use it.
  fs::create_directories(at.fallback_dir());
  fs::permissions(at.fallback_dir(), fs::perms::all);
  fs::permissions(at.runtime, fs::perms::all);
  UnixSocketInstanceClaim open_everywhere(at.id, ignore_activation, at.places());
  EXPECT_EQ(open_everywhere.claim(), Outcome::Unavailable);
  // Both places are named with their own reason, the runtime directory first.
  EXPECT_EQ(open_everywhere.unavailable_reason(),
            at.runtime.string() + ": open to other accounts, and " + at.fallback_dir().string() +
                ": open to other accounts");

  UnixSocketInstanceClaim homeless(at.id, ignore_activation, {{}, {}});
  EXPECT_EQ(homeless.claim(), Outcome::Unavailable);
  EXPECT_EQ(homeless.unavailable_reason(),
            "XDG_RUNTIME_DIR is not set, and there is no data directory to use instead");
}

// other_account_listener.py, run as the account "nobody".
class OtherAccountListener {
 public:
  // Starts the script with pipes on its standard input and output. If any step fails, pid_ stays
  // or becomes -1 and ready() returns false.
  explicit OtherAccountListener(const std::vector<std::string>& names) {
    int input[2], output[2];
    // O_CLOEXEC keeps the original descriptors out of the child, while the copies made by dup2 on
    // 0 and 1 stay open. A child that inherited the write end of its own input would never see it
    // end.
    if (pipe2(input, O_CLOEXEC) != 0 || pipe2(output, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], 0);
    posix_spawn_file_actions_adddup2(&actions, output[1], 1);
    // The script is passed as text after -c, so the other account needs no access to the source
    // folder.
    std::vector<std::string> words = {
        "runuser",
        "-u",
        "nobody",
        "--",
        "/usr/bin/python3",
        "-c",
        shell::testing::read_text(KORRIN_SOURCE_DIR "/tests/shell/other_account_listener.py")};
    words.insert(words.end(), names.begin(), names.end());
    std::vector<char*> argv;
    // The pointers lead into the strings in words, which must not change or go away until the
    // spawn has returned.
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    if (posix_spawnp(&pid_, "runuser", &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    // The parent gives up the child's ends, so that reading from_ reports end of file once the
    // child is gone.
    close(input[0]);
    close(output[1]);
    to_ = input[1];
    from_ = output[0];
  }
  ~OtherAccountListener() {
    // The input is closed before the wait, since its end is what tells the listener to finish. The
    // value is already -1 if bytes_received closed it.
    if (to_ >= 0) close(to_);
    if (from_ >= 0) close(from_);
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
  }

  bool ready() { return read_line() == "ready"; }
  // Ends the listener; the number of bytes it received.
  std::string bytes_received() {
    close(to_);
    to_ = -1;
    return read_line();
  }

 private:
  std::string read_line() {
    std::string line;
    char c;
    // Allows up to 20 seconds for each character. On a timeout, an error or end of file the line
    // read so far is returned, so a listener that never starts cannot hang the test.
    pollfd wait{from_, POLLIN, 0};
    while (poll(&wait, 1, 20000) == 1 && read(from_, &c, 1) == 1 && c != '\n') line += c;
    return line;
  }

  pid_t pid_ = -1;
  int to_ = -1;
  int from_ = -1;
};

TEST(UnixSocketInstanceClaim, ListenersOfAnotherAccountNeitherStopTheStartNorHearFromIt) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to listen as another account";
  if (access("/usr/bin/python3", X_OK) != 0) GTEST_SKIP() << "needs /usr/bin/python3";
  const Places at;
  // A folder that every account may write to, where "nobody" makes a socket of the same name.
  const fs::path shared = at.root.path() / "shared";
  fs::create_directory(shared);
  fs::permissions(shared, fs::perms::all);
  const fs::path look_alike = shared / (at.id + ".single-instance");
  // The abstract names a start once used, with and without the user id.
  OtherAccountListener other({"@" + at.id + ".single-instance." + std::to_string(geteuid()),
                              "@" + at.id + ".single-instance", look_alike.string()});
  // Waiting for "ready" also ensures that the look-alike socket file exists before it is linked
  // below.
  ASSERT_TRUE(other.ready()) << "runuser -u nobody did not start the listener";
  // Root lets the other account's socket into the user's own directory under the claim's name.
  ASSERT_EQ(link(look_alike.c_str(), at.runtime_socket().c_str()), 0);

  Activations activations;
  UnixSocketInstanceClaim first(at.id, activations.callback(), at.places());
  // The name is already taken by a live socket, yet the claim must own it and not report it as
  // held elsewhere.
  ASSERT_EQ(first.claim(), Outcome::Owned) << first.unavailable_reason();
  expect_hand_over(at.id, at.places(), activations, 1);
  first.release();
  // Asked only after a claim, a hand-over and a release, so it covers all three: none of them sent
  // the other account a byte.
  EXPECT_EQ(other.bytes_received(), "0");
}

}  // namespace
}  // namespace korrin::platform::linux_desktop
