#pragma once
// A fresh cache folder per test, and an event sink that keeps what it was sent.
#include <filesystem>
#include <mutex>
#include <random>
#include <vector>

#include "common/event_sink.h"

namespace korrin::app_update::testing {

class TempDir {
 public:
  TempDir()
      : path_(std::filesystem::temp_directory_path() /
              ("korrin-update-" + std::to_string(std::random_device()()))) {
    std::filesystem::create_directories(path_);
  }
  ~TempDir() { std::filesystem::remove_all(path_); }
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path updates() const { return path_ / "korrin-tool" / "updates"; }

 private:
  std::filesystem::path path_;
};

class RecordingSink final : public EventSink {
 public:
  void emit(const std::string& name, const Json& payload) override {
    std::lock_guard lock(mutex_);
    if (name == "app-update-progress") progress_.push_back(payload);
  }
  std::vector<Json> progress() const {
    std::lock_guard lock(mutex_);
    return progress_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<Json> progress_;
};

// Every file name in `dir`, or none when it does not exist.
inline std::vector<std::string> names_in(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(dir, error))
    names.push_back(entry.path().filename().string());
  return names;
}

}  // namespace korrin::app_update::testing
