#pragma once
// Who the program is: shown in titles, used for the data folder and the single-instance name.
namespace korrin::shell {

inline constexpr const char* kProductName = "Korrin工具";
inline constexpr const char* kAppVersion = "0.3.5";
inline constexpr const char* kAppIdentifier = "net.korrin.korrin-tool-app";

}  // namespace korrin::shell
