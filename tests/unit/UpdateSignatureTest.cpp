// Ed25519 signatures of feeds and packages, with keys made for each test.
#include <gtest/gtest.h>

#include <string>

#include "fakes/TestSigningKey.h"
#include "updater/Signature.h"

namespace kestrino::update {
namespace {

using testing::TestSigningKey;

// Checks that a signature holds only for the bytes that were signed and the key that signed them,
// and that keys and signatures are read from text only in their exact base64 form. Text from
// freshly made signing keys goes through decodePublicKey and decodeSignature, and the decoded
// values are what verifySignature takes. The decoders return an empty optional for text they
// refuse, so a decoded value is dereferenced only after it has been asserted.
const std::string message = R"({"version":"1.2.0"})";

TEST(UpdateSignatureTest, VerifiesOnlyTheSignedBytesWithTheSigningKey) {
    TestSigningKey signer;
    TestSigningKey stranger;
    const auto key = decodePublicKey(signer.publicKeyBase64());
    const auto otherKey = decodePublicKey(stranger.publicKeyBase64());
    const auto signature = decodeSignature(signer.sign(message));
    ASSERT_TRUE(key && otherKey && signature);

    EXPECT_TRUE(verifySignature(message, *signature, *key));

    std::string tamperedMessage = message;
    tamperedMessage[3] ^= 0x01;
    EXPECT_FALSE(verifySignature(tamperedMessage, *signature, *key));
    EXPECT_FALSE(verifySignature(message + " ", *signature, *key));
    EXPECT_FALSE(verifySignature(std::string_view(message).substr(1), *signature, *key));

    // An Ed25519 signature is two halves of 32 bytes. Bytes 0 and 31 are the ends of the first
    // half and 63 is the last byte of the second, so a verifier that ignored either half would be
    // caught.
    for (const std::size_t byte : {std::size_t{0}, std::size_t{31}, std::size_t{63}}) {
        auto tamperedSignature = *signature;
        tamperedSignature[byte] ^= 0x80;
        EXPECT_FALSE(verifySignature(message, tamperedSignature, *key)) << "byte " << byte;
    }

    EXPECT_FALSE(verifySignature(message, *signature, *otherKey));
    EXPECT_FALSE(verifySignature(message, Signature{}, *key));
}

TEST(UpdateSignatureTest, KeysAndSignaturesMustBeExactBase64OfTheirLength) {
    TestSigningKey signer;
    const std::string key = signer.publicKeyBase64();
    const std::string signature = signer.sign(message);
    // 32 bytes make 44 characters ending in one "=", and 64 bytes make 88 ending in two. The cuts
    // below rely on this: 43 characters drop the key's padding, 86 the signature's.
    ASSERT_EQ(key.size(), 44u);
    ASSERT_EQ(signature.size(), 88u);

    // Surrounding whitespace, as a file or a copied value carries it, is fine.
    EXPECT_TRUE(decodePublicKey(" " + key + "\n").has_value());
    EXPECT_TRUE(decodeSignature(signature + "\r\n").has_value());

    // Long enough for the longest input below. What base64() makes of it is well formed, so only
    // the decoded length, one byte short or one over, can be the reason for refusal.
    const unsigned char bytes[65] = {};
    const std::string refusedKeys[] = {
        "",
        TestSigningKey::base64(bytes, 31),
        TestSigningKey::base64(bytes, 33),
        key.substr(0, 43),    // padding missing
        key + "AAAA",         // longer
        "!" + key.substr(1),  // not base64
        key.substr(0, 20) + " " + key.substr(20),
        signature,  // a signature is no key
    };
    for (const auto& text : refusedKeys) {
        EXPECT_FALSE(decodePublicKey(text).has_value()) << '"' << text << '"';
    }
    const std::string refusedSignatures[] = {
        "",  TestSigningKey::base64(bytes, 63), TestSigningKey::base64(bytes, 65),
        key, signature.substr(0, 86),           signature + "=",
    };
    for (const auto& text : refusedSignatures) {
        EXPECT_FALSE(decodeSignature(text).has_value()) << '"' << text << '"';
    }
}

}  // namespace
}  // namespace kestrino::update
