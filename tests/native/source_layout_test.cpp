// The walls of the native tree: the operating system is reached only from src/platform/, and the
// host, which links every subsystem, is included by none of them.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Headers of the operating system's own interfaces (POSIX, Linux, the window toolkit).
constexpr std::string_view kSystemHeaders[] = {"<unistd.h>", "<fcntl.h>",   "<signal.h>",  "<poll.h>",  "<pthread.h>",
                                               "<dirent.h>", "<strings.h>", "<ifaddrs.h>", "<netdb.h>", "<sys/",
                                               "<net/",      "<netinet/",   "<arpa/",      "<gtk/",     "<webkit2/"};

struct Include {
  std::string file;  // relative to src/
  int line = 0;
  std::string target;
};

std::vector<Include> includes_under(const fs::path& src) {
  std::vector<Include> found;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(src)) {
    const std::string extension = entry.path().extension().string();
    if (!entry.is_regular_file() || (extension != ".cpp" && extension != ".h")) continue;
    std::ifstream in(entry.path());
    std::string text;
    for (int line = 1; std::getline(in, text); ++line) {
      const std::size_t at = text.find_first_not_of(" \t");
      if (at == std::string::npos || text.compare(at, 8, "#include") != 0) continue;
      const std::size_t start = text.find_first_of("<\"", at + 8);
      if (start == std::string::npos) continue;
      found.push_back({fs::relative(entry.path(), src).generic_string(), line, text.substr(start)});
    }
  }
  return found;
}

TEST(SourceLayout, only_the_platform_folder_includes_the_operating_system_s_headers) {
  const fs::path src = fs::path(ZELTOR_SOURCE_DIR) / "src";
  const std::vector<Include> includes = includes_under(src);
  ASSERT_FALSE(includes.empty());
  for (const Include& include : includes) {
    if (include.file.starts_with("platform/")) continue;
    for (std::string_view header : kSystemHeaders) {
      EXPECT_FALSE(include.target.starts_with(header)) << include.file << ":" << include.line << " " << include.target;
    }
  }
}

TEST(SourceLayout, no_subsystem_includes_the_host) {
  const fs::path src = fs::path(ZELTOR_SOURCE_DIR) / "src";
  for (const Include& include : includes_under(src)) {
    if (include.file.starts_with("host/")) continue;
    EXPECT_FALSE(include.target.starts_with("\"host/")) << include.file << ":" << include.line << " " << include.target;
  }
}

}  // namespace
