/*
 * Starts the real app and the IPC harness as child processes under crippled environments and
 * checks how start-up ends. Each test builds one shell line, run() executes it, and the exit
 * status and first line of standard error are compared exactly. Two of the tests go through
 * xvfb-run, so that a missing display cannot be what stops the app; they are skipped where that
 * tool is absent.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "support/test_support.h"

namespace {

struct Exit {
  int status = -1;
  std::string stderr_text;  // its first line: the web view's own processes may add theirs after
};

// Runs a shell command line with standard error captured and standard output dropped.
Exit run(const std::string& command) {
  Exit r;
  // The order of the redirections matters: standard error is pointed at the pipe first, and only
  // then is standard output sent away. The other way round both would be dropped.
  FILE* out = ::popen((command + " 2>&1 >/dev/null").c_str(), "r");
  if (!out) return r;
  char buffer[4096];
  while (std::fgets(buffer, sizeof buffer, out)) {
    // Reading goes on to the end after the first line is kept, so the child never blocks on a full
    // pipe. The line keeps its newline, which is why the expected texts end in one.
    if (r.stderr_text.empty()) r.stderr_text = buffer;
  }
  const int status = ::pclose(out);
  // An end other than a normal exit becomes -1, so it cannot pass for the expected 101.
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

// A private home, so that nothing the web view keeps lands in the real one.
std::string private_env(const zeltor::testing::TempFolder& tmp) {
  const std::string home = tmp.path().string();
  // The trailing space lets a caller append more assignments for env, or the program itself.
  return "env -u APPDATA HOME=" + home + " XDG_DATA_HOME=" + home + "/data XDG_CACHE_HOME=" + home +
         "/cache XDG_RUNTIME_DIR=" + home + " ";
}

bool has_xvfb() { return std::system("command -v xvfb-run >/dev/null 2>&1") == 0; }

TEST(AppStart, a_data_folder_with_a_parent_part_ends_start_up_with_101) {
  if (!has_xvfb()) GTEST_SKIP() << "xvfb-run is not installed";
  zeltor::testing::TempFolder tmp;
  const Exit r = run("xvfb-run -a " + private_env(tmp) + "ZELTOR_DATA_DIR=a/../b " + ZELTOR_APP);
  EXPECT_EQ(r.status, 101);
  EXPECT_EQ(r.stderr_text,
            "Zeltor found no app data folder: ZELTOR_DATA_DIR must not contain parent directory traversal\n");
}

TEST(AppStart, no_data_folder_at_all_ends_start_up_with_101_naming_what_was_tried) {
  if (!has_xvfb()) GTEST_SKIP() << "xvfb-run is not installed";
  zeltor::testing::TempFolder tmp;
  // private_env does not fit here: it sets HOME and XDG_DATA_HOME, and either would supply a data
  // folder.
  const Exit r = run("xvfb-run -a env -u APPDATA -u ZELTOR_DATA_DIR -u XDG_DATA_HOME -u HOME XDG_CACHE_HOME=" +
                     tmp.path().string() + " XDG_RUNTIME_DIR=" + tmp.path().string() + " " + ZELTOR_APP);
  EXPECT_EQ(r.status, 101);
  EXPECT_EQ(r.stderr_text,
            "Zeltor found no app data folder: unable to resolve application data directory (neither ZELTOR_DATA_DIR "
            "nor APPDATA is set, nor an absolute XDG_DATA_HOME, nor HOME)\n");
}

TEST(AppStart, without_a_display_start_up_ends_with_101) {
  zeltor::testing::TempFolder tmp;
  // The data folder is valid, so the display is the only thing lacking.
  const Exit r = run("env -u DISPLAY -u WAYLAND_DISPLAY " + private_env(tmp) +
                     "ZELTOR_DATA_DIR=" + tmp.path().string() + "/d " + ZELTOR_APP);
  EXPECT_EQ(r.status, 101);
  EXPECT_EQ(r.stderr_text, "Zeltor could not start: cannot open display (DISPLAY is not set)\n");
}

TEST(AppStart, the_harness_resolves_the_data_folder_as_the_app_does) {
  zeltor::testing::TempFolder tmp;
  // With its input at end of file, the harness cannot sit waiting for commands if it gets past the
  // folder check.
  const Exit r = run("env ZELTOR_DATA_DIR=a/../b " + std::string(ZELTOR_IPC_HARNESS) + " </dev/null");
  EXPECT_EQ(r.status, 101);
  EXPECT_EQ(r.stderr_text,
            "Zeltor found no app data folder: ZELTOR_DATA_DIR must not contain parent directory traversal\n");
}

}  // namespace
