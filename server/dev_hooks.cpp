/*
 * Counts requests and turns injected faults into answers, with one mutex over both the counters
 * and the fault list. A request is offered to `apply_fault`, which takes the first fitting fault
 * in the order they were added, uses up one of its answers and fills in `res`. The lock covers
 * only that choice, so a stalled request holds up no other. Padding is written piece by piece from
 * providers that httplib calls, so a huge body needs no memory of its size.
 */
#include "dev_hooks.h"

#include <algorithm>
#include <thread>

namespace korrin::server {
namespace {

bool matches(const Fault& f, Origin origin, const httplib::Request& req) {
  if (f.origin != origin) return false;
  if (!f.method.empty() && f.method != req.method) return false;
  if (!f.path.empty() && f.path.back() == '*') {
    return req.path.compare(0, f.path.size() - 1, f.path, 0, f.path.size() - 1) == 0;
  }
  return f.path == req.path;
}

// Writes `total` bytes of `body` padded with spaces, in pieces; false when the client left.
bool write_padded(httplib::DataSink& sink, const std::string& body, std::size_t offset,
                  std::size_t length) {
  static const std::string spaces(64 * 1024, ' ');
  while (length > 0) {
    // A piece comes from the text or from the padding, never from both: 100 bytes of a 10-byte
    // body go out as 10 and then 90 spaces. A length shorter than the text cuts it off.
    const std::string_view piece =
        offset < body.size()
            ? std::string_view(body).substr(offset, std::min(length, body.size() - offset))
            : std::string_view(spaces).substr(0, std::min(length, spaces.size()));
    if (!sink.write(piece.data(), piece.size())) return false;
    offset += piece.size();
    length -= piece.size();
  }
  return true;
}

}  // namespace

// An unknown origin name is ignored and the hook's own origin stays. A field of the wrong type
// throws, which the hook wrapper in the dev routes answers with 400.
Fault fault_from_json(const nlohmann::json& j, Origin hook_origin) {
  Fault f;
  f.origin = hook_origin;
  const std::string origin = j.value("origin", "");
  for (int o = 0; o < kOriginCount; ++o) {
    if (origin == kOriginNames[o]) f.origin = static_cast<Origin>(o);
  }
  f.method = j.value("method", "");
  f.path = j.value("path", "");
  f.times = j.value("times", 1);
  f.status = j.value("status", 0);
  f.body = j.value("body", "");
  // The field's own value serves as the default, so that default is written down only in `Fault`.
  f.content_type = j.value("contentType", f.content_type);
  f.stall_ms = j.value("stallMs", 0);
  f.size = j.value("size", std::int64_t{-1});
  f.endless = j.value("endless", false);
  f.length = j.value("length", f.length);
  f.bad_utf8 = j.value("badUtf8", false);
  f.redirect = j.value("redirect", "");
  return f;
}

void DevHooks::count(Origin origin, const httplib::Request& req) {
  std::lock_guard lock(mutex_);
  ++counters_[kOriginNames[origin]][req.method + " " + req.path];
}

nlohmann::json DevHooks::counters() {
  std::lock_guard lock(mutex_);
  // Starts as an object so that no requests yet gives {} and not null.
  nlohmann::json out = nlohmann::json::object();
  for (const auto& [origin, paths] : counters_) out[origin] = paths;
  return out;
}

void DevHooks::reset_counters() {
  std::lock_guard lock(mutex_);
  counters_.clear();
}

void DevHooks::add_fault(Fault fault) {
  std::lock_guard lock(mutex_);
  faults_.push_back(std::move(fault));
}

void DevHooks::clear_faults() {
  std::lock_guard lock(mutex_);
  faults_.clear();
}

bool DevHooks::apply_fault(Origin origin, const httplib::Request& req, httplib::Response& res) {
  Fault f;
  {
    std::lock_guard lock(mutex_);
    const auto it = std::find_if(faults_.begin(), faults_.end(),
                                 [&](const Fault& x) { return matches(x, origin, req); });
    if (it == faults_.end()) return false;
    // Copied before the erase, which ends the iterator, and for use after the lock is gone. A
    // `times` of 2 falls to 1, then to 0 and the fault is removed; 0 or less is not counted down
    // and stays until cleared.
    f = *it;
    if (it->times > 0 && --it->times == 0) faults_.erase(it);
  }
  if (f.stall_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(f.stall_ms));
  const bool shapes_body = f.size >= 0 || f.endless || f.bad_utf8 || !f.body.empty();
  // A redirect wins over everything that shapes a body; only the stall and the status still apply
  // to it.
  if (!f.redirect.empty()) {
    res.status = f.status ? f.status : 302;
    res.set_header("Location", f.redirect);
    return true;
  }
  // The request goes on to its normal route, yet this stall has already used up one of the fault's
  // answers.
  if (!shapes_body && f.status == 0) return false;  // a stall alone
  res.status = f.status ? f.status : 200;
  if (f.bad_utf8) {
    // \xC3 opens a two-byte sequence that \x28 cannot continue, and \xFF and \xFE occur nowhere in
    // UTF-8. The JSON around them is well formed.
    res.set_content("{\"success\":true,\"data\":\"caf\xC3\x28 \xFF\xFE end\"}", f.content_type);
    return true;
  }
  const std::string body = f.body.empty() && f.size < 0 && !f.endless
                               ? std::string("{\"success\":false,\"message\":\"故障注入\"}")
                               : f.body;
  if (f.endless) {
    res.set_chunked_content_provider(f.content_type,
                                     [body](std::size_t offset, httplib::DataSink& sink) {
                                       // `sink.done()` is not called here, so the chunks go on
                                       // until a write fails because the client left.
                                       return write_padded(sink, body, offset, 64 * 1024);
                                     });
    return true;
  }
  const auto size = f.size >= 0 ? static_cast<std::size_t>(f.size) : body.size();
  if (f.length == "none") {
    res.set_chunked_content_provider(
        f.content_type, [body, size](std::size_t offset, httplib::DataSink& sink) {
          if (!write_padded(sink, body, offset, std::min<std::size_t>(size - offset, 64 * 1024)))
            return false;
          // `offset` is still the position before this write: for 100,000 bytes the first call
          // sends 65,536, and the second adds 34,464, reaches the size and ends the body.
          if (offset + std::min<std::size_t>(size - offset, 64 * 1024) >= size) sink.done();
          return true;
        });
  } else if (f.length == "lie") {
    // Announces 1,024 bytes more than it sends, then drops the connection.
    res.set_content_provider(
        size + 1024, f.content_type,
        [body, size](std::size_t offset, std::size_t, httplib::DataSink& sink) {
          if (offset >= size) return false;
          return write_padded(sink, body, offset, size - offset);
        });
  } else {
    res.set_content_provider(
        size, f.content_type,
        [body](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
          return write_padded(sink, body, offset, std::min<std::size_t>(length, 64 * 1024));
        });
  }
  return true;
}

}  // namespace korrin::server
