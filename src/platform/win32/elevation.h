#pragma once
// Whether this process runs with an elevated token (what the game asks of injected input).
namespace korrin::platform::win32 {

// False when the token cannot be opened or read.
bool process_is_elevated();

}  // namespace korrin::platform::win32
