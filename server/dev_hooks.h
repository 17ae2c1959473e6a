#pragma once
// State of the test hooks (only used with --test-hooks): request counters and injected faults.
#include <httplib.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "config.h"

namespace korrin::server {

// One injected misbehaviour for the requests that match it.
struct Fault {
  Origin origin = kSite;
  std::string method;  // "" matches any
  std::string path;    // exact, or a prefix when it ends in "*"
  int times = 1;       // answers left; negative: until cleared
  int status = 0;      // 0: 200 (or 302 with a redirect)
  std::string body, content_type = "application/json";
  int stall_ms = 0;              // wait this long first; alone, the request then goes on as usual
  std::int64_t size = -1;        // a body of this many bytes (the body text, padded with spaces)
  bool endless = false;          // a body that never ends
  std::string length = "exact";  // "exact", "none" (chunked) or "lie" (announces more than sent)
  bool bad_utf8 = false;         // a JSON body with invalid UTF-8 inside a string
  std::string redirect;          // a redirect to this address
};

// Reads a fault from a hook's JSON; the origin defaults to the one the hook was sent to.
Fault fault_from_json(const nlohmann::json& json, Origin hook_origin);

class DevHooks {
 public:
  void count(Origin origin, const httplib::Request& req);
  nlohmann::json counters();
  void reset_counters();

  void add_fault(Fault fault);
  void clear_faults();
  // Answers `req` with the first matching fault; false when none matches (or it only stalled).
  bool apply_fault(Origin origin, const httplib::Request& req, httplib::Response& res);

 private:
  std::mutex mutex_;
  std::map<std::string, std::map<std::string, std::int64_t>> counters_;
  std::vector<Fault> faults_;
};

}  // namespace korrin::server
