// Reference digests of SHA-1, SHA-256, SHA-384 and SHA-512 (FIPS 180-2), produced once
// with coreutils' sha*sum: the standard's examples and the lengths around the edges of
// the 64- and 128-byte blocks where Final needs a second block. Also what the shared
// contract does not reach: the high half of the bit count in the length field, the
// SHA-512 base class on its own, and the file digest job's SHA rows.

#include "EngineTestSupport.h"

#include "engine/Hashsha1.h"
#include "engine/Hashsha256.h"
#include "engine/Hashsha512.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <typeinfo>

namespace orvanta {
namespace {

// 56 bytes push the padding into a second block for SHA-1 and SHA-256, but leave it in the first
// 128-byte block of SHA-384 and SHA-512.
const std::string kFips56 = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
// Two literals of 56 characters join into 112 bytes. With 0x80 and a 16-byte length that makes
// 129, one more than a 128-byte block holds; with the 8-byte length of SHA-1 and SHA-256 it makes
// 121, which still fits in two 64-byte blocks.
const std::string kFips112 = "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmn"
                             "hijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu";

// 55 a fill one block exactly with padding (55 + 1 + 8 = 64) and 56 a need a second; 119 and 120
// repeat that edge between two blocks and three. 63 leaves room for the 0x80 byte alone, and 256
// is four full blocks followed by one of padding.
const bool kSha1 = RegisterEngineFacts({&ClassOf<THash_sha1>(), 2, "SHA1", 160,
    {
        {"empty", "", "DA39A3EE5E6B4B0D3255BFEF95601890AFD80709"},
        {"a", "a", "86F7E437FAA5A7FCE15D1DDCB9EAEAEA377667B8"},
        {"abc", "abc", "A9993E364706816ABA3E25717850C26C9CD0D89D"},
        {"message digest", "message digest", "C12252CEDA8BE8994D5FA0290A47231C1D16AAE3"},
        {"alphabet", "abcdefghijklmnopqrstuvwxyz", "32D10C7B8CF96570CA04CE37F2A19D84240D3A89"},
        {"56 characters", kFips56, "84983E441C3BD26EBAAE4AA1F95129E5E54670F1"},
        {"112 characters", kFips112, "A49B2446A02C645BF419F995B67091253A04A259"},
        {"55 a", Repeat('a', 55), "C1C8BBDC22796E28C0E15163D20899B65621D65A"},
        {"56 a", Repeat('a', 56), "C2DB330F6083854C99D4B5BFB6E8F29F201BE699"},
        {"57 a", Repeat('a', 57), "F08F24908D682555111BE7FF6F004E78283D989A"},
        {"63 a", Repeat('a', 63), "03F09F5B158A7A8CDAD920BDDC29B81C18A551F5"},
        {"64 a", Repeat('a', 64), "0098BA824B5C16427BD7A1122A5A442A25EC644D"},
        {"65 a", Repeat('a', 65), "11655326C708D70319BE2610E8A57D9A5B959D3B"},
        {"119 a", Repeat('a', 119), "EE971065AAA017E0632A8CA6C77BB3BF8B1DFC56"},
        {"120 a", Repeat('a', 120), "F34C1488385346A55709BA056DDD08280DD4C6D6"},
        {"256 a", Repeat('a', 256), "9C78512AD150C8B5D8918395AD0E5169397D2B62"},
    }});

// SHA-256 has the same 64-byte block and 8-byte length as SHA-1, so the lengths worth trying are
// the same; a digest here is 64 hex digits.
const bool kSha256 = RegisterEngineFacts({&ClassOf<THash_sha256>(), 28, "SHA256", 256,
    {
        {"empty", "", "E3B0C44298FC1C149AFBF4C8996FB92427AE41E4649B934CA495991B7852B855"},
        {"a", "a", "CA978112CA1BBDCAFAC231B39A23DC4DA786EFF8147C4E72B9807785AFEE48BB"},
        {"abc", "abc", "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD"},
        {"message digest", "message digest", "F7846F55CF23E14EEBEAB5B4E1550CAD5B509E3348FBC4EFA3A1413D393CB650"},
        {"alphabet", "abcdefghijklmnopqrstuvwxyz", "71C480DF93D6AE2F1EFAD1447C66C9525E316218CF51FC8D9ED832F2DAF18B73"},
        {"56 characters", kFips56, "248D6A61D20638B8E5C026930C3E6039A33CE45964FF2167F6ECEDD419DB06C1"},
        {"112 characters", kFips112, "CF5B16A778AF8380036CE59E7B0492370B249B11E8F07A51AFAC45037AFEE9D1"},
        {"55 a", Repeat('a', 55), "9F4390F8D30C2DD92EC9F095B65E2B9AE9B0A925A5258E241C9F1E910F734318"},
        {"56 a", Repeat('a', 56), "B35439A4AC6F0948B6D6F9E3C6AF0F5F590CE20F1BDE7090EF7970686EC6738A"},
        {"57 a", Repeat('a', 57), "F13B2D724659EB3BF47F2DD6AF1ACCC87B81F09F59F2B75E5C0BED6589DFE8C6"},
        {"63 a", Repeat('a', 63), "7D3E74A05D7DB15BCE4AD9EC0658EA98E3F06EEECF16B4C6FFF2DA457DDC2F34"},
        {"64 a", Repeat('a', 64), "FFE054FE7AE0CB6DC65C3AF9B61D5209F439851DB43D0BA5997337DF154668EB"},
        {"65 a", Repeat('a', 65), "635361C48BB9EAB14198E76EA8AB7F1A41685D6AD62AA9146D301D4F17EB0AE0"},
        {"119 a", Repeat('a', 119), "31EBA51C313A5C08226ADF18D4A359CFDFD8D2E816B13F4AF952F7EA6584DCFB"},
        {"120 a", Repeat('a', 120), "2F3D335432C70B580AF0E8E1B3674A7C020D683AA5F73AAAEDFDC55AF904C21C"},
        {"256 a", Repeat('a', 256), "02D7160D77E18C6447BE80C2E355C7ED4388545271702C50253B0914C65CE5FE"},
    }});

// With a 128-byte block and a 16-byte length the edge moves to 111 a (111 + 1 + 16 = 128), and 112
// a need a second block. 127 leaves room for the 0x80 byte alone, 128 for none of the padding, and
// 129 starts a second block with message text.
const bool kSha384 = RegisterEngineFacts({&ClassOf<THash_sha384>(), 29, "SHA384", 384,
    {
        {"empty", "",
            "38B060A751AC96384CD9327EB1B1E36A21FDB71114BE07434C0CC7BF63F6E1DA274EDEBFE76F65FBD51AD2F14898B95B"},
        {"a", "a",
            "54A59B9F22B0B80880D8427E548B7C23ABD873486E1F035DCE9CD697E85175033CAA88E6D57BC35EFAE0B5AFD3145F31"},
        {"abc", "abc",
            "CB00753F45A35E8BB5A03D699AC65007272C32AB0EDED1631A8B605A43FF5BED8086072BA1E7CC2358BAECA134C825A7"},
        {"message digest", "message digest",
            "473ED35167EC1F5D8E550368A3DB39BE54639F828868E9454C239FC8B52E3C61DBD0D8B4DE1390C256DCBB5D5FD99CD5"},
        {"56 characters", kFips56,
            "3391FDDDFC8DC7393707A65B1B4709397CF8B1D162AF05ABFE8F450DE5F36BC6B0455A8520BC4E6F5FE95B1FE3C8452B"},
        {"112 characters", kFips112,
            "09330C33F71147E83D192FC782CD1B4753111B173B3B05D22FA08086E3B0F712FCC7C71A557E2DB966C3E9FA91746039"},
        {"111 a", Repeat('a', 111),
            "3C37955051CB5C3026F94D551D5B5E2AC38D572AE4E07172085FED81F8466B8F90DC23A8FFCDEA0B8D8E58E8FDACC80A"},
        {"112 a", Repeat('a', 112),
            "187D4E07CB306103C69967BF544D0DFBE9042577599C73C330ABC0CB64C61236D5ED565EE19119D8C31779A38F791FCD"},
        {"113 a", Repeat('a', 113),
            "1D6BED01626682961B50DA078A6B1DA707C1DA0C8A0A3226F159235BD45ED724A0622FA6F39FD70007A6C72A5CDA43AE"},
        {"127 a", Repeat('a', 127),
            "9BD06B1763C2CF7AEF40E795DC65BC96D59C41B537F3AD72EBDEFD485476B5717C1AEB37C327FE9C1831B12B9EFD08AE"},
        {"128 a", Repeat('a', 128),
            "EDB12730A366098B3B2BEAC75A3BEF1B0969B15C48E2163C23D96994F8D1BEF760C7E27F3C464D3829F56C0D53808B0B"},
        {"129 a", Repeat('a', 129),
            "39B6F5A7B0E781DBC419F72E49B30EAAC10F2C98C4403BC610DA31067FD1B48F324138C8615D2B496D08D73D5E865326"},
        {"256 a", Repeat('a', 256),
            "EE89D91A5F594F72052C561E5C2458280439EAA77CC1352E27893931C6D9CE5D869FB8A024358C460ADC1AF9F4FE5B4A"},
    }});

// The lengths match the SHA-384 rows because the block and the length field are the same size.
// Each digest is 128 hex digits, written as two adjacent literals that the compiler joins.
const bool kSha512 = RegisterEngineFacts({&ClassOf<THash_sha512>(), 30, "SHA512", 512,
    {
        {"empty", "",
            "CF83E1357EEFB8BDF1542850D66D8007D620E4050B5715DC83F4A921D36CE9CE"
            "47D0D13C5D85F2B0FF8318D2877EEC2F63B931BD47417A81A538327AF927DA3E"},
        {"a", "a",
            "1F40FC92DA241694750979EE6CF582F2D5D7D28E18335DE05ABC54D0560E0F53"
            "02860C652BF08D560252AA5E74210546F369FBBBCE8C12CFC7957B2652FE9A75"},
        {"abc", "abc",
            "DDAF35A193617ABACC417349AE20413112E6FA4E89A97EA20A9EEEE64B55D39A"
            "2192992A274FC1A836BA3C23A3FEEBBD454D4423643CE80E2A9AC94FA54CA49F"},
        {"message digest", "message digest",
            "107DBF389D9E9F71A3A95F6C055B9251BC5268C2BE16D6C13492EA45B0199F33"
            "09E16455AB1E96118E8A905D5597B72038DDB372A89826046DE66687BB420E7C"},
        {"56 characters", kFips56,
            "204A8FC6DDA82F0A0CED7BEB8E08A41657C16EF468B228A8279BE331A703C335"
            "96FD15C13B1B07F9AA1D3BEA57789CA031AD85C7A71DD70354EC631238CA3445"},
        {"112 characters", kFips112,
            "8E959B75DAE313DA8CF4F72814FC143F8F7779C6EB9F7FA17299AEADB6889018"
            "501D289E4900F7E4331B99DEC4B5433AC7D329EEB6DD26545E96E55B874BE909"},
        {"111 a", Repeat('a', 111),
            "FA9121C7B32B9E01733D034CFC78CBF67F926C7ED83E82200EF8681819692176"
            "0B4BEFF48404DF811B953828274461673C68D04E297B0EB7B2B4D60FC6B566A2"},
        {"112 a", Repeat('a', 112),
            "C01D080EFD492776A1C43BD23DD99D0A2E626D481E16782E75D54C2503B5DC32"
            "BD05F0F1BA33E568B88FD2D970929B719ECBB152F58F130A407C8830604B70CA"},
        {"113 a", Repeat('a', 113),
            "55DDD8AC210A6E18BA1EE055AF84C966E0DBFF091C43580AE1BE703BDB85DA31"
            "ACF6948CF5BD90C55A20E5450F22FB89BD8D0085E39F85A86CC46ABBCA75E24D"},
        {"127 a", Repeat('a', 127),
            "828613968B501DC00A97E08C73B118AA8876C26B8AAC93DF128502AB360F91BA"
            "B50A51E088769A5C1EFF4782ACE147DCE3642554199876374291F5D921629502"},
        {"128 a", Repeat('a', 128),
            "B73D1929AA615934E61A871596B3F3B33359F42B8175602E89F7E06E5F658A24"
            "3667807ED300314B95CACDD579F3E33ABDFBE351909519A846D465C59582F321"},
        {"129 a", Repeat('a', 129),
            "4F681E0BD53CDA4B5A2041CC8A06F2EABDE44FB16C951FBD5B87702F07AEAB61"
            "1565B19C47FDE30587177EBB852E3971BBD8D3FD30DA18D71037DFBD98420429"},
        {"256 a", Repeat('a', 256),
            "6A9169EB662F136D87374070E8828B3E615A7ECA32A89446E9225B02832709BE"
            "095E635C824A2BB70213BA2EA0ABABAC0809827843992C851903B7AC0C136699"},
    }});

// No reference tool digests a message of 2^29 bytes or more cheaply, so the reference
// digests all have a zero high count. Here the count is set through the seam to a
// value whose every byte differs, and the last block is built by hand the way the
// standard lays it out: message, 0x80, zeros, the whole count most significant byte
// first in the last 8 or 16 bytes.
template <class T>
void ExpectLengthFieldHoldsTheWholeCount(TUint128 Count)
{
    using TTraits = typename T::TFramingTraits;
    using TWord = typename T::TWord;
    // These sizes are constants because they set the array lengths below.
    constexpr std::size_t kBlock = T::kBlockSize;
    constexpr std::size_t kDigestBytes = static_cast<std::size_t>(T::kIdentity.HashSize / 8);
    constexpr std::size_t kLengthBytes = TTraits::TCounter::kLengthBytes;
    const std::string Message = "abc";

    T E;
    E.Init();
    // This must come after Init and before the message, and it starts 24 bits low because "abc"
    // adds 3 * 8: 0x0102030405060700 becomes 0x0102030405060718. The starting value is not a whole
    // number of blocks, yet the block built below has the message at its first byte, so the test
    // relies on the buffer position not following the count.
    TEngineProbe::SetBitCount(E, Count - 8 * Message.size());
    E.UpdateFromString(Message);
    // Checked before Final, so that an error in adding up the count is not mistaken for one in
    // writing it out.
    ASSERT_EQ(TEngineProbe::BitCount(E), Count);
    std::uint8_t Digest[kDigestBytes];
    E.Final(Digest);

    // The empty braces zero the array, which supplies the zeros between the 0x80 byte and the
    // length.
    std::array<std::uint8_t, kBlock> Last{};
    std::copy(Message.begin(), Message.end(), Last.begin());
    Last[Message.size()] = 0x80;
    // The lowest byte goes last: for 0x0102030405060718 in a 64-byte block, Last[63] is 0x18 and
    // Last[56] is 0x01. With 16 length bytes the shift reaches 120, which is why Count is 128 bits
    // wide for every engine.
    for (std::size_t I = 0; I < kLengthBytes; ++I)
        Last[kBlock - 1 - I] = static_cast<std::uint8_t>(Count >> (8 * I));
    // auto makes a copy, so the compression below changes this State and not the class constant.
    // The block is compressed from the initial state because no earlier blocks were fed to the
    // engine, whatever its count says.
    auto State = T::kInitialState;
    // The compression routine comes from T's own traits, so this comparison is about the framing
    // of the last block; the reference digests above are what pin the compression itself.
    TTraits::Path().Block(State.data(), Last.data());
    std::uint8_t Expected[kDigestBytes];
    // Words are written most significant byte first. In SHA-256, I = 5 is byte 1 of word 1 and
    // takes a shift of 16. For SHA-384 the loop ends after 48 bytes, so the last two of the eight
    // state words are left out.
    for (std::size_t I = 0; I < kDigestBytes; ++I) {
        const std::size_t ByteOfWord = I % sizeof(TWord);
        Expected[I] = static_cast<std::uint8_t>(State[I / sizeof(TWord)] >> (8 * (sizeof(TWord) - 1 - ByteOfWord)));
    }
    // Comparing hex text lets a failure print both digests in full.
    EXPECT_EQ(BytesToHex(Digest, kDigestBytes), BytesToHex(Expected, kDigestBytes));
}

TEST(ShaLengthField, HighHalfOfTheCountIsWrittenBeforeTheLowHalf)
{
    // Both halves are nonzero and no two bytes agree, so a half that is dropped, repeated or
    // swapped changes the block. The value must also be a multiple of 8 and at least 24, since the
    // message's bits are taken off it first.
    const TUint128 Count64 = 0x0102030405060718;
    // The high half is widened before the shift, because shifting a 64-bit value by 64 is
    // undefined.
    const TUint128 Count128 = (TUint128{0x1112131415161718} << 64) | 0x2122232425262738;
    ExpectLengthFieldHoldsTheWholeCount<THash_sha1>(Count64);
    ExpectLengthFieldHoldsTheWholeCount<THash_sha256>(Count64);
    ExpectLengthFieldHoldsTheWholeCount<THash_sha384>(Count128);
    ExpectLengthFieldHoldsTheWholeCount<THash_sha512>(Count128);
}

TEST(Sha512Base, KeepsTheBaseDefaultsAndNeverStarts)
{
    // The class object and an instance made from it are both asked, as each has its own way of
    // answering: -1 stands for no id and no size, and the name is empty.
    const THashEngineClass& Class = ClassOf<THash_sha512base>();
    EXPECT_EQ(Class.ClassId(), -1);
    EXPECT_EQ(Class.ClassAlgorithm(), "");
    EXPECT_EQ(Class.ClassHashSize(), -1);
    EXPECT_FALSE(Class.SelfTest());

    std::unique_ptr<THashEngine> E(Class.Create(nullptr));
    // typeid on the dereferenced pointer gives the type of the object really created, not the
    // THashEngine it is held as.
    EXPECT_EQ(typeid(*E), typeid(THash_sha512base));
    // Addresses are compared, so this holds only if the instance returns the very object that
    // ClassOf gives.
    EXPECT_EQ(&E->ClassType(), &Class);
    EXPECT_EQ(E->Id(), -1);
    EXPECT_EQ(E->Algorithm(), "");
    EXPECT_EQ(E->HashSize(), -1);
    EXPECT_FALSE(E->SelfTest());

    // Its Init and Final are the base's and do nothing; its Update is the shared one,
    // which refuses an engine that was never started.
    std::uint8_t Digest[64];
    // The fill is a nonzero pattern so that a Final that wrote anything, even zeros, would show in
    // the loop below.
    std::fill(std::begin(Digest), std::end(Digest), 0xA5);
    E->Init();
    // Init has to run before this check and the Update after it: together they show that calling
    // Init does not make this class usable.
    EXPECT_FALSE(E->IsInitialized());
    EXPECT_THROW(E->Update("abc", 3), EHashEngine);
    EXPECT_NO_THROW(E->Final(Digest));
    // ASSERT ends the test at the first changed byte, where EXPECT could report the same fault 64
    // times.
    for (std::uint8_t B : Digest)
        ASSERT_EQ(B, 0xA5);
    EXPECT_NO_THROW(E->Wipe());
    // The pointer form of dynamic_cast gives null on a mismatch, which is checked before the
    // dereference below. The probe is handed the concrete type, not the THashEngine.
    const auto* Base = dynamic_cast<const THash_sha512base*>(E.get());
    ASSERT_NE(Base, nullptr);
    EXPECT_TRUE(TEngineProbe::AllZero(*Base));

    // The two engines built on it answer for themselves.
    THash_sha384 Sha384;
    // Going through a base reference shows that the answers come from the derived engine by
    // virtual call; without an override the size would be the base's -1 and not 384.
    THash_sha512base& AsBase = Sha384;
    EXPECT_EQ(&AsBase.ClassType(), &ClassOf<THash_sha384>());
    EXPECT_EQ(AsBase.HashSize(), 384);
}

} // namespace
} // namespace orvanta
