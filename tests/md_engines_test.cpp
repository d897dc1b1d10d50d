// Reference digests of MD4 (RFC 1320) and MD5 (RFC 1321): the RFCs' own test suite and
// the lengths around the 56-byte edge where Final needs a second block.

#include "EngineTestSupport.h"

#include "engine/Hashmd4.h"
#include "engine/Hashmd5.h"

namespace orvanta {
namespace {

// Registers known MD4 and MD5 digests through one RegisterEngineFacts call per engine, made while
// namespace-scope objects are initialized, so no test body stands here. Initialization within a
// source file follows definition order, so the shared message strings must stay above the two
// tables that read them.
const std::string kDigits = "1234567890";
// Eight copies of the ten digits make 80 bytes: one full 64-byte block and 16 bytes left over for
// the padded one.
const std::string kEighty = kDigits + kDigits + kDigits + kDigits + kDigits + kDigits + kDigits + kDigits;
// At 62 bytes this is shorter than a block, yet the 0x80 byte and 8-byte length bring it to 71, so
// padding spills into a second block.
const std::string kAlnum = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

// The bool gives the registration call an initializer to run in. Padding adds at least 9 bytes: 55
// fills one block exactly (55 + 9 = 64), 56 needs two, 119 fills two (128) and 120 needs three.
const bool kMd4 = RegisterEngineFacts({&ClassOf<THash_md4>(), 17, "MD4", 128,
    {
        {"empty", "", "31D6CFE0D16AE931B73C59D7E0C089C0"},
        {"a", "a", "BDE52CB31DE33E46245E05FBDBD6FB24"},
        {"abc", "abc", "A448017AAF21D8525FC10AE87AA6729D"},
        {"message digest", "message digest", "D9130A8164549FE818874806E1C7014B"},
        {"alphabet", "abcdefghijklmnopqrstuvwxyz", "D79E1C308AA5BBCDEEA8ED63DF412DA9"},
        {"alphanumeric", kAlnum, "043F8582F241DB351CE627E153E7F0E4"},
        {"80 digits", kEighty, "E33B4DDC9C38F2199C3E7B164FCC0536"},
        {"55 a", Repeat('a', 55), "C889C81DD86C4D2E025778944EA02881"},
        {"56 a", Repeat('a', 56), "D5F9A9E9257077A5F08B0B92F348B0AD"},
        {"57 a", Repeat('a', 57), "872097E6F78E3B53F890459D03BC6FB7"},
        {"63 a", Repeat('a', 63), "7EA3DA77432D44C323671097D1348FC8"},
        {"64 a", Repeat('a', 64), "52F5076FABD22680234A3FA9F9DC5732"},
        {"65 a", Repeat('a', 65), "330E377BF231F3CACFECC2C182FE7E5B"},
        {"119 a", Repeat('a', 119), "E65DD227CCEF97FA1D34D70189120F76"},
        {"120 a", Repeat('a', 120), "B03DDBD470B47C013E0C7AB2DDD763DB"},
    }});

// Same fifteen messages as the MD4 table, so a digest from the wrong one of these two engines
// cannot match.
const bool kMd5 = RegisterEngineFacts({&ClassOf<THash_md5>(), 16, "MD5", 128,
    {
        {"empty", "", "D41D8CD98F00B204E9800998ECF8427E"},
        {"a", "a", "0CC175B9C0F1B6A831C399E269772661"},
        {"abc", "abc", "900150983CD24FB0D6963F7D28E17F72"},
        {"message digest", "message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
        {"alphabet", "abcdefghijklmnopqrstuvwxyz", "C3FCD3D76192E4007DFB496CCA67E13B"},
        {"alphanumeric", kAlnum, "D174AB98D277D9F5A5611C2C9F419D9F"},
        {"80 digits", kEighty, "57EDF4A22BE3C955AC49DA2E2107B67A"},
        {"55 a", Repeat('a', 55), "EF1772B6DFF9A122358552954AD0DF65"},
        {"56 a", Repeat('a', 56), "3B0C8AC703F828B04C6C197006D17218"},
        {"57 a", Repeat('a', 57), "652B906D60AF96844EBD21B674F35E93"},
        {"63 a", Repeat('a', 63), "B06521F39153D618550606BE297466D5"},
        {"64 a", Repeat('a', 64), "014842D480B571495A4A0363793F7367"},
        {"65 a", Repeat('a', 65), "C743A45E0D2E6A95CB859ADAE0248435"},
        {"119 a", Repeat('a', 119), "8A7BD0732ED6A28CE75F6DABC90E1613"},
        {"120 a", Repeat('a', 120), "5F61C0CCAD4CAC44C75FF505E1F1E537"},
    }});

} // namespace
} // namespace orvanta
