/*
 * Wraps libsodium for the broker's login secrets: slow, salted hashes for passwords, a fast keyed
 * hash for connection ids, and random values for new passwords and keys. Hasher fixes its cost
 * limits once at construction and its methods then only read them. Secret clears its text when it
 * is replaced or destroyed.
 */
#include "Passwords.h"

#include <sodium.h>

#include <stdexcept>

#include "Base64.h"

namespace jexbroker {

Secret& Secret::operator=(Secret&& o) noexcept {
  if (this != &o) {
    // The old password is zeroed before its buffer is reused or freed; the self-assignment test
    // keeps this from erasing the value being assigned.
    wipe();
    s_ = std::move(o.s_);
    o.wipe();
  }
  return *this;
}

void Secret::wipe() {
  // Zeroing must precede clear(), which sets the size to 0 and would leave nothing to overwrite.
  if (!s_.empty()) sodium_memzero(s_.data(), s_.size());
  s_.clear();
}

Hasher::Hasher(PwHashLimits limits) {
  if (limits == PwHashLimits::Min) {
    ops_ = crypto_pwhash_OPSLIMIT_MIN;
    mem_ = crypto_pwhash_MEMLIMIT_MIN;
  } else {
    ops_ = crypto_pwhash_OPSLIMIT_INTERACTIVE;
    mem_ = crypto_pwhash_MEMLIMIT_INTERACTIVE;
  }
  unsigned char random[24];
  randombytes_buf(random, sizeof random);
  // hash() reads ops_ and mem_, so both must be set by now.
  dummy_ = hash(std::string_view(reinterpret_cast<char*>(random), sizeof random));
  sodium_memzero(random, sizeof random);
}

std::string Hasher::hash(std::string_view password) const {
  char out[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str(out, password.data(), password.size(), ops_, mem_) != 0)
    throw std::runtime_error("password hashing failed");
  return out;
}

bool Hasher::verify(const std::string& hash, std::string_view password) const {
  // The cost limits come from the stored string, so hashes made under other limits still verify.
  return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

bool Hasher::needsRehash(const std::string& hash) const {
  // Nonzero covers both differing limits and a string libsodium cannot parse.
  return crypto_pwhash_str_needs_rehash(hash.c_str(), ops_, mem_) != 0;
}

bool passwordAcceptable(std::string_view password, bool encrypted) {
  // The limit counts bytes: 128 two-byte UTF-8 characters make 256 and are refused.
  return !encrypted && !password.empty() && password.size() <= 255;
}

// Unlike Hasher::hash, equal inputs give equal output, so a stored id can be found by comparison;
// 32 bytes become 64 hex digits plus the terminator.
std::string connectionIdHash(const std::string& key, const std::string& id) {
  unsigned char out[32];
  crypto_generichash(out, sizeof out, reinterpret_cast<const unsigned char*>(id.data()), id.size(),
                     reinterpret_cast<const unsigned char*>(key.data()), key.size());
  char hex[65];
  sodium_bin2hex(hex, sizeof hex, out, sizeof out);
  return hex;
}

std::string newConnectionIdKey() {
  std::string key(crypto_generichash_KEYBYTES, '\0');
  randombytes_buf(key.data(), key.size());
  // Raw bytes that may include zeros, so the key must be kept by length and not as a C string.
  return key;
}

Secret generatePassword() {
  unsigned char random[18];
  randombytes_buf(random, sizeof random);
  Secret s(base64UrlEncode(std::string_view(reinterpret_cast<char*>(random), sizeof random)));
  sodium_memzero(random, sizeof random);
  return s;
}

}  // namespace jexbroker
