#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/embedded_asset_table.h"

namespace zeltor {

struct ResolvedAsset {
  std::string_view key;
  std::string_view content_type;
  std::vector<std::uint8_t> bytes;
  std::string content_policy;  // set on HTML answers only
};

// The exact key, or nullptr.
const EmbeddedAsset* find_asset(std::span<const EmbeddedAsset> table, std::string_view key);

// The decompressed bytes; nullopt when the stream is damaged or not of the recorded size.
std::optional<std::vector<std::uint8_t>> decompress_asset(const EmbeddedAsset& asset);

std::string_view content_type_for(std::string_view key);

// Serves a path of the app's origin: the key itself, then the path with ".html", then with
// "/index.html", then the start page, so a route of the page's own never shows an error.
// nullopt only when the table has no start page or an entry cannot be decompressed.
std::optional<ResolvedAsset> resolve_asset(std::span<const EmbeddedAsset> table, std::string_view path,
                                           std::string_view content_policy);

}  // namespace zeltor
