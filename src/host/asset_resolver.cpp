#include "host/asset_resolver.h"

#include <brotli/decode.h>

#include <algorithm>

namespace zeltor {
namespace {

constexpr std::string_view kStartPage = "/index.html";

bool ends_with(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

}  // namespace

const EmbeddedAsset* find_asset(std::span<const EmbeddedAsset> table, std::string_view key) {
  auto it = std::lower_bound(table.begin(), table.end(), key,
                             [](const EmbeddedAsset& asset, std::string_view k) { return asset.key < k; });
  return it != table.end() && it->key == key ? &*it : nullptr;
}

std::optional<std::vector<std::uint8_t>> decompress_asset(const EmbeddedAsset& asset) {
  // One spare byte: a stream longer than recorded must fail, not be cut short.
  std::vector<std::uint8_t> bytes(asset.size + 1);
  std::size_t size = bytes.size();
  if (BrotliDecoderDecompress(asset.brotli.size(), asset.brotli.data(), &size, bytes.data()) !=
          BROTLI_DECODER_RESULT_SUCCESS ||
      size != asset.size) {
    return std::nullopt;
  }
  bytes.resize(size);
  return bytes;
}

std::string_view content_type_for(std::string_view key) {
  struct Kind {
    std::string_view extension;
    std::string_view type;
  };
  static constexpr Kind kinds[] = {
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".json", "application/json"},
      {".txt", "text/plain; charset=utf-8"},
      {".ttf", "font/ttf"},
      {".otf", "font/otf"},
      {".woff", "font/woff"},
      {".woff2", "font/woff2"},
      {".pdf", "application/pdf"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".svg", "image/svg+xml"},
      {".ico", "image/x-icon"},
      {".wasm", "application/wasm"},
      {".map", "application/json"},
  };
  for (const Kind& kind : kinds) {
    if (ends_with(key, kind.extension)) return kind.type;
  }
  return "application/octet-stream";
}

std::optional<ResolvedAsset> resolve_asset(std::span<const EmbeddedAsset> table, std::string_view path,
                                           std::string_view content_policy) {
  std::string base(path);
  if (base.empty() || base.front() != '/') base.insert(base.begin(), '/');
  if (base == "/") base = kStartPage;
  // A folder-like route ("/folders/") is looked up as the folder's name.
  std::string stem = base;
  while (stem.size() > 1 && stem.back() == '/') stem.pop_back();

  const EmbeddedAsset* asset = find_asset(table, base);
  if (!asset) asset = find_asset(table, stem + ".html");
  if (!asset) asset = find_asset(table, stem + "/index.html");
  if (!asset) asset = find_asset(table, kStartPage);
  if (!asset) return std::nullopt;

  std::optional<std::vector<std::uint8_t>> bytes = decompress_asset(*asset);
  if (!bytes) return std::nullopt;
  ResolvedAsset resolved{asset->key, content_type_for(asset->key), std::move(*bytes), {}};
  if (ends_with(asset->key, ".html")) resolved.content_policy = content_policy;
  return resolved;
}

}  // namespace zeltor
