#include "files_and_dpapi/user_path_rules.h"

#include <array>
#include <filesystem>
#include <system_error>
#include <vector>

#include "files_and_dpapi/data_folder.h"
#include "files_and_dpapi/key_sealer.h"
#include "files_and_dpapi/unicode_text.h"
#include "platform/file_io.h"
#include "platform/user_secret_sealer.h"

namespace zeltor {
namespace {

constexpr std::array<std::string_view, 15> kBlockedExtensions = {
    "env", "exe", "dll", "sys", "bat", "cmd", "ps1", "vbs", "msi", "scr", "com", "lnk", "pif", "reg", "dpapi"};
constexpr std::array<std::string_view, 11> kExportExtensions = {"pdf", "zip", "png",  "jpg",     "jpeg",     "webp",
                                                                "txt", "csv", "json", "zltsync", "zltbackup"};

constexpr std::string_view kEmpty = "file path must not be empty";
constexpr std::string_view kNul = "file path must not contain NUL bytes";
constexpr std::string_view kDeviceNamespace = "raw Windows device namespace paths are not permitted";
constexpr std::string_view kDirectory = "file path must name a file, not a directory";
constexpr std::string_view kTraversal = "path traversal ('..') is not permitted";
constexpr std::string_view kStream = "alternate data stream ':' in path component is not permitted";
constexpr std::string_view kNoFileName = "file path must include a valid file name";
constexpr std::string_view kTrailing = "file name must not end with a trailing dot or space on Windows";
constexpr std::string_view kReserved = "file name must not use a reserved Windows device name";
constexpr std::string_view kExportExtension =
    "unsupported export file extension (expected .pdf, .zltbackup, .zip, .zltsync, or image/document export)";

constexpr std::string_view kSealedKeyFolder =
    "file path lies in a folder of sealed keys or of their sealing secret, which the file commands do not reach: ";

// The path with every existing part's links, "." and ".." resolved, and the rest as written.
std::filesystem::path resolved(const std::filesystem::path& path) {
  std::error_code ignored;
  std::filesystem::path absolute = std::filesystem::absolute(path, ignored);
  std::filesystem::path canonical = std::filesystem::weakly_canonical(absolute, ignored);
  return canonical.empty() ? absolute.lexically_normal() : canonical;
}

bool lexically_inside(const std::filesystem::path& path, const std::filesystem::path& folder) {
  auto p = path.begin();
  for (auto f = folder.begin(); f != folder.end(); ++f, ++p) {
    if (f->empty()) continue;  // a trailing separator
    if (p == path.end() || *p != *f) return false;
  }
  return true;
}

template <std::size_t N>
bool listed(const std::array<std::string_view, N>& list, std::string_view word) {
  for (std::string_view item : list) {
    if (item == word) return true;
  }
  return false;
}

}  // namespace

std::string user_path_error(std::string_view path, UserPathMode mode) {
  if (trim_unicode_space(path).empty()) return std::string(kEmpty);
  if (path.find('\0') != std::string_view::npos) return std::string(kNul);
  if (path.starts_with("\\\\.\\") || path.starts_with("//./")) return std::string(kDeviceNamespace);
  if (path.ends_with('\\') || path.ends_with('/')) return std::string(kDirectory);
  if (has_parent_traversal(path)) return std::string(kTraversal);
  // There is no drive or share prefix here, so a colon in any component is refused.
  if (path.find(':') != std::string_view::npos) return std::string(kStream);

  const std::size_t slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (!is_valid_utf8(name) || trim_unicode_space(name).empty() || name == "." || name == "..") {
    return std::string(kNoFileName);
  }
  if (name.ends_with(' ') || name.ends_with('.')) return std::string(kTrailing);
  if (is_reserved_device_name(name)) return std::string(kReserved);

  const std::size_t dot = name.rfind('.');
  std::string extension;
  if (dot != std::string_view::npos && dot != 0) {
    extension = name.substr(dot + 1);
    for (char& c : extension) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
  }
  if (!extension.empty() && listed(kBlockedExtensions, extension)) {
    return "file extension '." + extension + "' is blocked for security";
  }
  if (mode == UserPathMode::Export && !listed(kExportExtensions, extension)) return std::string(kExportExtension);
  return {};
}

std::string sealed_key_folder_error(std::string_view path_text) {
  std::vector<std::filesystem::path> folders;
  if (const std::filesystem::path secret = user_seal_secret_path(); !secret.empty()) {
    folders.push_back(resolved(secret.parent_path()));
  }
  if (const DataFolderResult data = resolve_data_folder(); data.ok()) {
    folders.push_back(resolved(sealed_key_path(data.folder, kDatabaseKeyName).parent_path()));
  }
  const std::filesystem::path path = resolved(std::filesystem::path(path_text));
  const std::string refusal = std::string(kSealedKeyFolder) + std::string(path_text);
  // By identity too, so another spelling of a folder (letter case on a file system that ignores
  // it, a bind mount) is caught.
  std::vector<platform::FileStatus> identities;
  for (const std::filesystem::path& folder : folders) {
    if (lexically_inside(path, folder)) return refusal;
    if (const platform::FileStatus st = platform::file_status(folder); st.ok()) identities.push_back(st);
  }
  // Every existing folder on the way to the file, the file's own folder first.
  for (std::filesystem::path up = path.parent_path(); !up.empty(); up = up.parent_path()) {
    if (const platform::FileStatus st = platform::file_status(up); st.ok()) {
      for (const platform::FileStatus& folder : identities) {
        if (st.same_file(folder)) return refusal;
      }
    }
    if (up == up.root_path()) break;
  }
  return {};
}

}  // namespace zeltor
