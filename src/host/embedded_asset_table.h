#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace zeltor {

// One file of the front-end build, fixed into the executable at build time.
struct EmbeddedAsset {
  std::string_view key;                  // the path below the app's origin, with its leading slash
  std::span<const std::uint8_t> brotli;  // a raw Brotli stream
  std::size_t size;                      // bytes once decompressed
};

// Generated from the front-end build output; sorted by key.
std::span<const EmbeddedAsset> embedded_asset_table();

}  // namespace zeltor
