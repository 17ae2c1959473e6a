/*
 * Builds the JSON body of a progress event and decides when the next one is due.
 */
#include "app_update/progress.h"

#include <algorithm>

namespace korrin::app_update {

Json progress_payload(std::uint64_t received, std::optional<std::uint64_t> total) {
  double fraction = 0;
  // A total of 0 leaves the fraction at 0 instead of dividing by it; 300 of 200 bytes gives 1.
  if (total && *total > 0)
    fraction = std::min(1.0, static_cast<double>(received) / static_cast<double>(*total));
  Json payload = Json::object();
  payload["received"] = received;
  payload["total"] = total ? Json(*total) : Json(nullptr);
  payload["fraction"] = json_number(fraction);
  return payload;
}

bool ProgressPacer::due(TimePoint now) {
  if (now - last_ < kProgressInterval) return false;
  last_ = now;
  return true;
}

}  // namespace korrin::app_update
