/*
 * Checks the asset table built into the program against the build output on disk, and the way a
 * requested path is turned into an asset. dist_files() walks the output folder to give the
 * expected keys, and decompress_asset gives the bytes to compare with the source files. The
 * fallback chain is tried on a small hand-made table, while content types and the policy are
 * checked on the real configuration. The output folder is read when the tests run, so it must
 * still be the one the table was generated from.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "host/app_configuration.h"
#include "host/asset_resolver.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

const fs::path dist = ZELTOR_DIST_DIR;

// Written out here and not taken from the configuration, so a change of the policy there fails
// these tests until it is repeated here.
constexpr std::string_view kPolicy =
    "default-src 'self'; img-src 'self' blob: data:; style-src 'self' 'unsafe-inline'; font-src 'self'; "
    "script-src 'self' 'wasm-unsafe-eval'; worker-src 'self' blob:; connect-src 'self' ipc: zeltor://ipc";

// A file that cannot be opened reads as an empty string, with no error of its own. Binary mode
// keeps the bytes as they lie on disk.
std::string read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string text(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

std::span<const zeltor::EmbeddedAsset> table() { return zeltor::embedded_asset_table(); }

// The build output's files as the page sees them; hidden files are not part of it.
std::map<std::string, fs::path> dist_files() {
  std::map<std::string, fs::path> files;
  for (const auto& e : fs::recursive_directory_iterator(dist)) {
    if (!e.is_regular_file()) continue;
    const fs::path relative = fs::relative(e.path(), dist);
    bool hidden = false;
    // Each part of the path is looked at, not just the file name, so a plain file inside a hidden
    // folder, such as .cache/list.json, is left out too.
    for (const fs::path& part : relative) hidden = hidden || part.string().starts_with(".");
    // Keys are rooted and use forward slashes: assets/a.js under the output folder becomes
    // /assets/a.js.
    if (!hidden) files["/" + relative.generic_string()] = e.path();
  }
  return files;
}

TEST(EmbeddedAssetTable, holds_every_file_of_the_build_output_each_decompressing_to_its_source) {
  const std::map<std::string, fs::path> files = dist_files();
  std::set<std::string> keys;
  for (const zeltor::EmbeddedAsset& asset : table()) {
    keys.insert(std::string(asset.key));
    // This has to stop the test, because at() below would throw for a key without a file.
    ASSERT_TRUE(files.count(std::string(asset.key))) << asset.key << " is not in the build output";
    const auto bytes = zeltor::decompress_asset(asset);
    ASSERT_TRUE(bytes.has_value()) << asset.key;
    EXPECT_EQ(text(*bytes), read(files.at(std::string(asset.key)))) << asset.key;
    // The size field holds the decompressed length, not the length of the Brotli stream.
    EXPECT_EQ(asset.size, bytes->size());
  }
  // Every key was found among the files above, so equal counts mean that no file is missing from
  // the table.
  EXPECT_EQ(keys.size(), files.size());
  EXPECT_TRUE(keys.count("/index.html"));
}

TEST(EmbeddedAssetTable, is_sorted_for_its_lookup) {
  // The comparison is strict, so two entries with the same key fail as well. The set of keys in
  // the test above would merge such a pair unnoticed.
  for (std::size_t i = 1; i < table().size(); ++i) EXPECT_LT(table()[i - 1].key, table()[i].key);
}

TEST(AssetResolver, falls_back_to_html_then_index_then_the_start_page) {
  // A small table of our own shows each step of the chain.
  const auto entry = [](std::string_view key) { return zeltor::EmbeddedAsset{key, {}, 0}; };
  // The keys stand in ascending order, as in the real table.
  const zeltor::EmbeddedAsset own[] = {entry("/about.html"), entry("/docs/index.html"), entry("/index.html"),
                                       entry("/x.js")};
  struct Case {
    const char* path;
    const char* key;
  };
  // /about has no entry of its own and gets .html added; /docs has neither, and finds its
  // index.html. /X.JS reaches the start page because keys are matched by case, and x.js shows that
  // a missing leading slash is supplied.
  const Case cases[] = {
      {"/x.js", "/x.js"},
      {"/about", "/about.html"},
      {"/docs", "/docs/index.html"},
      {"/docs/", "/docs/index.html"},
      {"/", "/index.html"},
      {"", "/index.html"},
      {"/folders/inbox", "/index.html"},
      {"/X.JS", "/index.html"},
      {"x.js", "/x.js"},
  };
  // Every entry above is empty; an empty Brotli stream is the one byte 0x06.
  static const std::uint8_t empty_stream[] = {0x06};
  // The same keys again, now with a stream that decompresses to zero bytes, which agrees with the
  // size of 0. A size that disagrees would be refused.
  zeltor::EmbeddedAsset filled[std::size(own)];
  for (std::size_t i = 0; i < std::size(own); ++i) filled[i] = {own[i].key, empty_stream, 0};
  for (const Case& c : cases) {
    const auto resolved = zeltor::resolve_asset(filled, c.path, kPolicy);
    ASSERT_TRUE(resolved.has_value()) << c.path;
    EXPECT_EQ(resolved->key, c.key) << c.path;
  }
}

TEST(AssetResolver, the_root_an_unknown_route_and_a_missing_paper_answer_the_start_page) {
  const zeltor::AppConfiguration config = zeltor::build_app_configuration();
  const std::string index = read(dist / "index.html");
  for (const char* path : {"/", "/index.html", "/folders/inbox", "/papers/doc-999.pdf", "/nothing/"}) {
    const auto resolved = zeltor::resolve_asset(config.assets, path, config.content_policy);
    ASSERT_TRUE(resolved.has_value()) << path;
    EXPECT_EQ(resolved->key, "/index.html") << path;
    EXPECT_EQ(text(resolved->bytes), index) << path;
    // The type follows the asset that was found, not the path that was asked for:
    // /papers/doc-999.pdf is answered as HTML.
    EXPECT_EQ(resolved->content_type, "text/html; charset=utf-8");
    EXPECT_EQ(resolved->content_policy, kPolicy) << path;
  }
}

TEST(AssetResolver, answers_content_types_by_extension_and_the_policy_on_html_only) {
  const zeltor::AppConfiguration config = zeltor::build_app_configuration();
  EXPECT_EQ(config.content_policy, kPolicy);
  EXPECT_EQ(config.content_policy.substr(0, 185),
            "default-src 'self'; img-src 'self' blob: data:; style-src 'self' 'unsafe-inline'; font-src 'self'; "
            "script-src 'self' 'wasm-unsafe-eval'; worker-src 'self' blob:; connect-src 'self' ipc:");
  // The type depends on the name alone, so these keys need not exist in the table. An extension
  // that is not known gives application/octet-stream.
  const std::pair<const char*, const char*> types[] = {
      {"/a/index-x.js", "text/javascript; charset=utf-8"},
      {"/assets/pdf.worker.min-x.mjs", "text/javascript; charset=utf-8"},
      {"/a/index-x.css", "text/css; charset=utf-8"},
      {"/fonts/Overpass-400.ttf", "font/ttf"},
      {"/fonts/x.woff2", "font/woff2"},
      {"/fonts/OFL.txt", "text/plain; charset=utf-8"},
      {"/papers/doc-030.pdf", "application/pdf"},
      {"/pages/doc-030-p1.png", "image/png"},
      {"/index.html", "text/html; charset=utf-8"},
      {"/unknown.bin", "application/octet-stream"},
  };
  for (const auto& [key, type] : types) EXPECT_EQ(zeltor::content_type_for(key), type) << key;
  for (const zeltor::EmbeddedAsset& asset : config.assets) {
    const auto resolved = zeltor::resolve_asset(config.assets, asset.key, config.content_policy);
    ASSERT_TRUE(resolved.has_value());
    EXPECT_EQ(resolved->key, asset.key);
    // One comparison covers both directions: an .html asset must carry a policy, and any other
    // asset must carry none.
    EXPECT_EQ(resolved->content_policy.empty(), !asset.key.ends_with(".html")) << asset.key;
  }
}

TEST(AssetResolver, a_damaged_stream_or_a_wrong_size_is_refused) {
  static const std::uint8_t garbage[] = {0xff, 0xff, 0xff, 0xff};
  static const std::uint8_t empty_stream[] = {0x06};
  EXPECT_FALSE(zeltor::decompress_asset({"/x", garbage, 4}).has_value());
  // The stream itself is valid here, but it yields 0 bytes where 1 is declared.
  EXPECT_FALSE(zeltor::decompress_asset({"/x", empty_stream, 1}).has_value());
  const zeltor::EmbeddedAsset& first = zeltor::embedded_asset_table().front();
  // The opposite case, with real data: the stream yields one byte more than the declared size.
  EXPECT_FALSE(zeltor::decompress_asset({first.key, first.brotli, first.size - 1}).has_value());
}

std::size_t count_files(const fs::path& folder, std::string_view extension) {
  std::size_t n = 0;
  // A missing folder counts as holding no files. The iterator below would throw for it, and the
  // caller could not skip its test.
  if (!fs::is_directory(folder)) return 0;
  for (const auto& e : fs::directory_iterator(folder)) n += e.path().extension() == extension;
  return n;
}

// Pages of a PDF by poppler's reader, not ours.
int page_count(const std::vector<std::uint8_t>& pdf) {
  zeltor::testing::TempFolder tmp;
  const fs::path file = tmp.path() / "paper.pdf";
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // pdfinfo opens the file.
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(pdf.data()), pdf.size());
  FILE* out = ::popen(("pdfinfo " + file.string() + " 2>/dev/null").c_str(), "r");
  if (!out) return -1;
  // Stays -1 when pdfinfo is not installed or prints no "Pages:" line, because sscanf leaves the
  // variable alone on lines that do not match. No paper has that count, so the test then fails.
  int pages = -1;
  char line[512];
  while (std::fgets(line, sizeof line, out)) std::sscanf(line, "Pages: %d", &pages);
  ::pclose(out);
  return pages;
}

TEST(EmbeddedAssetTable, holds_the_32_entries_with_each_paper_and_its_page_count) {
  if (count_files(dist / "papers", ".pdf") != 11) GTEST_SKIP() << "the built-in papers are not in the build output yet";
  // The total closes the list checked below: 11 papers, 6 fixed names, 1 script, 1 style sheet, 1
  // worker and 12 page pictures make 32. One more file in the build output fails here.
  EXPECT_EQ(table().size(), 32u);
  const std::map<std::string, int> pages = {{"doc-002", 1}, {"doc-004", 4}, {"doc-006", 2}, {"doc-009", 1},
                                            {"doc-011", 1}, {"doc-012", 1}, {"doc-013", 1}, {"doc-017", 1},
                                            {"doc-022", 1}, {"doc-024", 2}, {"doc-030", 1}};
  for (const auto& [key, count] : pages) {
    const zeltor::EmbeddedAsset* asset = zeltor::find_asset(table(), "/papers/" + key + ".pdf");
    ASSERT_NE(asset, nullptr) << key;
    const auto bytes = zeltor::decompress_asset(*asset);
    ASSERT_TRUE(bytes.has_value()) << key;
    EXPECT_EQ(bytes->size(), fs::file_size(dist / "papers" / (key + ".pdf"))) << key;
    EXPECT_EQ(page_count(*bytes), count) << key;
  }
  for (const char* key : {"/index.html", "/fonts/Overpass-400.ttf", "/fonts/Overpass-600.ttf",
                          "/fonts/Overpass-700.ttf", "/fonts/Overpass-800.ttf", "/fonts/OFL.txt"}) {
    EXPECT_NE(zeltor::find_asset(table(), key), nullptr) << key;
  }
  // The middle part of these names is not fixed, so they are counted by their beginning and
  // ending. Each comparison adds 0 or 1.
  std::size_t scripts = 0, styles = 0, workers = 0, pictures = 0;
  for (const zeltor::EmbeddedAsset& asset : table()) {
    scripts += asset.key.starts_with("/assets/index-") && asset.key.ends_with(".js");
    styles += asset.key.starts_with("/assets/index-") && asset.key.ends_with(".css");
    workers += asset.key.starts_with("/assets/pdf.worker.min-") && asset.key.ends_with(".mjs");
    pictures += asset.key.starts_with("/pages/") && asset.key.ends_with(".png");
  }
  EXPECT_EQ(scripts, 1u);
  EXPECT_EQ(styles, 1u);
  EXPECT_EQ(workers, 1u);
  EXPECT_EQ(pictures, 12u);
}

TEST(EmbeddedAssetTable, the_pdf_worker_is_the_pinned_legacy_build_byte_for_byte) {
  const fs::path pinned = fs::path(ZELTOR_SOURCE_DIR) / "node_modules/pdfjs-dist/legacy/build/pdf.worker.min.mjs";
  for (const zeltor::EmbeddedAsset& asset : table()) {
    if (!asset.key.starts_with("/assets/pdf.worker.min-")) continue;
    // The exact length and bytes tie the table to one build of the worker: a changed package in
    // node_modules needs a new number here, even when the table matches it.
    EXPECT_EQ(asset.size, 1417586u);
    EXPECT_EQ(text(*zeltor::decompress_asset(asset)), read(pinned));
    return;
  }
  // Reached only when no key matched, since the first worker found ends the test with the return
  // above.
  FAIL() << "no PDF worker in the table";
}

}  // namespace
