/*
 * Decodes base64 keys and signatures into fixed-size arrays and checks Ed25519 signatures with
 * libsodium. Both decoders share one template that accepts only the exact length, and both
 * overloads of verifySignature end in the same library call. Each path asks sodiumReady first, so
 * if the library cannot start, decoding yields nothing and verification is false.
 */
#include "updater/Signature.h"

#include <sodium.h>

#include <algorithm>
#include <string>

namespace kestrino::update {

namespace {

bool sodiumReady() {
    // sodium_init may be called any number of times; it only fails when the library cannot run.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

std::string_view trimmed(std::string_view text) {
    constexpr std::string_view whitespace = " \t\r\n";
    const std::size_t first = text.find_first_not_of(whitespace);
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(whitespace) - first + 1);
}

// These tie the sizes written out in the header to libsodium's own, so a mismatch stops the build
// instead of letting the library read past an array.
static_assert(std::tuple_size_v<PublicKey> == crypto_sign_PUBLICKEYBYTES);
static_assert(std::tuple_size_v<Signature> == crypto_sign_BYTES);

template <std::size_t size>
std::optional<std::array<unsigned char, size>> decodeExactly(std::string_view base64) {
    if (!sodiumReady()) {
        return std::nullopt;
    }
    const std::string_view text = trimmed(base64);
    // One byte more than wanted, so that a longer value is seen as longer instead of cut short.
    std::array<unsigned char, size + 1> bytes{};
    std::size_t length = 0;
    const char* end = nullptr;
    // Given an end pointer, libsodium stops at the first character it cannot use and still reports
    // success. Comparing end with the end of the text is what refuses trailing junk.
    if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, &length,
                          &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
        end != text.data() + text.size() || length != size) {
        return std::nullopt;
    }
    std::array<unsigned char, size> result{};
    std::copy_n(bytes.begin(), size, result.begin());
    return result;
}

}  // namespace

std::optional<PublicKey> decodePublicKey(std::string_view base64) {
    return decodeExactly<crypto_sign_PUBLICKEYBYTES>(base64);
}

std::optional<Signature> decodeSignature(std::string_view base64) {
    return decodeExactly<crypto_sign_BYTES>(base64);
}

bool verifySignature(std::span<const unsigned char> message, const Signature& signature,
                     const PublicKey& key) {
    // The && keeps the library from being called before it is initialised.
    return sodiumReady() && crypto_sign_verify_detached(signature.data(), message.data(),
                                                        message.size(), key.data()) == 0;
}

bool verifySignature(std::string_view message, const Signature& signature, const PublicKey& key) {
    return verifySignature(
        std::span(reinterpret_cast<const unsigned char*>(message.data()), message.size()),
        signature, key);
}

}  // namespace kestrino::update
