/*
 * Tests sealing secrets into files under the data folder and opening them again, with a per-user
 * master secret kept under the config home. The KeySealer fixture points the environment at a
 * temporary folder, so a test can damage a key file or the master secret and compare the exact
 * error text. Most tests call the seal and open functions directly with the data path; the last
 * ones go through the command table, where the folder comes from ZELTOR_DATA_DIR. The first seal
 * creates the master secret and opening does not, and several tests depend on that order.
 */
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "files_and_dpapi/data_folder.h"
#include "files_and_dpapi/file_commands.h"
#include "files_and_dpapi/key_sealer.h"
#include "platform/user_secret_sealer.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using zeltor::testing::ScopedEnv;
using zeltor::testing::TempFolder;

// Ends in the middle of the number: rejected_with adds the eight hex digits and the closing
// bracket.
constexpr const char* kRejected =
    "DPAPI CryptUnprotectData rejected sealed key (tampered, corrupted, or wrong Windows account; win32 error 0x";

// A file that cannot be opened reads as an empty vector, not as an error.
std::vector<std::uint8_t> read_bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Truncating keeps the mode of an existing file, so rewriting the master secret leaves it at 0600.
void write_bytes(const fs::path& p, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The code is padded to eight digits: 0x0d gives "0000000d)" and ENOENT, which is 2, gives
// "00000002)".
std::string rejected_with(int code) {
  char hex[16];
  std::snprintf(hex, sizeof hex, "%08x)", code);
  return std::string(kRejected) + hex;
}

// A data folder and a config home of our own, so no test touches the real user's files.
class KeySealer : public ::testing::Test {
 protected:
  // Members are built in the order they are declared: the two paths need root, and the environment
  // settings need the paths. Keep that order.
  TempFolder root;
  fs::path data = root.path() / "data";
  fs::path config = root.path() / "config";
  ScopedEnv data_env{"ZELTOR_DATA_DIR", data.c_str()};
  ScopedEnv config_env{"XDG_CONFIG_HOME", config.c_str()};
  ScopedEnv home_env{"HOME", root.path().c_str()};

  fs::path master() const { return config / "dev.zeltor.desktop" / "user_seal_secret"; }

  // Runs a command by its table name. Unlike open_hex it passes no folder, so the command takes it
  // from the environment.
  zeltor::CommandOutcome call(std::string_view command, const json& args) {
    return zeltor::testing::call_table_command(command, args);
  }

  // A failure comes back as text starting with "error: ", which cannot equal any expected hex and
  // shows the reason in the test output.
  std::string open_hex(std::string_view name) {
    zeltor::OpenKeyHexResult opened = zeltor::open_key_hex(data, name);
    return opened.ok() ? opened.secret_hex : "error: " + opened.error;
  }
};

TEST_F(KeySealer, key_names_follow_the_rules_in_order) {
  const std::string limit(128, 'k');
  // Rows that break two rules pin the order of the checks: 129 dots are both too long and start
  // with a dot, and the length message must win. The device names are refused in any case and with
  // an ending, as in "Con.key", while near misses such as "COM10", "LPT0" and "con_1" are
  // accepted.
  struct Case {
    std::string name;
    std::string message;  // empty: accepted
  } cases[] = {
      {"", "key name must not be empty"},
      {limit, ""},
      {limit + "k", "key name exceeds maximum length of 128 characters"},
      {std::string(129, '.'), "key name exceeds maximum length of 128 characters"},
      {".x", "key name must not start with '.' or '-' or end with '.'"},
      {"-x", "key name must not start with '.' or '-' or end with '.'"},
      {"x.", "key name must not start with '.' or '-' or end with '.'"},
      {"a..b", "key name must not contain '..'"},
      {"a b", "key name may only contain ASCII letters, digits, '_', '-', or '.'"},
      {"a/b", "key name may only contain ASCII letters, digits, '_', '-', or '.'"},
      {"a:b", "key name may only contain ASCII letters, digits, '_', '-', or '.'"},
      {"caf\xc3\xa9", "key name may only contain ASCII letters, digits, '_', '-', or '.'"},
      {"CON", "key name must not use a reserved Windows device name"},
      {"con", "key name must not use a reserved Windows device name"},
      {"Con.key", "key name must not use a reserved Windows device name"},
      {"nul.txt", "key name must not use a reserved Windows device name"},
      {"COM1", "key name must not use a reserved Windows device name"},
      {"lpt9", "key name must not use a reserved Windows device name"},
      {"CONSOLE", ""},
      {"COM10", ""},
      {"LPT0", ""},
      {"COM", ""},
      {"con_1", ""},
      {"device_identity_v1", ""},
      {"a-b.c_d", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(zeltor::key_name_error(c.name), c.message) << "name: " << c.name;
}

TEST_F(KeySealer, secret_hex_is_checked_before_anything_is_sealed) {
  // The length is checked before the digits. "abc" has 3 characters and fails as odd; "0x12" has
  // 4, passes that check and then fails on the x.
  struct Case {
    std::string hex;
    std::string message;
  } cases[] = {
      {"", "secret_hex must not be empty"},
      {"A", "secret_hex must contain an even number of hexadecimal characters"},
      {"abc", "secret_hex must contain an even number of hexadecimal characters"},
      {"zz", "secret_hex contains a non-hexadecimal character"},
      {"00112g", "secret_hex contains a non-hexadecimal character"},
      {"0x12", "secret_hex contains a non-hexadecimal character"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(zeltor::seal_key_hex(data, "k", c.hex).error, c.message) << "hex: " << c.hex;
  }
  EXPECT_FALSE(fs::exists(data / "keys" / "k.dpapi"));
  // The first successful seal creates the master secret, so its absence shows that the bad hex was
  // refused before that step.
  EXPECT_FALSE(fs::exists(master()));
}

TEST_F(KeySealer, upper_case_hex_goes_in_and_lower_case_comes_out) {
  zeltor::SealKeyResult sealed = zeltor::seal_key_hex(data, "k", "ABCDEF");
  ASSERT_TRUE(sealed.ok()) << sealed.error;
  EXPECT_EQ(sealed.path, data / "keys" / "k.dpapi");
  EXPECT_EQ(open_hex("k"), "abcdef");

  const std::string key64 = "00FF1e2D3c4B5a6978877a6B5c4D3e2F10000000000000000000000000000001";
  // Sealing again under the same name replaces the earlier key; the open below must give this
  // value and not "abcdef".
  ASSERT_TRUE(zeltor::seal_key_hex(data, "k", key64).ok());
  std::string lower = key64;
  // tolower is undefined for negative values, which a plain char may hold, so it goes through
  // unsigned char.
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  EXPECT_EQ(open_hex("k"), lower);
}

TEST_F(KeySealer, sealed_bytes_round_trip_and_files_are_private) {
  std::vector<std::uint8_t> secret(100000);
  // The bytes run 3, 10, 17 and wrap at 256: i = 36 gives 255 and i = 37 gives 6. As 7 is odd, all
  // 256 byte values occur.
  for (std::size_t i = 0; i < secret.size(); ++i) secret[i] = static_cast<std::uint8_t>(i * 7 + 3);
  zeltor::SealKeyResult sealed = zeltor::seal_key(data, zeltor::kDatabaseKeyName, secret);
  ASSERT_TRUE(sealed.ok()) << sealed.error;
  EXPECT_EQ(sealed.path, data / "keys" / "db_key.dpapi");

  zeltor::OpenKeyResult opened = zeltor::open_key(data, zeltor::kDatabaseKeyName);
  ASSERT_TRUE(opened.ok()) << opened.error;
  EXPECT_EQ(std::vector<std::uint8_t>(opened.secret.data(), opened.secret.data() + opened.secret.size()), secret);

  // The sealed form does not hold the secret in the clear.
  const std::vector<std::uint8_t> file = read_bytes(sealed.path);
  // Looking for the first 16 bytes is enough: a file holding the secret in the clear would contain
  // them, and a chance match of that length is out of the question.
  EXPECT_EQ(std::search(file.begin(), file.end(), secret.begin(), secret.begin() + 16), file.end());

  auto mode = [](const fs::path& p) {
    struct stat st {};
    ::stat(p.c_str(), &st);
    // The mask drops the file type bits, so folders and files compare by permissions alone.
    return st.st_mode & 0777;
  };
  EXPECT_EQ(mode(data / "keys"), 0700u);
  EXPECT_EQ(mode(sealed.path), 0600u);
  EXPECT_EQ(mode(master().parent_path()), 0700u);
  EXPECT_EQ(mode(master()), 0600u);
  EXPECT_EQ(fs::file_size(master()), 32u);
}

TEST_F(KeySealer, a_missing_key_file_is_told_apart_from_other_faults) {
  // Only this case may report not_found. The faults below must give Failed, so that a caller does
  // not take a damaged key for one that was never sealed.
  zeltor::OpenKeyResult missing = zeltor::open_key(data, "never_sealed");
  EXPECT_TRUE(missing.not_found());
  EXPECT_EQ(missing.error, "cannot read sealed key file " + (data / "keys" / "never_sealed.dpapi").string() +
                               ": No such file or directory (os error 2)");

  fs::create_directories(data / "keys");
  write_bytes(data / "keys" / "empty.dpapi", {});
  zeltor::OpenKeyResult empty = zeltor::open_key(data, "empty");
  EXPECT_EQ(empty.status, zeltor::OpenKeyStatus::Failed);
  EXPECT_EQ(empty.error, "DPAPI ciphertext file is empty");

  // A folder under the key's name exists but cannot be read as a file, so it must not count as
  // missing.
  fs::create_directories(data / "keys" / "folder.dpapi");
  zeltor::OpenKeyResult folder = zeltor::open_key(data, "folder");
  EXPECT_EQ(folder.status, zeltor::OpenKeyStatus::Failed);
  EXPECT_NE(folder.error.find("cannot read sealed key file"), std::string::npos);

  // A FIFO in place of a key file must neither block nor count as absent.
  ASSERT_EQ(::mkfifo((data / "keys" / "pipe.dpapi").c_str(), 0600), 0);
  // A plain open of a FIFO for reading waits for a writer, and none comes here, so a blocking open
  // would hang the test.
  zeltor::OpenKeyResult pipe = zeltor::open_key(data, "pipe");
  EXPECT_EQ(pipe.status, zeltor::OpenKeyStatus::Failed);
  EXPECT_NE(pipe.error.find("cannot read sealed key file"), std::string::npos);

  EXPECT_EQ(zeltor::open_key(data, "a..b").error, "key name must not contain '..'");
}

TEST_F(KeySealer, every_changed_cut_or_moved_byte_is_rejected) {
  ASSERT_TRUE(zeltor::seal_key_hex(data, "device_identity_v1", "00112233445566778899aabbccddeeff").ok());
  const fs::path file = data / "keys" / "device_identity_v1.dpapi";
  // The 32 hex digits are 16 secret bytes, and the other fields add 60: 8 + 1 + 1 + 6 + 16 + 12 +
  // 16, which gives 76.
  const std::vector<std::uint8_t> good = read_bytes(file);
  // magic 0-7, version 8, description length 9, "Zeltor" 10-15, salt 16-31, nonce 32-43,
  // body 44-59, tag 60-75.
  ASSERT_EQ(good.size(), 76u);
  struct Region {
    const char* name;
    std::size_t at;
  } regions[] = {{"magic", 0},     {"version", 8}, {"description length", 9}, {"description", 12}, {"salt", 16},
                 {"salt end", 31}, {"nonce", 32},  {"nonce end", 43},         {"body", 44},        {"body end", 59},
                 {"tag", 60},      {"tag end", 75}};
  // Each round starts from the good bytes, so exactly one byte is wrong. Flipping a bit is certain
  // to change it, whatever random value the salt or nonce holds.
  for (const Region& r : regions) {
    std::vector<std::uint8_t> bad = good;
    bad[r.at] ^= 0x01;
    write_bytes(file, bad);
    zeltor::OpenKeyResult opened = zeltor::open_key(data, "device_identity_v1");
    EXPECT_EQ(opened.error, rejected_with(0x0d)) << r.name;
    EXPECT_EQ(opened.status, zeltor::OpenKeyStatus::Failed) << r.name;
  }
  // The cuts end inside the magic, right before the salt, inside the nonce and one byte short of
  // the full tag. All give the same code as a changed byte.
  for (std::size_t cut : {std::size_t{1}, std::size_t{16}, std::size_t{40}, good.size() - 1}) {
    write_bytes(file, std::vector<std::uint8_t>(good.begin(), good.begin() + static_cast<long>(cut)));
    EXPECT_EQ(zeltor::open_key(data, "device_identity_v1").error, rejected_with(0x0d)) << "cut to " << cut;
  }
  std::vector<std::uint8_t> longer = good;
  longer.push_back(0);
  write_bytes(file, longer);
  EXPECT_EQ(zeltor::open_key(data, "device_identity_v1").error, rejected_with(0x0d));

  // The key name is bound in: the same bytes under another name do not open.
  write_bytes(file, good);
  // The good bytes were put back first, so the name is the only thing that differs here.
  fs::copy_file(file, data / "keys" / "other.dpapi");
  EXPECT_EQ(zeltor::open_key(data, "other").error, rejected_with(0x0d));
  EXPECT_EQ(open_hex("device_identity_v1"), "00112233445566778899aabbccddeeff");
}

TEST_F(KeySealer, a_key_sealed_by_another_user_is_rejected) {
  ASSERT_TRUE(zeltor::seal_key_hex(data, "k", "0123456789").ok());
  const fs::path other_home = root.path() / "other-user-config";
  {
    // Only the config home changes, and with it the master secret. Both users share one data
    // folder, so each can read the other's sealed files but not open them.
    ScopedEnv other("XDG_CONFIG_HOME", other_home.c_str());
    // The other user has no master secret yet: opening makes none.
    EXPECT_EQ(zeltor::open_key(data, "k").error, rejected_with(ENOENT));
    EXPECT_FALSE(fs::exists(other_home / "dev.zeltor.desktop" / "user_seal_secret"));
    // Once the other user has sealed something, the first user's file still does not open.
    ASSERT_TRUE(zeltor::seal_key_hex(data, "theirs", "ff").ok());
    // The code tells the two states apart: ENOENT while this user has no master secret, 0x0d once
    // there is one that does not fit.
    EXPECT_EQ(zeltor::open_key(data, "k").error, rejected_with(0x0d));
  }
  // The scope has ended and the first user's config home is back, so the key opens again; the
  // other user's key is now the foreign one.
  EXPECT_EQ(open_hex("k"), "0123456789");
  EXPECT_EQ(zeltor::open_key(data, "theirs").error, rejected_with(0x0d));
}

TEST_F(KeySealer, a_deleted_master_secret_fails_the_open_and_writes_nothing) {
  ASSERT_TRUE(zeltor::seal_key_hex(data, "k", "abcd").ok());
  const std::vector<std::uint8_t> sealed = read_bytes(data / "keys" / "k.dpapi");
  fs::remove(master());

  zeltor::OpenKeyResult opened = zeltor::open_key(data, "k");
  EXPECT_EQ(opened.status, zeltor::OpenKeyStatus::Failed);
  EXPECT_EQ(opened.error, rejected_with(ENOENT));
  // A newly made secret could not open the old file, so the open must report the loss and leave
  // nothing behind.
  EXPECT_FALSE(fs::exists(master()));
  EXPECT_EQ(read_bytes(data / "keys" / "k.dpapi"), sealed);
}

TEST_F(KeySealer, an_unsafe_master_secret_file_is_refused_and_kept) {
  ASSERT_TRUE(zeltor::seal_key_hex(data, "k", "abcd").ok());
  const std::vector<std::uint8_t> secret = read_bytes(master());

  // Each case spoils the master secret or its folder, names the code that both opening and sealing
  // must report, and then undoes the damage. Giving the file to another owner needs the rights to
  // do so. An ASSERT inside these lambdas leaves only the lambda, not the test.
  struct Case {
    const char* what;
    std::function<void()> spoil;
    std::function<void()> mend;
    int code;
  } cases[] = {
      {"readable by others", [&] { fs::permissions(master(), fs::perms(0644)); },
       [&] { fs::permissions(master(), fs::perms(0600)); }, EPERM},
      {"owned by another user", [&] { ASSERT_EQ(::chown(master().c_str(), 12345, 12345), 0); },
       [&] { ASSERT_EQ(::chown(master().c_str(), ::geteuid(), ::getegid()), 0); }, EPERM},
      {"a link",
       [&] {
         // The link leads to the real secret with its right mode and content, so being a link is
         // the only reason left to refuse it.
         fs::rename(master(), root.path() / "moved");
         fs::create_symlink(root.path() / "moved", master());
       },
       [&] {
         // remove takes away the link itself and not the file it leads to, which then moves back.
         fs::remove(master());
         fs::rename(root.path() / "moved", master());
       },
       ELOOP},
      {"of the wrong length", [&] { write_bytes(master(), std::vector<std::uint8_t>(31, 7)); },
       [&] { write_bytes(master(), secret); }, 0x0d},
      {"its folder writable by others", [&] { fs::permissions(master().parent_path(), fs::perms(0777)); },
       [&] { fs::permissions(master().parent_path(), fs::perms(0700)); }, EPERM},
  };
  for (const Case& c : cases) {
    c.spoil();
    EXPECT_EQ(zeltor::open_key(data, "k").error, rejected_with(c.code)) << c.what;
    char expected[80];
    std::snprintf(expected, sizeof expected, "DPAPI CryptProtectData failed (win32 error 0x%08x)", c.code);
    // Sealing must fail as well. Replacing the bad file with a new secret would make every key
    // sealed under the old one impossible to open.
    EXPECT_EQ(zeltor::seal_key_hex(data, "k2", "abcd").error, expected) << c.what;
    c.mend();
    // After the repair the old secret and the key sealed with it must still work, so the refused
    // calls changed nothing that matters.
    EXPECT_EQ(read_bytes(master()), secret) << c.what;
    EXPECT_EQ(open_hex("k"), "abcd") << c.what;
  }
  EXPECT_FALSE(fs::exists(data / "keys" / "k2.dpapi"));
}

TEST_F(KeySealer, processes_sealing_first_at_once_share_one_master_secret) {
  constexpr int kProcesses = 6;
  // Each round has its own empty config home, so the race to create the master secret is run
  // afresh ten times. It is set before the fork, and the children inherit it.
  for (int round = 0; round < 10; ++round) {
    const fs::path home = root.path() / ("race-" + std::to_string(round));
    ScopedEnv config_home("XDG_CONFIG_HOME", home.c_str());
    // The children wait on this pipe. A read returns at end of file only when every copy of the
    // write end is closed, which is why each child closes its own copy before reading.
    int gate[2];
    ASSERT_EQ(::pipe(gate), 0);
    std::vector<pid_t> children;
    for (int i = 0; i < kProcesses; ++i) {
      const pid_t pid = ::fork();
      ASSERT_GE(pid, 0);
      if (pid == 0) {
        ::close(gate[1]);
        char go;
        (void)!::read(gate[0], &go, 1);
        const std::string name = "racer" + std::to_string(i);
        // _exit skips all cleanup, so a child does not remove the temporary folder its siblings
        // and the parent still use. Child i seals the single byte i, "00" to "05".
        _exit(zeltor::seal_key_hex(data, name, "0" + std::to_string(i)).ok() ? 0 : 1);
      }
      children.push_back(pid);
    }
    ::close(gate[0]);
    ::close(gate[1]);  // releases every child at once
    for (pid_t pid : children) {
      int status = 0;
      ::waitpid(pid, &status, 0);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    std::vector<std::string> entries;
    for (const auto& e : fs::directory_iterator(home / "dev.zeltor.desktop")) entries.push_back(e.path().filename());
    // The master secret must be the only entry, so a temporary file left by a process that lost
    // the race fails the test.
    EXPECT_EQ(entries, std::vector<std::string>{"user_seal_secret"}) << "round " << round;
    for (int i = 0; i < kProcesses; ++i) {
      // The parent opens all six keys with the one secret that remains. Had a process sealed under
      // a secret that was later replaced, its key would be rejected here.
      EXPECT_EQ(open_hex("racer" + std::to_string(i)), "0" + std::to_string(i)) << "round " << round;
    }
  }
}

TEST_F(KeySealer, size_limits_are_checked_before_reading_or_sealing) {
  // A key file one byte past the largest sealed form is refused by its size alone (sparse).
  fs::create_directories(data / "keys");
  const fs::path huge = data / "keys" / "huge.dpapi";
  { std::ofstream touch(huge); }
  // The largest payload is 2^32 - 1 bytes, and the sealed form may add up to kSealedOverheadMax to
  // it.
  const std::uint64_t largest = 0xFFFFFFFFull + zeltor::kSealedOverheadMax;
  fs::resize_file(huge, largest + 1);
  EXPECT_EQ(zeltor::open_key(data, "huge").error, "DPAPI ciphertext exceeds size limit");
  // Cut to 2 bytes, the same file passes the size check and is then rejected for its content,
  // which shows that the two faults are reported apart.
  fs::resize_file(huge, 2);
  EXPECT_EQ(zeltor::open_key(data, "huge").error, rejected_with(0x0d));

  // A payload of 2^32 bytes: reserved address space, never touched.
  const std::size_t too_big = std::size_t{1} << 32;
  void* region = ::mmap(nullptr, too_big, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  ASSERT_NE(region, MAP_FAILED);
  const std::span<const std::uint8_t> payload(static_cast<const std::uint8_t*>(region), too_big);
  EXPECT_EQ(zeltor::seal_key(data, "big", payload).error, "key payload exceeds DPAPI size limit");
  ::munmap(region, too_big);
  EXPECT_FALSE(fs::exists(data / "keys" / "big.dpapi"));
}

TEST_F(KeySealer, a_payload_past_two_gibibytes_round_trips) {
  // Zero pages of reserved address space: read as zeros, never committed.
  const std::size_t size = (std::size_t{1} << 31) + 3;
  void* region = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  ASSERT_NE(region, MAP_FAILED);
  std::vector<std::uint8_t> sealed;
  ASSERT_EQ(zeltor::seal_for_user({static_cast<const std::uint8_t*>(region), size}, "Zeltor", "big", sealed), 0);
  ::munmap(region, size);
  // The overhead is 60 bytes: magic, version, description length, description, salt, nonce and
  // tag. The sealed buffer and the opened one are real memory, over 2 GiB each.
  EXPECT_EQ(sealed.size(), size + 8 + 1 + 1 + 6 + 16 + 12 + 16);
  zeltor::SecretBytes opened;
  ASSERT_EQ(zeltor::open_for_user(sealed, "big", opened), 0);
  ASSERT_EQ(opened.size(), size);
  // The payload was all zeros, so every one of the bytes must count as zero.
  EXPECT_EQ(std::count(opened.data(), opened.data() + size, 0), static_cast<std::ptrdiff_t>(size));
}

TEST_F(KeySealer, an_empty_plaintext_is_reported) {
  std::vector<std::uint8_t> sealed;
  // seal_for_user accepts an empty payload, so the file written below is valid and bound to the
  // name "k". The error then comes from opening it properly and finding nothing inside.
  ASSERT_EQ(zeltor::seal_for_user({}, "Zeltor", "k", sealed), 0);
  fs::create_directories(data / "keys");
  write_bytes(data / "keys" / "k.dpapi", sealed);
  EXPECT_EQ(zeltor::open_key(data, "k").error, "DPAPI CryptUnprotectData returned an empty plaintext buffer");
}

TEST_F(KeySealer, keys_folder_that_cannot_be_made_is_reported) {
  fs::create_directories(data);
  // A plain file stands where the keys folder should be, which gives ENOTDIR, error 20.
  write_bytes(data / "keys", {1});
  EXPECT_EQ(zeltor::seal_key_hex(data, "k", "ab").error,
            "cannot create keys directory " + (data / "keys").string() + ": Not a directory (os error 20)");
}

TEST_F(KeySealer, the_commands_seal_and_open_and_wipe_the_secret_argument) {
  zeltor::CommandOutcome sealed = call("dpapi_seal_key", {{"name", "device_identity_v1"}, {"secretHex", "DEADBEEF"}});
  ASSERT_TRUE(sealed.ok) << sealed.payload;
  EXPECT_EQ(json::parse(sealed.payload), (data / "keys" / "device_identity_v1.dpapi").string());
  zeltor::CommandOutcome opened = call("dpapi_open_key", {{"name", "device_identity_v1"}});
  ASSERT_TRUE(opened.ok) << opened.payload;
  EXPECT_EQ(json::parse(opened.payload), "deadbeef");

  // The body zeros the argument text on success and on every failure.
  zeltor::CommandEnv env;
  // One name that succeeds, one that breaks the name rules and one that is reserved, so the wipe
  // is seen on three ways out of the body.
  for (const char* name : {"device_identity_v1", "bad name", "db_key"}) {
    json args = {{"name", name}, {"secretHex", "C0FFEE"}};
    zeltor::dpapi_seal_key(args, env);
    // The text keeps its length of 6 and each character becomes a zero: it is overwritten in place
    // and not just cut to nothing.
    EXPECT_EQ(args["secretHex"].get<std::string>(), std::string(6, '\0')) << name;
  }
  {
    // Here the call fails on the folder, before the name or the hex matters, and the secret must
    // be wiped all the same.
    ScopedEnv no_folder("ZELTOR_DATA_DIR", "a/../b");
    json args = {{"name", "k"}, {"secretHex", "C0FFEE"}};
    EXPECT_EQ(zeltor::dpapi_seal_key(args, env).payload, "ZELTOR_DATA_DIR must not contain parent directory traversal");
    EXPECT_EQ(args["secretHex"].get<std::string>(), std::string(6, '\0'));
  }
}

TEST_F(KeySealer, the_commands_refuse_the_database_key) {
  // The direct function may seal the database key; only the commands refuse it.
  ASSERT_TRUE(zeltor::seal_key_hex(data, "db_key", "11").ok());
  const std::string refusal = "key name 'db_key' is reserved for the store's own database key";
  for (const char* name : {"db_key", "DB_KEY", "Db_Key"}) {
    EXPECT_EQ(call("dpapi_open_key", {{"name", name}}).payload, refusal) << name;
    EXPECT_EQ(call("dpapi_seal_key", {{"name", name}, {"secretHex", "22"}}).payload, refusal) << name;
  }
  // Still the first value, so none of the refused seals wrote "22" over it.
  EXPECT_EQ(open_hex("db_key"), "11");
  // Other names that merely start alike are ordinary keys.
  EXPECT_TRUE(call("dpapi_seal_key", {{"name", "db_key2"}, {"secretHex", "22"}}).ok);
}

TEST_F(KeySealer, the_data_folder_is_resolved_before_the_name_is_looked_at) {
  ScopedEnv a("ZELTOR_DATA_DIR", nullptr), b("APPDATA", nullptr), c("XDG_DATA_HOME", nullptr), d("HOME", nullptr);
  const zeltor::DataFolderResult expected = zeltor::resolve_data_folder();
  // The comparisons below mean something only if no folder can be found, so the test stops here if
  // one is.
  ASSERT_FALSE(expected.ok());
  // The first three names and the hex "zz" have faults of their own. Getting the folder's error
  // for all of them shows that the folder is looked at first.
  for (const char* name : {"", "a..b", "db_key", "fine"}) {
    EXPECT_EQ(call("dpapi_open_key", {{"name", name}}).payload, expected.error) << name;
    EXPECT_EQ(call("dpapi_seal_key", {{"name", name}, {"secretHex", "zz"}}).payload, expected.error) << name;
  }
}

}  // namespace
