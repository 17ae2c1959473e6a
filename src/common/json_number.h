#pragma once
// JSON numbers as the pages' JavaScript writes them: an integral value has no fraction ("1", not
// "1.0"), every other value is in its shortest round-trip form.
#include <nlohmann/json.hpp>

namespace korrin {

using Json = nlohmann::ordered_json;

Json json_number(double x);

}  // namespace korrin
