// Password hashing with libsodium (crypto_pwhash_str: Argon2id with salt and
// limits in the stored string). Hashing is slow on purpose; callers run it
// outside the database lock.
//
// Secret holds a plain password and wipes it (sodium_memzero) when it goes
// away; plain passwords are never stored, logged or sent.
#pragma once

#include <string>
#include <string_view>

#include "Options.h"

namespace jexbroker {

class Secret {
 public:
  Secret() = default;
  explicit Secret(std::string s) : s_(std::move(s)) {}
  Secret(Secret&& o) noexcept : s_(std::move(o.s_)) { o.wipe(); }
  Secret& operator=(Secret&& o) noexcept;
  Secret(const Secret&) = delete;
  Secret& operator=(const Secret&) = delete;
  ~Secret() { wipe(); }
  const std::string& str() const { return s_; }
  void wipe();

 private:
  std::string s_;
};

class Hasher {
 public:
  explicit Hasher(PwHashLimits limits);
  // A new hash string; throws std::runtime_error when libsodium cannot hash
  // (out of memory).
  std::string hash(std::string_view password) const;
  bool verify(const std::string& hash, std::string_view password) const;
  bool needsRehash(const std::string& hash) const;
  // A hash of a random password, checked against for unknown users so that
  // both failures of Connect cost the same.
  const std::string& dummy() const { return dummy_; }

 private:
  unsigned long long ops_;
  std::size_t mem_;
  std::string dummy_;
};

// 1 to 255 bytes and not marked as enciphered (the broker knows no cipher).
bool passwordAcceptable(std::string_view password, bool encrypted);

// A generated password: 18 random bytes, URL-safe Base64.
Secret generatePassword();

// The form a connection id is stored in: BLAKE2b-256 keyed with the
// database's own 32-byte key, in hex. The id itself (128 random bits) is
// never stored, so reading the database gives no id a request could use.
std::string connectionIdHash(const std::string& key, const std::string& id);

// A new random key for connectionIdHash.
std::string newConnectionIdKey();

}  // namespace jexbroker
