#pragma once

#include <array>
#include <optional>
#include <span>
#include <string_view>

namespace kestrino::update {

// Ed25519 (libsodium's crypto_sign_*_detached): a 32-byte public key, 64-byte signatures over
// the exact bytes of a file. Both travel as standard base64 with padding (RFC 4648 section 4),
// which is what `base64` and `openssl base64 -A` print; whitespace around the text is ignored,
// anything else that is not base64 is refused.
using PublicKey = std::array<unsigned char, 32>;
using Signature = std::array<unsigned char, 64>;

std::optional<PublicKey> decodePublicKey(std::string_view base64);
std::optional<Signature> decodeSignature(std::string_view base64);

// True only when the signature was made over these bytes with the key's private half.
bool verifySignature(std::span<const unsigned char> message, const Signature& signature,
                     const PublicKey& key);
bool verifySignature(std::string_view message, const Signature& signature, const PublicKey& key);

}  // namespace kestrino::update
