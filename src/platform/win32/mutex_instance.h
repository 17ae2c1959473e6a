#pragma once
// One running copy per user session on Windows: a named mutex in the session's local namespace,
// created owned by the first instance and kept until the process ends. A later start brings the
// running instance's main window forward: the first top-level window, visible or minimised,
// whose title is the product name and whose process runs this very executable.
#include <string>

#include "platform/single_instance.h"

namespace korrin::platform::win32 {

class MutexInstanceClaim final : public InstanceClaim {
 public:
  // The mutex is "Local\" + identifier + ".single-instance"; `main_window_title` is the title
  // the running instance's main window has.
  MutexInstanceClaim(const std::string& identifier, std::string main_window_title);

  Outcome claim() override;
  std::string unavailable_reason() const override { return unavailable_reason_; }
  bool ask_owner_to_activate() override;
  void release() override;

 private:
  std::wstring mutex_name_;
  std::wstring title_;
  void* mutex_ = nullptr;
  std::string unavailable_reason_;
};

// An executable path as the running instance is compared by: every leading "\\?\" removed, each
// "/" turned into "\".
std::wstring normalized_executable_path(std::wstring path);

}  // namespace korrin::platform::win32
