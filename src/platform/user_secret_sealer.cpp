#include "platform/user_secret_sealer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "platform/private_folders.h"
#include "platform/random_source.h"
#include "platform/unique_fd.h"

namespace zeltor {
namespace {

// Sealed blob: magic, version, description length and text, salt, nonce, ciphertext, tag.
// Everything before the ciphertext, and then the bound name, is the associated data.
constexpr std::array<std::uint8_t, 8> kMagic = {'Z', 'L', 'T', 'S', 'E', 'A', 'L', 0};
constexpr std::uint8_t kFormatVersion = 1;
constexpr std::size_t kSaltSize = 16;
constexpr std::size_t kNonceSize = 12;
constexpr std::size_t kTagSize = 16;
constexpr std::size_t kKeySize = 32;
constexpr std::size_t kMasterSecretSize = 32;
constexpr std::string_view kKeyInfo = "zeltor user seal v1";

constexpr std::string_view kAppFolderName = "dev.zeltor.desktop";
constexpr std::string_view kMasterFileName = "user_seal_secret";

// EVP calls take int lengths; large payloads go through in pieces.
constexpr std::size_t kCipherPiece = std::size_t{1} << 30;

struct CipherCtxFree {
  void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree>;

struct KdfFree {
  void operator()(EVP_KDF* k) const { EVP_KDF_free(k); }
};
struct KdfCtxFree {
  void operator()(EVP_KDF_CTX* c) const { EVP_KDF_CTX_free(c); }
};

std::string env_text(const char* name) {
  const char* v = std::getenv(name);
  return v == nullptr ? std::string() : std::string(v);
}

std::filesystem::path config_home() {
  // A relative XDG_CONFIG_HOME is to be ignored, as the base-directory rules say.
  const std::string xdg = env_text("XDG_CONFIG_HOME");
  if (!xdg.empty() && xdg.front() == '/') return xdg;
  const std::string home = env_text("HOME");
  if (!home.empty()) return std::filesystem::path(home) / ".config";
  return {};
}

// The app's config folder, opened without following a link and refused unless it is the user's
// own folder that nobody else can write to (else another user could swap the secret file).
int open_secret_folder(bool create, UniqueFd& folder) {
  const std::filesystem::path base = config_home();
  if (base.empty()) return ENOENT;
  const std::filesystem::path app = base / kAppFolderName;
  if (create) {
    if (int e = make_private_folders(base)) return e;
    if (::mkdir(app.c_str(), 0700) != 0 && errno != EEXIST) return errno;
  }
  folder = UniqueFd(::open(app.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!folder.valid()) return errno;
  struct stat st {};
  if (::fstat(folder.get(), &st) != 0) return errno;
  if (st.st_uid != ::geteuid() || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0) return EPERM;
  return 0;
}

int read_master_secret(int folder, SecretBytes& secret) {
  UniqueFd fd(::openat(folder, std::string(kMasterFileName).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!fd.valid()) return errno;
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return errno;
  if (!S_ISREG(st.st_mode)) return EINVAL;
  if (st.st_uid != ::geteuid() || (st.st_mode & 077) != 0) return EPERM;
  if (st.st_size != static_cast<off_t>(kMasterSecretSize)) return kSealFormatFault;
  SecretBytes bytes(kMasterSecretSize);
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::read(fd.get(), bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return kSealFormatFault;
    done += static_cast<std::size_t>(n);
  }
  secret = std::move(bytes);
  return 0;
}

// Makes the master secret unless one exists. The new secret is written whole to a private
// temporary file and then linked into place: a link never replaces an existing file, so of two
// processes starting at once one wins and the other reads the winner's secret.
int create_master_secret(int folder) {
  SecretBytes fresh(kMasterSecretSize);
  if (!fill_random(fresh.span()).empty()) return EIO;

  std::array<std::uint8_t, 8> tag{};
  if (!fill_random(tag).empty()) return EIO;
  std::string temporary = "." + std::string(kMasterFileName) + ".tmp." + std::to_string(::getpid()) + ".";
  for (std::uint8_t b : tag) temporary += "0123456789abcdef"[b & 15];

  UniqueFd fd(::openat(folder, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!fd.valid()) return errno;
  int error = 0;
  if (::fchmod(fd.get(), 0600) != 0) error = errno;
  std::size_t done = 0;
  while (error == 0 && done < fresh.size()) {
    const ssize_t n = ::write(fd.get(), fresh.data() + done, fresh.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = n < 0 ? errno : EIO;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  if (error == 0 && ::fsync(fd.get()) != 0) error = errno;
  if (error == 0 && fd.close() != 0) error = errno;
  if (error == 0 && ::linkat(folder, temporary.c_str(), folder, std::string(kMasterFileName).c_str(), 0) != 0) {
    if (errno != EEXIST) error = errno;
  } else if (error == 0) {
    ::fsync(folder);
  }
  ::unlinkat(folder, temporary.c_str(), 0);
  return error;
}

int load_master_secret(bool create, SecretBytes& secret) {
  UniqueFd folder;
  if (int e = open_secret_folder(create, folder)) return e;
  int e = read_master_secret(folder.get(), secret);
  if (e != ENOENT || !create) return e;
  if ((e = create_master_secret(folder.get()))) return e;
  return read_master_secret(folder.get(), secret);
}

int derive_file_key(const SecretBytes& master, std::span<const std::uint8_t> salt, SecretBytes& key) {
  std::unique_ptr<EVP_KDF, KdfFree> kdf(EVP_KDF_fetch(nullptr, "HKDF", nullptr));
  if (!kdf) return EIO;
  std::unique_ptr<EVP_KDF_CTX, KdfCtxFree> ctx(EVP_KDF_CTX_new(kdf.get()));
  if (!ctx) return EIO;
  char digest[] = "SHA256";
  std::string info(kKeyInfo);
  const OSSL_PARAM params[] = {
      OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0),
      OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY, const_cast<std::uint8_t*>(master.data()), master.size()),
      OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SALT, const_cast<std::uint8_t*>(salt.data()), salt.size()),
      OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_INFO, info.data(), info.size()),
      OSSL_PARAM_construct_end(),
  };
  SecretBytes out(kKeySize);
  if (EVP_KDF_derive(ctx.get(), out.data(), out.size(), params) != 1) return EIO;
  key = std::move(out);
  return 0;
}

std::vector<std::uint8_t> associated_data(std::span<const std::uint8_t> header, std::string_view bound_name) {
  std::vector<std::uint8_t> aad(header.begin(), header.end());
  const std::uint32_t n = static_cast<std::uint32_t>(bound_name.size());
  for (int shift = 24; shift >= 0; shift -= 8) aad.push_back(static_cast<std::uint8_t>(n >> shift));
  aad.insert(aad.end(), bound_name.begin(), bound_name.end());
  return aad;
}

// AES-256-GCM set up with the file key, the nonce and the associated data; empty on failure.
CipherCtx start_gcm(bool encrypt, const SecretBytes& key, std::span<const std::uint8_t> nonce,
                    const std::vector<std::uint8_t>& aad) {
  CipherCtx ctx(EVP_CIPHER_CTX_new());
  int produced = 0;
  const int enc = encrypt ? 1 : 0;
  if (!ctx || EVP_CipherInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr, enc) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(nonce.size()), nullptr) != 1 ||
      EVP_CipherInit_ex(ctx.get(), nullptr, nullptr, key.data(), nonce.data(), enc) != 1 ||
      EVP_CipherUpdate(ctx.get(), nullptr, &produced, aad.data(), static_cast<int>(aad.size())) != 1) {
    return nullptr;
  }
  return ctx;
}

// Runs the cipher over input into output of the same length, in pieces EVP can take.
bool cipher_update(EVP_CIPHER_CTX* ctx, const std::uint8_t* in, std::uint8_t* out, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const int piece = static_cast<int>(std::min(kCipherPiece, size - done));
    int produced = 0;
    if (EVP_CipherUpdate(ctx, out + done, &produced, in + done, piece) != 1 || produced != piece) return false;
    done += static_cast<std::size_t>(piece);
  }
  return true;
}

}  // namespace

std::filesystem::path user_seal_secret_path() {
  const std::filesystem::path base = config_home();
  if (base.empty()) return {};
  return base / kAppFolderName / kMasterFileName;
}

int seal_for_user(std::span<const std::uint8_t> plaintext, std::string_view description, std::string_view bound_name,
                  std::vector<std::uint8_t>& sealed) {
  if (description.size() > 255 || bound_name.size() > UINT32_MAX) return EINVAL;
  if (plaintext.size() > SIZE_MAX - kSealedOverheadMax) return EOVERFLOW;

  SecretBytes master;
  if (int e = load_master_secret(/*create=*/true, master)) return e;

  std::vector<std::uint8_t> out;
  out.reserve(kSealedOverheadMax + plaintext.size());
  out.insert(out.end(), kMagic.begin(), kMagic.end());
  out.push_back(kFormatVersion);
  out.push_back(static_cast<std::uint8_t>(description.size()));
  out.insert(out.end(), description.begin(), description.end());
  const std::size_t salt_at = out.size();
  out.resize(salt_at + kSaltSize + kNonceSize);
  if (!fill_random(std::span(out).subspan(salt_at, kSaltSize + kNonceSize)).empty()) return EIO;
  const std::span<const std::uint8_t> salt(out.data() + salt_at, kSaltSize);
  const std::span<const std::uint8_t> nonce(out.data() + salt_at + kSaltSize, kNonceSize);

  SecretBytes key;
  if (int e = derive_file_key(master, salt, key)) return e;
  master.wipe();

  CipherCtx ctx = start_gcm(true, key, nonce, associated_data(out, bound_name));
  if (!ctx) return EIO;
  int produced = 0;
  const std::size_t body_at = out.size();
  out.resize(body_at + plaintext.size() + kTagSize);
  if (!cipher_update(ctx.get(), plaintext.data(), out.data() + body_at, plaintext.size()) ||
      EVP_EncryptFinal_ex(ctx.get(), out.data() + body_at + plaintext.size(), &produced) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, out.data() + body_at + plaintext.size()) != 1) {
    return EIO;
  }
  sealed = std::move(out);
  return 0;
}

int open_for_user(std::span<const std::uint8_t> sealed, std::string_view bound_name, SecretBytes& plaintext) {
  if (bound_name.size() > UINT32_MAX) return EINVAL;
  constexpr std::size_t fixed = kMagic.size() + 2;
  if (sealed.size() < fixed || !std::equal(kMagic.begin(), kMagic.end(), sealed.begin()) ||
      sealed[kMagic.size()] != kFormatVersion) {
    return kSealFormatFault;
  }
  const std::size_t header_size = fixed + sealed[kMagic.size() + 1] + kSaltSize + kNonceSize;
  if (sealed.size() < header_size + kTagSize) return kSealFormatFault;
  const std::span<const std::uint8_t> header = sealed.first(header_size);
  const std::span<const std::uint8_t> salt = sealed.subspan(header_size - kNonceSize - kSaltSize, kSaltSize);
  const std::span<const std::uint8_t> nonce = sealed.subspan(header_size - kNonceSize, kNonceSize);
  const std::size_t body_size = sealed.size() - header_size - kTagSize;
  const std::span<const std::uint8_t> body = sealed.subspan(header_size, body_size);
  const std::span<const std::uint8_t> tag = sealed.last(kTagSize);

  SecretBytes master;
  if (int e = load_master_secret(/*create=*/false, master)) return e;
  SecretBytes key;
  if (int e = derive_file_key(master, salt, key)) return e;
  master.wipe();

  CipherCtx ctx = start_gcm(false, key, nonce, associated_data(header, bound_name));
  if (!ctx) return EIO;
  int produced = 0;
  SecretBytes out(body_size);
  std::array<std::uint8_t, kTagSize> expected_tag{};
  std::copy(tag.begin(), tag.end(), expected_tag.begin());
  std::uint8_t final_block[16];
  if (!cipher_update(ctx.get(), body.data(), out.data(), body_size) ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, expected_tag.data()) != 1 ||
      EVP_DecryptFinal_ex(ctx.get(), final_block, &produced) != 1) {
    return kSealFormatFault;  // `out` wipes whatever was decrypted
  }
  plaintext = std::move(out);
  return 0;
}

}  // namespace zeltor
