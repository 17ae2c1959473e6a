/*
 * Answers the upgrader's platform calls through Win32: process handles for waiting, CreateFileW
 * for probing and hashing, WinVerifyTrust for signatures and the registry for the version record.
 * The callers speak UTF-8, so text passes through widen() on its way into the system and narrow()
 * on its way out. Command lines are put together with quoted(), since Windows hands a program one
 * string rather than a list. System errors are turned into readable text where the caller expects
 * a reason.
 */
#include "win32/win32_platform.h"

// clang-format off
#include <windows.h>
#include <bcrypt.h>
#include <shellapi.h>
#include <shlobj.h>
#include <softpub.h>
#include <wintrust.h>
// clang-format on

#include <cstdio>

namespace upgrader {
namespace {

constexpr const wchar_t* kUninstallKey =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Korrin\u5de5\u5177";
constexpr const wchar_t* kCaption = L"Korrin\u5de5\u5177\u66f4\u65b0";

// Closes its handle at the end of the scope. Both failure values are skipped because OpenProcess
// reports failure as null and CreateFileW as INVALID_HANDLE_VALUE.
struct Handle {
  HANDLE value;
  explicit Handle(HANDLE h) : value(h) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() {
    if (value && value != INVALID_HANDLE_VALUE) CloseHandle(value);
  }
};

// With ALLOCATE_BUFFER the system stores a pointer to its own buffer through the cast argument,
// and LocalFree must release it. IGNORE_INSERTS leaves placeholders such as %1 unfilled, as there
// are no arguments for them. Trailing line breaks are cut so the text fits inside a sentence; a
// code without a message, say 12345, becomes "error 12345".
std::string system_error_text(DWORD code) {
  wchar_t* buffer = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring text = length ? std::wstring(buffer, length) : L"";
  LocalFree(buffer);
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' '))
    text.pop_back();
  return text.empty() ? "error " + std::to_string(code) : narrow(text);
}

// One argument quoted so CommandLineToArgvW reads it back unchanged.
std::wstring quoted(const std::wstring& arg) {
  // An empty argument must be quoted, or it would vanish from the command line.
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) return arg;
  std::wstring out = L"\"";
  std::size_t backslashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes are special only in front of a quote: there each is doubled and one more escapes
    // the quote, so one backslash and a quote become three backslashes and a quote. Before other
    // characters they are copied as they are.
    out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    out += c;
  }
  // Backslashes at the end stand before the closing quote, so they are doubled too; otherwise the
  // last one would escape it.
  out.append(backslashes * 2, L'\\');
  return out + L"\"";
}

std::wstring folder_of(const std::wstring& path) {
  auto cut = path.find_last_of(L"\\/");
  return cut == std::wstring::npos ? std::wstring() : path.substr(0, cut);
}

// Compares without regard to case and independently of the user's language, as Windows file names
// need.
bool same_path(const std::wstring& a, const std::wstring& b) {
  return CompareStringOrdinal(a.c_str(), -1, b.c_str(), -1, TRUE) == CSTR_EQUAL;
}

// Resolves relative parts by text alone, without following links or needing the file to exist.
// When the buffer is too small the call returns the size it needs, hence the upper check; on
// failure the path stays unchanged.
std::wstring full_path(const std::wstring& path) {
  wchar_t buffer[32768];
  const DWORD length = GetFullPathNameW(path.c_str(), 32768, buffer, nullptr);
  return length && length < 32768 ? std::wstring(buffer, length) : path;
}

}  // namespace

// The first call measures and the second converts. The strict flag makes malformed UTF-8 fail
// instead of slipping in replacement characters.
std::wstring widen(const std::string& text) {
  if (text.empty()) return {};
  const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(),
                                         static_cast<int>(text.size()), nullptr, 0);
  if (length <= 0) return {};
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()),
                      wide.data(), length);
  return wide;
}

// Works like widen() in reverse; an unpaired surrogate makes the whole text come back empty.
std::string narrow(const std::wstring& text) {
  if (text.empty()) return {};
  const int length =
      WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()),
                          nullptr, 0, nullptr, nullptr);
  if (length <= 0) return {};
  std::string out(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()),
                      out.data(), length, nullptr, nullptr);
  return out;
}

ProcessWait Win32Platform::wait_for_process(std::uint32_t pid,
                                            const std::optional<std::string>& program) {
  // SYNCHRONIZE is needed for the wait, and the limited query right for reading the image name.
  Handle process(OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
  if (!process.value) return ProcessWait::NotOpened;
  if (program) {
    // The handle pins this process, so its image name cannot change under us.
    wchar_t image[32768];
    // Goes in as the buffer's capacity in characters and comes back as the length of the name.
    DWORD size = 32768;
    if (QueryFullProcessImageNameW(process.value, 0, image, &size) &&
        !same_path(std::wstring(image, size), full_path(widen(*program))))
      return ProcessWait::OtherProgram;
  }
  WaitForSingleObject(process.value, INFINITE);
  return ProcessWait::Ended;
}

bool Win32Platform::exists(const std::string& path) {
  return GetFileAttributesW(widen(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Links are reparse points, so they are refused here even when they lead to a regular file.
bool Win32Platform::is_regular_file(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(widen(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES &&
         !(attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT));
}

// Share mode 0 asks for sole use, so the open fails as Busy while another handle conflicts with
// it. OPEN_EXISTING keeps the probe from creating a missing file.
WriteProbe Win32Platform::probe_write(const std::string& path) {
  Handle file(CreateFileW(widen(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (file.value != INVALID_HANDLE_VALUE) return WriteProbe::Opened;
  const DWORD error = GetLastError();
  return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ? WriteProbe::Busy
                                                                           : WriteProbe::Failed;
}

// Sharing for reading only keeps others from opening the file for writing while it is hashed.
std::optional<std::string> Win32Platform::sha256_of(const std::string& path) {
  Handle file(CreateFileW(widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (file.value == INVALID_HANDLE_VALUE) return std::nullopt;
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  if (BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0) != 0)
    return std::nullopt;
  BCRYPT_HASH_HANDLE hash = nullptr;
  std::optional<std::string> result;
  if (BCryptCreateHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0) == 0) {
    static unsigned char buffer[65536];
    DWORD read = 0;
    bool ok = true;
    // ReadFile succeeds with 0 bytes at the end of the file, while an error leaves `ok` false, so
    // a partly read file gives no digest.
    while ((ok = ReadFile(file.value, buffer, sizeof buffer, &read, nullptr)) && read > 0)
      BCryptHashData(hash, buffer, read, 0);
    unsigned char digest[32];
    if (ok && BCryptFinishHash(hash, digest, sizeof digest, 0) == 0) {
      static constexpr char kDigits[] = "0123456789abcdef";
      std::string hex;
      for (unsigned char byte : digest) {
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 15];
      }
      result = hex;
    }
    // The hash has to go before the provider it was created from.
    BCryptDestroyHash(hash);
  }
  BCryptCloseAlgorithmProvider(algorithm, 0);
  return result;
}

// Returns an empty string when the signature check succeeds, otherwise the system's text for the
// status. `wide` must outlive both calls, because `file` only points at it.
std::string Win32Platform::untrusted_reason(const std::string& path) {
  const std::wstring wide = widen(path);
  WINTRUST_FILE_INFO file{};
  file.cbStruct = sizeof file;
  file.pcwszFilePath = wide.c_str();
  WINTRUST_DATA data{};
  data.cbStruct = sizeof data;
  data.dwUIChoice = WTD_UI_NONE;
  // Checks every certificate in the chain for revocation, which may need the network.
  data.fdwRevocationChecks = WTD_REVOKE_WHOLECHAIN;
  data.dwUnionChoice = WTD_CHOICE_FILE;
  data.pFile = &file;
  data.dwStateAction = WTD_STATEACTION_VERIFY;
  GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
  const LONG status = WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
  // The verify call leaves state behind in `data`; this second call with the same structure
  // releases it, and the result comes from the first.
  data.dwStateAction = WTD_STATEACTION_CLOSE;
  WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
  return status == 0 ? std::string() : system_error_text(static_cast<DWORD>(status));
}

// The position of arguments matters: {"/S", "/D=C:\My Dir"} ends in /S /D=C:\My Dir without
// quotes, so an argument that needs quoting must not come last unless it is meant to be raw.
RunOutcome Win32Platform::run_and_wait(const std::string& program,
                                       const std::vector<std::string>& args) {
  const std::wstring path = widen(program);
  std::wstring command = quoted(path);
  for (std::size_t i = 0; i < args.size(); ++i) {
    // The folder after /D= must come raw: installers read it to the end of the line.
    command += L" " + (i + 1 == args.size() ? widen(args[i]) : quoted(widen(args[i])));
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  // CreateProcessW may write into the command line, so it needs a mutable buffer. Passing the path
  // separately keeps spaces in it from being read as the end of the program name.
  if (!CreateProcessW(path.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process))
    return {std::nullopt, system_error_text(GetLastError())};
  Handle thread(process.hThread);
  Handle child(process.hProcess);
  WaitForSingleObject(child.value, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(child.value, &code);
  // Large codes turn negative: 0xC0000005 becomes -1073741819.
  return {static_cast<int>(code), {}};
}

bool Win32Platform::open_interactively(const std::string& path) {
  const auto result = reinterpret_cast<INT_PTR>(
      ShellExecuteW(nullptr, L"open", widen(path).c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  // ShellExecuteW's result is not a real handle; values above 32 mean success. The call does not
  // wait for the opened program to finish.
  return result > 32;
}

void Win32Platform::write_version_record(const VersionRecord& record) {
  const std::wstring display = widen(record.display_version);
  // The uninstall key may belong to one user or to the whole machine, so both places are tried. A
  // key that is absent or may not be written is passed over, and none is created.
  for (HKEY hive : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(hive, kUninstallKey, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) continue;
    // The size counts bytes and includes the terminator: "1.2.3" takes 6 * 2 = 12.
    RegSetValueExW(key, L"DisplayVersion", 0, REG_SZ,
                   reinterpret_cast<const BYTE*>(display.c_str()),
                   static_cast<DWORD>((display.size() + 1) * sizeof(wchar_t)));
    // The registry reads four bytes through each pointer, so the numbers are first copied into
    // DWORDs.
    const DWORD major = record.major;
    const DWORD minor = record.minor;
    RegSetValueExW(key, L"VersionMajor", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&major),
                   sizeof major);
    RegSetValueExW(key, L"VersionMinor", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&minor),
                   sizeof minor);
    RegCloseKey(key);
  }
}

void Win32Platform::notify_shell() {
  // Asks the shell to refresh its associations and icons; the no-wait flag returns without waiting
  // for that to be done.
  SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST | SHCNF_FLUSHNOWAIT, nullptr, nullptr);
}

std::string Win32Platform::start_detached(const std::string& path) {
  const std::wstring wide = widen(path);
  std::wstring command = quoted(wide);
  const std::wstring folder = folder_of(wide);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  // The child gets no console and its own process group. A path without a folder part passes null,
  // which lets it inherit the current folder.
  if (!CreateProcessW(wide.c_str(), command.data(), nullptr, nullptr, FALSE,
                      DETACHED_PROCESS | CREATE_NEW_PROCESS_GROUP, nullptr,
                      folder.empty() ? nullptr : folder.c_str(), &startup, &process))
    return system_error_text(GetLastError());
  // Closing the handles only gives up our references; the started program runs on.
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return {};
}

void Win32Platform::delete_file(const std::string& path) { DeleteFileW(widen(path).c_str()); }

void Win32Platform::show_error(const std::string& text) {
  // Blocks until the user closes the box.
  MessageBoxW(nullptr, widen(text).c_str(), kCaption, MB_OK | MB_ICONERROR);
}

}  // namespace upgrader
