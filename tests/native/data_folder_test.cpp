#include <gtest/gtest.h>

#include <string>

#include "files_and_dpapi/data_folder.h"
#include "support/test_support.h"

namespace {

using zeltor::testing::ScopedEnv;

constexpr const char* kTraversal = "ZELTOR_DATA_DIR must not contain parent directory traversal";
constexpr const char* kNone =
    "unable to resolve application data directory (neither ZELTOR_DATA_DIR nor APPDATA is set, nor an absolute "
    "XDG_DATA_HOME, nor HOME)";

struct ResolverCase {
  const char* zeltor_data_dir;  // nullptr: unset
  const char* appdata;
  const char* xdg_data_home;
  const char* home;
  const char* folder;  // expected on success
  const char* error;   // expected on failure
};

TEST(DataFolder, resolves_by_the_variables_in_order) {
  const ResolverCase cases[] = {
      // ZELTOR_DATA_DIR exactly as set: not trimmed, not normalised, relative kept relative.
      {"/srv/zeltor", "/appdata", "/xdg", "/home/a", "/srv/zeltor", nullptr},
      {" data ", nullptr, nullptr, nullptr, " data ", nullptr},
      {"rel/dir", nullptr, nullptr, nullptr, "rel/dir", nullptr},
      {"/x/./y//", nullptr, nullptr, nullptr, "/x/./y//", nullptr},
      // A ".." piece between either kind of slash is refused, and APPDATA is not consulted.
      {"a/../b", "/appdata", nullptr, nullptr, nullptr, kTraversal},
      {"D:\\x\\..\\y", nullptr, nullptr, nullptr, nullptr, kTraversal},
      {"..\\y", nullptr, nullptr, nullptr, nullptr, kTraversal},
      {"/x/..", nullptr, nullptr, nullptr, nullptr, kTraversal},
      {"..", nullptr, nullptr, nullptr, nullptr, kTraversal},
      {"D:\\x..\\y", nullptr, nullptr, nullptr, "D:\\x..\\y", nullptr},
      {"/x/...", nullptr, nullptr, nullptr, "/x/...", nullptr},
      {"/x/..y/y..", nullptr, nullptr, nullptr, "/x/..y/y..", nullptr},
      // Empty counts as unset.
      {"", "/home/a/AppData/Roaming", nullptr, nullptr, "/home/a/AppData/Roaming/dev.zeltor.desktop", nullptr},
      {"", "/appdata/", nullptr, nullptr, "/appdata/dev.zeltor.desktop", nullptr},
      // APPDATA is not checked for "..".
      {nullptr, "/a/../b", nullptr, nullptr, "/a/../b/dev.zeltor.desktop", nullptr},
      // Then the XDG data folder, then its default under HOME.
      {nullptr, "", "/xdg/data", "/home/a", "/xdg/data/dev.zeltor.desktop", nullptr},
      {nullptr, nullptr, "", "/home/a", "/home/a/.local/share/dev.zeltor.desktop", nullptr},
      {nullptr, nullptr, "relative/xdg", "/home/a", "/home/a/.local/share/dev.zeltor.desktop", nullptr},
      {nullptr, nullptr, nullptr, "/home/a/", "/home/a/.local/share/dev.zeltor.desktop", nullptr},
      {nullptr, nullptr, nullptr, nullptr, nullptr, kNone},
      {"", "", "", "", nullptr, kNone},
      {nullptr, nullptr, "relative", nullptr, nullptr, kNone},
  };
  for (const ResolverCase& c : cases) {
    ScopedEnv a("ZELTOR_DATA_DIR", c.zeltor_data_dir);
    ScopedEnv b("APPDATA", c.appdata);
    ScopedEnv d("XDG_DATA_HOME", c.xdg_data_home);
    ScopedEnv e("HOME", c.home);
    const zeltor::DataFolderResult result = zeltor::resolve_data_folder();
    const std::string label = std::string("ZELTOR_DATA_DIR=") + (c.zeltor_data_dir ? c.zeltor_data_dir : "(unset)") +
                              " APPDATA=" + (c.appdata ? c.appdata : "(unset)");
    if (c.error) {
      EXPECT_FALSE(result.ok()) << label;
      EXPECT_EQ(result.error, c.error) << label;
    } else {
      EXPECT_TRUE(result.ok()) << label << ": " << result.error;
      EXPECT_EQ(result.folder.native(), c.folder) << label;
    }
  }
}

TEST(DataFolder, reads_the_environment_afresh_on_every_call) {
  ScopedEnv b("APPDATA", nullptr);
  {
    ScopedEnv a("ZELTOR_DATA_DIR", "/first");
    EXPECT_EQ(zeltor::resolve_data_folder().folder, "/first");
  }
  ScopedEnv a("ZELTOR_DATA_DIR", "/second");
  EXPECT_EQ(zeltor::resolve_data_folder().folder, "/second");
}

}  // namespace
