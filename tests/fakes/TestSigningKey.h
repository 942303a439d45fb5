/*
 * Makes a fresh key pair with libsodium for each instance, so a signature from one instance
 * verifies only with that instance's public key. sign is signRaw followed by base64, the same
 * encoding that publicKeyBase64 uses.
 */
#pragma once

#include <sodium.h>

#include <array>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kestrino::testing {

// A throwaway Ed25519 key pair made for one test; the private half never leaves memory.
class TestSigningKey {
public:
    TestSigningKey() {
        // sodium_init returns 1 when the library is already set up, so only a negative result is a
        // failure and one process can make several keys.
        if (sodium_init() < 0) {
            throw std::runtime_error("libsodium cannot run");
        }
        crypto_sign_keypair(publicKey_.data(), secretKey_.data());
    }
    ~TestSigningKey() { sodium_memzero(secretKey_.data(), secretKey_.size()); }
    // Without copies the secret key stays in one array, which the destructor wipes.
    TestSigningKey(const TestSigningKey&) = delete;
    TestSigningKey& operator=(const TestSigningKey&) = delete;

    std::string publicKeyBase64() const { return base64(publicKey_.data(), publicKey_.size()); }

    // The detached signature of these bytes, raw.
    std::array<unsigned char, crypto_sign_BYTES> signRaw(std::string_view message) const {
        std::array<unsigned char, crypto_sign_BYTES> signature{};
        // The length output may be null because the signature has a fixed size, crypto_sign_BYTES.
        crypto_sign_detached(signature.data(), nullptr,
                             reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                             secretKey_.data());
        return signature;
    }
    std::string sign(std::string_view message) const {
        const auto signature = signRaw(message);
        return base64(signature.data(), signature.size());
    }

    static std::string base64(const unsigned char* bytes, std::size_t size) {
        // The encoded length includes the NUL: a public key of 32 bytes needs 45, of which 44
        // remain after the resize.
        std::string text(sodium_base64_ENCODED_LEN(size, sodium_base64_VARIANT_ORIGINAL), '\0');
        sodium_bin2base64(text.data(), text.size(), bytes, size, sodium_base64_VARIANT_ORIGINAL);
        text.resize(text.size() - 1);  // the terminating NUL
        return text;
    }

private:
    std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> publicKey_{};
    std::array<unsigned char, crypto_sign_SECRETKEYBYTES> secretKey_{};
};

}  // namespace kestrino::testing
