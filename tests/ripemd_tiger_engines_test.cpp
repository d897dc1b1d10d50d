// Reference digests of RIPEMD-128, RIPEMD-160 and Tiger: the published test suites and
// the lengths around the 56-byte edge where Final needs a second block. Tiger's digests
// are the bytes Final writes (each word least significant byte first); printing the
// words as numbers would give 24F0130C... for the empty message instead.

#include "EngineTestSupport.h"

#include "engine/Hashripemd128.h"
#include "engine/Hashripemd160.h"
#include "engine/Hashtiger.h"

#include <gtest/gtest.h>

#include <vector>

namespace orvanta {
namespace {

// These strings must stay above the registrations: objects in one source file are initialized in
// order, and the rows below copy from them while that is going on.
const std::string kDigits = "1234567890";
const std::string kEighty = kDigits + kDigits + kDigits + kDigits + kDigits + kDigits + kDigits + kDigits;
const std::string kAlnum = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
// 14 groups of 4 letters make 56 bytes, the shortest message whose 0x80 byte and 8-byte length no
// longer fit in one 64-byte block (56 + 1 + 8 = 65).
const std::string kPairs = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";

// The bool exists so that the call runs during static initialization, before main. Each row is a
// label, a message and its digest, here 32 hex digits for 128 bits. 55 bytes fill one block
// exactly with their padding (55 + 1 + 8 = 64), 56 spill into a second, and 64 leave the padding a
// block of its own.
const bool kRipemd128 = RegisterEngineFacts({&ClassOf<THash_ripemd128>(), 27, "RipeMD-128", 128,
    {
        {"empty", "", "CDF26213A150DC3ECB610F18F6B38B46"},
        {"a", "a", "86BE7AFA339D0FC7CFC785E72F578D33"},
        {"abc", "abc", "C14A12199C66E4BA84636B0F69144C77"},
        {"message digest", "message digest", "9E327B3D6E523062AFC1132D7DF9D1B8"},
        {"alphabet", "abcdefghijklmnopqrstuvwxyz", "FD2AA607F71DC8F510714922B371834E"},
        {"letter pairs", kPairs, "A1AA0689D0FAFA2DDC22E88B49133A06"},
        {"alphanumeric", kAlnum, "D1E959EB179C911FAEA4624C60C5C702"},
        {"80 digits", kEighty, "3F45EF194732C2DBB2C4A2C769795FA3"},
        {"55 a", Repeat('a', 55), "418486955C126B27903AA01FEF5D5D15"},
        {"56 a", Repeat('a', 56), "6356EBD92CD62EE084789C6EC8EB3DE3"},
        {"64 a", Repeat('a', 64), "680716AC638F0D601982C696D37E5E56"},
        {"million a", Repeat('a', 1000000), "4A7F5723F954EBA1216C9D8F6320431F"},
    }});

// The same edge is tried one block further on: 119 bytes plus 9 of padding make exactly 128, while
// 120 need a third block. A million bytes are 15625 whole blocks, so that row ends with a block of
// padding alone.
const bool kRipemd160 = RegisterEngineFacts({&ClassOf<THash_ripemd160>(), 10, "RipeMD-160", 160,
    {
        {"empty", "", "9C1185A5C5E9FC54612808977EE8F548B2258D31"},
        {"a", "a", "0BDC9D2D256B3EE9DAAE347BE6F4DC835A467FFE"},
        {"abc", "abc", "8EB208F7E05D987A9B044A8E98C6B087F15A0BFC"},
        {"message digest", "message digest", "5D0689EF49D2FAE572B881B123A85FFA21595F36"},
        {"alphabet", "abcdefghijklmnopqrstuvwxyz", "F71C27109C692C1B56BBDCEB5B9D2865B3708DBC"},
        {"letter pairs", kPairs, "12A053384A9C0C88E405A06C27DCF49ADA62EB2B"},
        {"alphanumeric", kAlnum, "B0E20B6E3116640286ED3A87A5713079B21F5189"},
        {"80 digits", kEighty, "9B752E45573D4B39F4DBD3323CAB82BF63326BFB"},
        {"55 a", Repeat('a', 55), "0D8A8C9063A48576A7C97E9F95253A6E53FF6765"},
        {"56 a", Repeat('a', 56), "E72334B46C83CC70BEF979E15453706C95B888BE"},
        {"57 a", Repeat('a', 57), "EED82D19D597AB275B550FF3D6E0BC2A75350388"},
        {"63 a", Repeat('a', 63), "E640041293FE663B9BF3F8C21FFECAC03819E6B2"},
        {"64 a", Repeat('a', 64), "9DFB7D374AD924F3F88DE96291C33E9ABED53E32"},
        {"65 a", Repeat('a', 65), "99724BB11811E7166AF38F671B6A082D8AB4960B"},
        {"119 a", Repeat('a', 119), "23E398FF2BAC815AA1BBB57CA2A669C841872919"},
        {"120 a", Repeat('a', 120), "C476770A6DAE31FCEE8D25EFE6559A05C8024595"},
        {"million a", Repeat('a', 1000000), "52783243C1697BDBE16D37F97F68F08325DC1528"},
    }});

// Tiger pads with 0x01 where Tiger2 pads with 0x80, so these digests fit the first variant only.
// "64 characters" is the 62 of kAlnum plus two, a full block before any padding.
const bool kTiger = RegisterEngineFacts({&ClassOf<THash_tiger>(), 18, "Tiger", 192,
    {
        {"empty", "", "3293AC630C13F0245F92BBB1766E16167A4E58492DDE73F3"},
        {"a", "a", "77BEFBEF2E7EF8AB2EC8F93BF587A7FC613E247F5F247809"},
        {"abc", "abc", "2AAB1484E8C158F2BFB8C5FF41B57A525129131C957B5F93"},
        {"message digest", "message digest", "D981F8CB78201A950DCF3048751E441C517FCA1AA55A29F6"},
        {"alphabet", "abcdefghijklmnopqrstuvwxyz", "1714A472EEE57D30040412BFCC55032A0B11602FF37BEEE9"},
        {"letter pairs", kPairs, "0F7BF9A19B9C58F2B7610DF7E84F0AC3A71C631E7B53F78E"},
        {"alphanumeric", kAlnum, "8DCEA680A17583EE502BA38A3C368651890FFBCCDC49A8CC"},
        {"55 a", Repeat('a', 55), "EC03564F7FF39BFBA848B5AB3ECDF21A1EA371549A7A62E3"},
        {"56 a", Repeat('a', 56), "45FDD791E96900F7EC26C2923A86F8109A67FB45E50C16C9"},
        {"64 characters", kAlnum + "+-", "F71C8583902AFB879EDFE610F82C0D4786A3A534504486B5"},
        {"64-character line", "Tiger - A Fast New Hash Function, by Ross Anderson and Eli Biham",
            "8A866829040A410C729AD23F5ADA711603B3CDD357E4C15E"},
        {"million a", Repeat('a', 1000000), "6DB0E2729CBEAD93D715C6A7D36302E9B3CEE0D2BC314B41"},
    }});

TEST(Ripemd160, LengthFieldCarriesTheHighCountWord)
{
    // 2^29 bytes are 2^32 bits: the length field's low word is 0 and its high word 1.
    const TZeroPages Zeros;
    // Checked first because Update below reads the whole mapping.
    ASSERT_TRUE(Zeros.Mapped());
    THash_ripemd160 E;
    E.Init();
    // The length in bytes still fits in 32 bits but 8 times it does not, so a bit count worked out
    // in 32 bits would come to 0. The length is also a multiple of 64, so the last block holds
    // only 0x80, zeros and the count.
    E.Update(Zeros.Data(), TZeroPages::kSize);
    std::uint8_t Digest[20];
    E.Final(Digest);
    EXPECT_EQ(BytesToHex(Digest, sizeof Digest), "A9D34A6E516F2AA5723F5C3B829180DCE1DA3FBB");
}

} // namespace
} // namespace orvanta
