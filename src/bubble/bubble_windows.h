#pragma once
// Opening, closing and remembering the places of bubble windows: small frameless, transparent,
// always-on-top windows over the game. Places survive restarts in bubble-positions.json.
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

#include "bubble/bubble_state.h"
#include "common/result.h"
#include "platform/window.h"

namespace korrin::bubble {

inline constexpr const char* kBubblePositionsFile = "bubble-positions.json";

// The arguments of a create call as the page sends them; absent values are null.
struct BubbleRequest {
  std::string id;
  std::optional<std::string> title;
  std::optional<double> width;
  std::optional<double> height;
  std::optional<std::string> skin;
  bool reload = false;
  bool remember_position = true;
  std::optional<std::string> theme;
  bool dark = false;
};

class BubbleWindows {
 public:
  BubbleWindows(platform::WindowHost& host, BubbleState& state, std::filesystem::path data_dir)
      : host_(host), state_(state), data_dir_(std::move(data_dir)) {}

  Status create(const BubbleRequest& request);
  // Closing a bubble that does not exist succeeds.
  Status close(const std::string& id);
  Status remember(const std::string& id);
  // Remembers and destroys every bubble; used when the main window closes.
  void close_all();

 private:
  // Takes the state's lock (serving the main thread meanwhile when called on it) and loads the
  // stored positions if they are not loaded yet.
  std::unique_lock<std::mutex> lock_with_positions();
  // These run with the state's lock held.
  void load_positions_if_empty();
  void remember_locked(const std::string& id);
  void save_positions();

  platform::WindowHost& host_;
  BubbleState& state_;
  std::filesystem::path data_dir_;
};

}  // namespace korrin::bubble
