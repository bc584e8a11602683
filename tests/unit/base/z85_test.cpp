/*
 * Checks the Z85 encoder and decoder against fixed byte and text pairs in both directions, and
 * checks that each rejects malformed input: encode needs a byte count divisible by four, and
 * decode needs a length divisible by five, characters from the alphabet and groups that fit in 32
 * bits.
 */
#include "base/z85.h"

#include <gtest/gtest.h>

namespace mv {
namespace {

struct Z85Vector {
  std::vector<std::uint8_t> bytes;
  std::string text;
};

TEST(Z85, KnownVectorsRoundTrip) {
  const std::vector<Z85Vector> vectors = {
      {{0x86, 0x4F, 0xD2, 0x6F, 0xB5, 0x59, 0xF7, 0x5B}, "HelloWorld"},
      {{0xBB, 0x88, 0x47, 0x1D, 0x65, 0xE2, 0x65, 0x9B, 0x30, 0xC5, 0x5A, 0x53, 0x21, 0xCE, 0xBB, 0x5A,
        0xAB, 0x2B, 0x70, 0xA3, 0x98, 0x64, 0x5C, 0x26, 0xDC, 0xA2, 0xB2, 0xFC, 0xB4, 0x3F, 0xC5, 0x18},
       "Yne@$w-vo<fVvi]a<NY6T1ed:M$fCG*[IaLV{hID"},
      {{}, ""},
      {{0xFF, 0xFF, 0xFF, 0xFF}, "%nSc0"},
  };
  // Each pair must encode to its text and decode back to the same bytes, so the empty pair checks
  // that empty input gives empty output both ways.
  for (const auto& v : vectors) {
    auto encoded = z85::encode(v.bytes);
    ASSERT_TRUE(encoded.ok());
    EXPECT_EQ(*encoded, v.text);
    auto decoded = z85::decode(v.text);
    ASSERT_TRUE(decoded.ok());
    EXPECT_EQ(*decoded, v.bytes);
  }
}

TEST(Z85, RejectsMalformedInput) {
  EXPECT_FALSE(z85::encode(std::vector<std::uint8_t>{1, 2, 3}).ok());
  EXPECT_FALSE(z85::decode("Hell").ok());
  EXPECT_FALSE(z85::decode("Hell\"").ok());
  EXPECT_FALSE(z85::decode("%nSc1").ok());  // above 2^32 - 1
}

}  // namespace
}  // namespace mv
