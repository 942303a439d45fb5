// The signature check on any bytes: decoding takes exact base64 of the right length only, and
// verification accepts the signer's own signature of exactly these bytes and nothing else.
//
// Input: the first 64 bytes are taken as a signature, the rest as the signed message; the whole
// input is also tried as base64 text of a key and of a signature.
#include <sodium.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "updater/Signature.h"

namespace update = kestrino::update;

namespace {

struct KeyPair {
    update::PublicKey publicKey{};
    std::array<unsigned char, crypto_sign_SECRETKEYBYTES> secretKey{};
};

// One key pair from a fixed seed, so that every run and every reproduction signs alike.
const KeyPair& signer() {
    static const KeyPair pair = [] {
        FUZZ_CHECK(sodium_init() >= 0);
        KeyPair made;
        const std::array<unsigned char, crypto_sign_SEEDBYTES> seed{1, 2, 3, 4, 5, 6, 7, 8};
        crypto_sign_seed_keypair(made.publicKey.data(), made.secretKey.data(), seed.data());
        return made;
    }();
    return pair;
}

std::string base64(const unsigned char* bytes, std::size_t size) {
    std::string text(sodium_base64_ENCODED_LEN(size, sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(text.data(), text.size(), bytes, size, sodium_base64_VARIANT_ORIGINAL);
    text.pop_back();  // the terminating NUL
    return text;
}

std::string_view trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// Decoded text is padded base64 of exactly the size, and its canonical form decodes alike.
template <typename Bytes, typename Decode>
void checkDecoding(std::string_view input, Decode decode) {
    const auto decoded = decode(input);
    if (!decoded) {
        return;
    }
    const std::string_view text = trimmed(input);
    FUZZ_CHECK(text.size() ==
               sodium_base64_ENCODED_LEN(std::tuple_size_v<Bytes>, sodium_base64_VARIANT_ORIGINAL) -
                   1);
    FUZZ_CHECK(text.back() == '=');
    const std::string canonical = base64(decoded->data(), decoded->size());
    FUZZ_CHECK(decode(canonical) == decoded);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input = kestrino::fuzz::text(data, size);
    checkDecoding<update::PublicKey>(input, update::decodePublicKey);
    checkDecoding<update::Signature>(input, update::decodeSignature);

    const KeyPair& key = signer();
    const std::size_t split = std::min(size, std::tuple_size_v<update::Signature>);
    const std::string_view message = input.substr(split);
    update::Signature own{};
    crypto_sign_detached(own.data(), nullptr, data + split, message.size(), key.secretKey.data());

    FUZZ_CHECK(update::verifySignature(message, own, key.publicKey));
    if (!message.empty()) {
        std::string changed(message);
        changed[changed.size() / 2] = static_cast<char>(changed[changed.size() / 2] ^ 0x01);
        FUZZ_CHECK(!update::verifySignature(changed, own, key.publicKey));
        FUZZ_CHECK(!update::verifySignature(message.substr(1), own, key.publicKey));
    }

    // Bytes the fuzzer chose pass as a signature only if they are the signer's own.
    if (split == std::tuple_size_v<update::Signature>) {
        update::Signature chosen{};
        std::copy_n(data, chosen.size(), chosen.begin());
        FUZZ_CHECK(!update::verifySignature(message, chosen, key.publicKey) || chosen == own);
    }
    return 0;
}
