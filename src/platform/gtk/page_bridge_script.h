#pragma once
#include <string>

namespace korrin::platform::gtk {

// The name under which pages post their messages to the native side.
inline constexpr const char* kBridgeHandler = "korrin";

// Installed at document start in every page: window.__korrin with invoke, emit, listen and
// window operations over the reply-capable message handler, and the entry point through which
// the native side delivers events.
const std::string& page_bridge_script();

}  // namespace korrin::platform::gtk
