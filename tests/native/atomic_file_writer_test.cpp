/*
 * Tests write_file_atomically on a real file system: the folders and modes it creates, the
 * replacing of old content, its error messages, and what is left behind when a step fails. An
 * empty string from it means success, anything else is the message. Its temporary file lies beside
 * the target and is named after the target, the process id and a counter, and several tests rely
 * on that pattern. The last test forks a reader to check that a target being replaced is only ever
 * seen whole.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <new>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "files_and_dpapi/atomic_file_writer.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using zeltor::testing::TempFolder;

std::string write(const fs::path& target, std::string_view content) {
  return zeltor::write_file_atomically(target, {reinterpret_cast<const std::uint8_t*>(content.data()), content.size()});
}

// A file that cannot be opened gives an empty string, which whole() below rejects because it has
// no colon.
std::string read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

unsigned mode_of(const fs::path& path) {
  // Zeroed first, so a path that does not exist answers mode 0 and fails the comparison.
  struct stat st {};
  ::stat(path.c_str(), &st);
  return st.st_mode & 0777;
}

std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  // Directory order is not specified, so the names are sorted before they are compared. Hidden
  // names are listed too, which is how a forgotten temporary file would show up.
  std::sort(names.begin(), names.end());
  return names;
}

const std::string pid = std::to_string(::getpid());

TEST(AtomicFileWriter, writes_zero_bytes_into_new_private_folders) {
  TempFolder tmp;
  const fs::path target = tmp.path() / "a" / "b" / "empty.bin";
  ASSERT_EQ(write(target, ""), "");
  EXPECT_TRUE(fs::is_regular_file(target));
  EXPECT_EQ(fs::file_size(target), 0u);
  EXPECT_EQ(mode_of(target), 0600u);
  EXPECT_EQ(mode_of(tmp.path() / "a"), 0700u);
  EXPECT_EQ(mode_of(tmp.path() / "a" / "b"), 0700u);
}

TEST(AtomicFileWriter, replaces_content_and_leaves_no_temporary_file) {
  TempFolder tmp;
  const fs::path target = tmp.path() / "key.dpapi";
  ASSERT_EQ(write(target, "old content"), "");
  ASSERT_EQ(write(target, "new"), "");
  EXPECT_EQ(read(target), "new");
  EXPECT_EQ(names_in(tmp.path()), std::vector<std::string>{"key.dpapi"});
}

TEST(AtomicFileWriter, a_relative_target_without_folder_lands_in_the_current_folder) {
  TempFolder tmp;
  const fs::path before = fs::current_path();
  // The current folder belongs to the whole process, so it is put back before anything is checked.
  fs::current_path(tmp.path());
  const std::string error = write("plain.txt", "x");
  fs::current_path(before);
  EXPECT_EQ(error, "");
  EXPECT_EQ(read(tmp.path() / "plain.txt"), "x");
}

// The temporary name's counter, read from a failing rename's message.
std::uint64_t last_counter(const std::string& message) {
  std::smatch m;
  // For a message containing ".tmp.4711.12 to" this yields 12. The space in the pattern makes sure
  // that the whole number is taken.
  EXPECT_TRUE(std::regex_search(message, m, std::regex("\\.tmp\\.[0-9]+\\.([0-9]+) ")));
  return std::stoull(m[1]);
}

TEST(AtomicFileWriter, failures_answer_the_message_and_touch_nothing) {
  TempFolder tmp;
  const fs::path& t = tmp.path();
  std::ofstream(t / "a-file") << "x";
  fs::create_directory(t / "a-folder");
  std::ofstream(t / "a-folder" / "inside") << "kept";

  struct Case {
    fs::path target;
    std::string expected;  // a regex
  };
  const std::string dir = t.string();
  // The cases fail at different stages: making the parent folder, checking the file name (empty
  // after a trailing slash, or not valid UTF-8), and the final rename onto a folder. In the last
  // one the temporary file has already been written and must be removed again.
  const Case cases[] = {
      {t / "a-file" / "sub" / "x.bin",
       "cannot create directory " + dir + "/a-file/sub: Not a directory \\(os error 20\\)"},
      {t / "folder" / "", "invalid target file name: " + dir + "/folder/"},
      {t / "bad\xff"
           "name",
       "invalid target file name: " + dir + "/bad\xEF\xBF\xBDname"},
      {t / "a-folder", "cannot atomically rename " + dir + "/\\.a-folder\\.tmp\\." + pid + "\\.[0-9]+ to " + dir +
                           "/a-folder: Is a directory \\(os error 21\\)"},
  };
  for (const Case& c : cases) {
    const std::string message = write(c.target, "content");
    EXPECT_TRUE(std::regex_match(message, std::regex(c.expected))) << message << "\n  expected " << c.expected;
  }
  // Nothing written, no temporary file left, the folder target unchanged.
  EXPECT_EQ(names_in(t), (std::vector<std::string>{"a-file", "a-folder", "folder"}));
  // The folder exists although its write was refused, because parents are created before the file
  // name is checked.
  EXPECT_EQ(names_in(t / "folder"), std::vector<std::string>{});
  EXPECT_EQ(read(t / "a-folder" / "inside"), "kept");
}

TEST(AtomicFileWriter, a_leftover_temporary_of_the_same_name_fails_once_and_is_removed) {
  TempFolder tmp;
  fs::create_directory(tmp.path() / "probe");
  // Writing onto a folder fails at the rename, and that message gives away the counter just used.
  // The next write takes n + 1, so the leftover can be planted under exactly that name. No other
  // write may come between.
  const std::uint64_t n = last_counter(write(tmp.path() / "probe", "x"));
  const fs::path target = tmp.path() / "db_key.dpapi";
  const fs::path leftover = tmp.path() / (".db_key.dpapi.tmp." + pid + "." + std::to_string(n + 1));
  const fs::path other_leftover = tmp.path() / ".db_key.dpapi.tmp.1.1";
  std::ofstream(leftover) << "from a crashed write";
  std::ofstream(other_leftover) << "from another process";
  // The temporary is opened only if its name is free, so old content is never written into. The
  // failed attempt clears the name away, and the next write succeeds.
  ASSERT_EQ(write(target, "before"), "cannot open temporary file " + leftover.string() + ": File exists (os error 17)");
  EXPECT_FALSE(fs::exists(leftover));
  EXPECT_FALSE(fs::exists(target));
  EXPECT_EQ(write(target, "after"), "");
  EXPECT_EQ(read(target), "after");
  EXPECT_TRUE(fs::exists(other_leftover));  // other names are never disturbed
}

TEST(AtomicFileWriter, a_failing_write_removes_its_temporary_and_keeps_the_old_content) {
  TempFolder tmp;
  const fs::path target = tmp.path() / "blob";
  ASSERT_EQ(write(target, "old"), "");
  // The file size limit makes the second write(2) fail with EFBIG after a partial write.
  rlimit before{};
  ::getrlimit(RLIMIT_FSIZE, &before);
  rlimit small = before;
  // Of the 100 bytes only 16 fit. Only the soft limit is lowered, so the process may raise it
  // again afterwards.
  small.rlim_cur = 16;
  // By default this signal would kill the test process at the limit; ignored, it lets write(2)
  // return the error.
  auto old_handler = ::signal(SIGXFSZ, SIG_IGN);
  ::setrlimit(RLIMIT_FSIZE, &small);
  const std::string message = write(target, std::string(100, 'z'));
  ::setrlimit(RLIMIT_FSIZE, &before);
  ::signal(SIGXFSZ, old_handler);
  EXPECT_TRUE(
      std::regex_match(message, std::regex("cannot write temporary file " + tmp.path().string() + "/\\.blob\\.tmp\\." +
                                           pid + "\\.[0-9]+: File too large \\(os error 27\\)")))
      << message;
  EXPECT_EQ(read(target), "old");
  EXPECT_EQ(names_in(tmp.path()), std::vector<std::string>{"blob"});
}

// Each version is one byte repeated over the whole file, with its length in front, so a reader
// can tell a whole version from a torn one.
std::string version(int i) {
  // Version 8 is 4096 + 1 * 8191 = 12287 times the letter i. Consecutive versions differ in both
  // length and letter, so a mixture of two cannot pass for either.
  const std::size_t size = 4096 + static_cast<std::size_t>(i % 7) * 8191;
  std::string body(size, static_cast<char>('a' + i % 26));
  return std::to_string(size) + ":" + body;
}

bool whole(const std::string& content) {
  const std::size_t colon = content.find(':');
  if (colon == std::string::npos) return false;
  const std::size_t size = std::stoul(content.substr(0, colon));
  const std::string body = content.substr(colon + 1);
  // The length catches a file that is cut short or too long, and the search for a second letter
  // catches one put together from two versions.
  return body.size() == size && body.find_first_not_of(body[0]) == std::string::npos;
}

TEST(AtomicFileWriter, a_second_process_reading_during_1000_replacing_writes_never_sees_a_partial_file) {
  TempFolder tmp;
  const fs::path target = tmp.path() / "shared.bin";
  ASSERT_EQ(write(target, version(0)), "");

  // Shared with the reader: how many whole reads it has made, and whether the writing is over.
  struct Progress {
    std::atomic<int> reads{0};
    std::atomic<bool> done{false};
  };
  // The mapping must be shared and made before the fork. Ordinary memory would be copied, and
  // neither process would see the other's changes.
  void* shared = ::mmap(nullptr, sizeof(Progress), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(shared, MAP_FAILED);
  Progress* progress = new (shared) Progress;

  const pid_t reader = ::fork();
  ASSERT_GE(reader, 0);
  if (reader == 0) {
    while (!progress->done.load()) {
      // The child leaves by _exit, so it does not run the destructors and exit handlers it
      // inherited from the test process.
      if (!whole(read(target))) ::_exit(1);
      progress->reads.fetch_add(1);
    }
    ::_exit(0);
  }
  // Every 50 writes the writer waits for the reader to make at least one more read, so the reads are
  // spread over the writes however the machine schedules the two processes.
  int status = 0;
  bool reader_ended = false;
  // The child can be reaped only once, so the result is remembered: a second waitpid would fail
  // and make a finished reader look alive. The status is stored by the call that reaps it.
  const auto reader_gone = [&] { return reader_ended = reader_ended || ::waitpid(reader, &status, WNOHANG) == reader; };
  int checkpoints = 0;
  std::string failure;
  for (int i = 1; i <= 1000 && failure.empty() && !reader_gone(); ++i) {
    failure = write(target, version(i));
    if (i % 50 != 0) continue;
    const int seen = progress->reads.load();
    while (progress->reads.load() == seen && !reader_gone()) std::this_thread::yield();
    // Counted only if the reader is still running after the wait. With a stop every 50 of 1000
    // writes, a full run gives 20.
    checkpoints += !reader_ended;
  }
  progress->done.store(true);
  // Waits only for a reader that has not been reaped yet; it leaves its loop once it sees the flag
  // set above.
  if (!reader_ended) ::waitpid(reader, &status, 0);
  EXPECT_EQ(failure, "");
  // Taken before the mapping is released, since the counter lives in it.
  const int reads = progress->reads.load();
  ::munmap(shared, sizeof(Progress));
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the reader saw a partial file";
  EXPECT_EQ(checkpoints, 20) << "the reader stopped before the writing ended";
  // Each counted checkpoint waited for at least one new read, so 20 checkpoints imply at least 20
  // reads.
  EXPECT_GE(reads, 20);
  EXPECT_EQ(read(target), version(1000));
}

}  // namespace
