/*
 * Keeps the latest valid status payload under a mutex, so one thread can note it while another
 * asks for a copy.
 */
#include "harmonica_ingame/last_status.h"

#include "harmonica_ingame/performance_status.h"

namespace korrin::ingame {

void LastStatus::note(const std::string& event, const Json& payload) {
  if (event != kStatusEvent || !payload.is_object()) return;
  const auto phase = payload.find("phase");
  if (phase == payload.end() || !phase->is_string() || !phase_named(phase->get<std::string>()))
    return;
  std::lock_guard lock(mutex_);
  // Replaces the whole payload, so no field of an earlier status remains.
  last_ = payload;
}

Json LastStatus::get() const {
  std::lock_guard lock(mutex_);
  return last_;
}

}  // namespace korrin::ingame
