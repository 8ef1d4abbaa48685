#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>
#include <vector>

#include "platform/secret_bytes.h"

namespace zeltor {

// Seals small secrets so that only the same user on the same machine opens them again, with no
// prompt and nothing kept in memory between calls. Each sealed blob is AES-256-GCM under a key
// derived from a per-user master secret that lives in the user's config folder, outside the data
// folder, so a copied data folder does not carry it.
//
// The results are error numbers: 0, an errno value, or kSealFormatFault when a sealed blob is
// malformed, altered, cut short or sealed under another master secret.
inline constexpr int kSealFormatFault = 0x0d;

// Bytes the sealed form adds around the plaintext, at most (the description is up to 255 bytes).
inline constexpr std::size_t kSealedOverheadMax = 8 + 1 + 1 + 255 + 16 + 12 + 16;

// Seals the plaintext; the description travels inside the sealed bytes and, like `bound_name`,
// is authenticated. Makes the master secret on first use.
int seal_for_user(std::span<const std::uint8_t> plaintext, std::string_view description, std::string_view bound_name,
                  std::vector<std::uint8_t>& sealed);

// Opens bytes sealed by seal_for_user with the same bound name. Never makes a master secret: a
// missing one is an error (ENOENT), so nothing sealed before can be silently replaced.
int open_for_user(std::span<const std::uint8_t> sealed, std::string_view bound_name, SecretBytes& plaintext);

// Where the master secret lives: $XDG_CONFIG_HOME (when absolute), else $HOME/.config, then
// dev.zeltor.desktop/user_seal_secret. Empty when neither variable helps.
std::filesystem::path user_seal_secret_path();

}  // namespace zeltor
