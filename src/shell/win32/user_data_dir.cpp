/*
 * Asks the Windows shell for the local application data folder and falls back to the temporary
 * folder.
 */
#include "shell/user_data_dir.h"

#include <windows.h>

#include <shlobj.h>

#include "shell/app_identity.h"

namespace korrin::shell {

std::filesystem::path user_data_dir() {
  std::filesystem::path base;
  wchar_t* folder = nullptr;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_DEFAULT, nullptr, &folder)))
    base = folder;
  else
    base = std::filesystem::temp_directory_path();
  // Runs after success and failure alike; freeing a null pointer does nothing.
  CoTaskMemFree(folder);
  return base / kAppIdentifier;
}

}  // namespace korrin::shell
