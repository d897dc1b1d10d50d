// The steps of MD4, MD5, RIPEMD-128 and RIPEMD-160, laid out as in the standards'
// tables, written once for one message (the single-stream engines) and for a word of
// many messages side by side (the lane kernels), so every lane runs exactly the
// engine's steps.
//
// No include guard: a file includes this inside its own anonymous namespace, after
// <cstdint> and after defining
//   ORVANTA_ROUND_FN  the attributes of every function here: always_inline, and for a
//                     lane kernel its target, so the rounds compile to that instruction
//                     set and no two instruction sets ever share a function;
//   TRoundWord        a 32-bit word (MdRoundsScalar.h) or one in every lane, with +,
//                     Rotl<S>, Constant(K) and the bit functions Choose(X, Y, Z) =
//                     X ? Y : Z, Pick(X, Y, Z) = Z ? X : Y, Majority, Parity and
//                     XorOrNot(X, Y, Z) = X ^ (Y | ~Z), each in the form that suits it
//                     best. In every step the first argument is the word computed last.

using TFn = TRoundWord (*)(TRoundWord, TRoundWord, TRoundWord);

// The chaining value of MD4 and MD5 after a block: the words before it plus the
// words after its steps.
ORVANTA_ROUND_FN void AddToChain(TRoundWord* State, TRoundWord A, TRoundWord B, TRoundWord C, TRoundWord D)
{
    // State must still hold the value from before the block here, so the block functions work on
    // copies and call this once, after their last step. The sums wrap at 2^32 in each lane.
    State[0] = State[0] + A;
    State[1] = State[1] + B;
    State[2] = State[2] + C;
    State[3] = State[3] + D;
}

namespace md4 {

// Selects bit by bit: Y where X has a 1, Z where it has a 0. The names F, G and H recur in md5
// with partly different meanings, which is why each algorithm has its own namespace.
ORVANTA_ROUND_FN TRoundWord F(TRoundWord X, TRoundWord Y, TRoundWord Z) { return Choose(X, Y, Z); }
// MD4's second round takes the majority of the three words; the G of md5 is a select and cannot
// stand in for it.
ORVANTA_ROUND_FN TRoundWord G(TRoundWord X, TRoundWord Y, TRoundWord Z) { return Majority(X, Y, Z); }
ORVANTA_ROUND_FN TRoundWord H(TRoundWord X, TRoundWord Y, TRoundWord Z) { return Parity(X, Y, Z); }

// The product is 1518500249.99 and is cut, not rounded: 0x5A827999 is 1518500249.
constexpr std::uint32_t kRound2 = 0x5A827999; // sqrt(2) * 2^30
// Cut in the same way, from 1859775393.37 to 1859775393.
constexpr std::uint32_t kRound3 = 0x6ED9EBA1; // sqrt(3) * 2^30

// a = (a + f(b, c, d) + x + k) <<< s
template <TFn Fn, std::uint32_t K, int S>
ORVANTA_ROUND_FN void Step(TRoundWord& A, TRoundWord B, TRoundWord C, TRoundWord D, TRoundWord X)
{
    // Decided at compile time, so a round without a constant carries no addition for it. X is the
    // step's own copy: the caller's message word stays unchanged for the later rounds that use it
    // again. Adding K to X first also keeps that addition out of the chain that runs through the
    // state words.
    if constexpr (K != 0)
        X = X + Constant(K);
    // B is the word the previous step wrote, so each step waits for the one before it. Only A
    // changes; the next call passes it in B's place.
    A = Rotl<S>(A + Fn(B, C, D) + X);
}

// State is four chaining words, updated in place. X is sixteen message words that are only read,
// and they must already be in TRoundWord form, with the byte order settled by the caller.
ORVANTA_ROUND_FN void Block(TRoundWord* State, const TRoundWord* X)
{
    // Working copies: State itself is left alone until AddToChain needs the old values.
    TRoundWord A = State[0], B = State[1], C = State[2], D = State[3];

    // Round 1 takes the message words in order. The names turn one place per step instead of the
    // values moving: the first call writes A, so the second passes D as the word to change and A
    // as the newest word. After four calls the pattern starts again, together with the shifts 3,
    // 7, 11, 19.
    Step<F, 0, 3>(A, B, C, D, X[0]);
    Step<F, 0, 7>(D, A, B, C, X[1]);
    Step<F, 0, 11>(C, D, A, B, X[2]);
    Step<F, 0, 19>(B, C, D, A, X[3]);
    Step<F, 0, 3>(A, B, C, D, X[4]);
    Step<F, 0, 7>(D, A, B, C, X[5]);
    Step<F, 0, 11>(C, D, A, B, X[6]);
    Step<F, 0, 19>(B, C, D, A, X[7]);
    Step<F, 0, 3>(A, B, C, D, X[8]);
    Step<F, 0, 7>(D, A, B, C, X[9]);
    Step<F, 0, 11>(C, D, A, B, X[10]);
    Step<F, 0, 19>(B, C, D, A, X[11]);
    Step<F, 0, 3>(A, B, C, D, X[12]);
    Step<F, 0, 7>(D, A, B, C, X[13]);
    Step<F, 0, 11>(C, D, A, B, X[14]);
    Step<F, 0, 19>(B, C, D, A, X[15]);

    // Round 2 reads the words as a 4 by 4 table, column by column: step i, counted from 0, takes
    // word 4 * (i mod 4) + i / 4, so step 6 takes 4 * 2 + 1 = 9.
    Step<G, kRound2, 3>(A, B, C, D, X[0]);
    Step<G, kRound2, 5>(D, A, B, C, X[4]);
    Step<G, kRound2, 9>(C, D, A, B, X[8]);
    Step<G, kRound2, 13>(B, C, D, A, X[12]);
    Step<G, kRound2, 3>(A, B, C, D, X[1]);
    Step<G, kRound2, 5>(D, A, B, C, X[5]);
    Step<G, kRound2, 9>(C, D, A, B, X[9]);
    Step<G, kRound2, 13>(B, C, D, A, X[13]);
    Step<G, kRound2, 3>(A, B, C, D, X[2]);
    Step<G, kRound2, 5>(D, A, B, C, X[6]);
    Step<G, kRound2, 9>(C, D, A, B, X[10]);
    Step<G, kRound2, 13>(B, C, D, A, X[14]);
    Step<G, kRound2, 3>(A, B, C, D, X[3]);
    Step<G, kRound2, 5>(D, A, B, C, X[7]);
    Step<G, kRound2, 9>(C, D, A, B, X[11]);
    Step<G, kRound2, 13>(B, C, D, A, X[15]);

    // Round 3 takes the word whose index is the step number with its four bits reversed: step 1
    // (0001) takes word 8 (1000), and step 11 (1011) takes word 13 (1101).
    Step<H, kRound3, 3>(A, B, C, D, X[0]);
    Step<H, kRound3, 9>(D, A, B, C, X[8]);
    Step<H, kRound3, 11>(C, D, A, B, X[4]);
    Step<H, kRound3, 15>(B, C, D, A, X[12]);
    Step<H, kRound3, 3>(A, B, C, D, X[2]);
    Step<H, kRound3, 9>(D, A, B, C, X[10]);
    Step<H, kRound3, 11>(C, D, A, B, X[6]);
    Step<H, kRound3, 15>(B, C, D, A, X[14]);
    Step<H, kRound3, 3>(A, B, C, D, X[1]);
    Step<H, kRound3, 9>(D, A, B, C, X[9]);
    Step<H, kRound3, 11>(C, D, A, B, X[5]);
    Step<H, kRound3, 15>(B, C, D, A, X[13]);
    Step<H, kRound3, 3>(A, B, C, D, X[3]);
    Step<H, kRound3, 9>(D, A, B, C, X[11]);
    Step<H, kRound3, 11>(C, D, A, B, X[7]);
    Step<H, kRound3, 15>(B, C, D, A, X[15]);

    // 48 steps are twelve full turns of four, so A to D stand at their own places again and line
    // up with State[0] to State[3].
    AddToChain(State, A, B, C, D);
}

} // namespace md4

namespace md5 {

ORVANTA_ROUND_FN TRoundWord F(TRoundWord X, TRoundWord Y, TRoundWord Z) { return Choose(X, Y, Z); }
// Here the last argument selects: X where Z has a 1, Y where it has a 0. It is F with the
// arguments turned, F(Z, X, Y).
ORVANTA_ROUND_FN TRoundWord G(TRoundWord X, TRoundWord Y, TRoundWord Z) { return Pick(X, Y, Z); }
ORVANTA_ROUND_FN TRoundWord H(TRoundWord X, TRoundWord Y, TRoundWord Z) { return Parity(X, Y, Z); }
// The first two arguments are swapped on purpose: XorOrNot(Y, X, Z) gives Y ^ (X | ~Z). With all
// three bits 0 the result is 0 ^ (0 | 1) = 1.
ORVANTA_ROUND_FN TRoundWord I(TRoundWord X, TRoundWord Y, TRoundWord Z) { return XorOrNot(Y, X, Z); }

// a = b + ((a + f(b, c, d) + x + t) <<< s)
template <TFn Fn, int S>
ORVANTA_ROUND_FN void Step(TRoundWord& A, TRoundWord B, TRoundWord C, TRoundWord D, TRoundWord X, std::uint32_t T)
{
    // Unlike MD4's step, B is added once more after the rotation. The brackets round X +
    // Constant(T) matter for speed only: that sum depends on no state word, so it can be ready
    // before the previous step has finished.
    A = B + Rotl<S>(A + Fn(B, C, D) + (X + Constant(T)));
}

// Takes State and X under the same terms as the MD4 block function, but runs four rounds of
// sixteen steps, and every step brings its own constant.
ORVANTA_ROUND_FN void Block(TRoundWord* State, const TRoundWord* X)
{
    TRoundWord A = State[0], B = State[1], C = State[2], D = State[3];

    // Round 1 takes the words in order with shifts 7, 12, 17, 22. A constant belongs to its step,
    // not to its message word, so a line cannot be moved without changing the digest.
    Step<F, 7>(A, B, C, D, X[0], 0xD76AA478);
    Step<F, 12>(D, A, B, C, X[1], 0xE8C7B756);
    Step<F, 17>(C, D, A, B, X[2], 0x242070DB);
    Step<F, 22>(B, C, D, A, X[3], 0xC1BDCEEE);
    Step<F, 7>(A, B, C, D, X[4], 0xF57C0FAF);
    Step<F, 12>(D, A, B, C, X[5], 0x4787C62A);
    Step<F, 17>(C, D, A, B, X[6], 0xA8304613);
    Step<F, 22>(B, C, D, A, X[7], 0xFD469501);
    Step<F, 7>(A, B, C, D, X[8], 0x698098D8);
    Step<F, 12>(D, A, B, C, X[9], 0x8B44F7AF);
    Step<F, 17>(C, D, A, B, X[10], 0xFFFF5BB1);
    Step<F, 22>(B, C, D, A, X[11], 0x895CD7BE);
    Step<F, 7>(A, B, C, D, X[12], 0x6B901122);
    Step<F, 12>(D, A, B, C, X[13], 0xFD987193);
    Step<F, 17>(C, D, A, B, X[14], 0xA679438E);
    Step<F, 22>(B, C, D, A, X[15], 0x49B40821);

    // Round 2 starts at word 1 and goes on by 5 modulo 16: 1, 6, 11, then 16, which wraps to 0.
    // Since 5 is odd, all sixteen words come up once.
    Step<G, 5>(A, B, C, D, X[1], 0xF61E2562);
    Step<G, 9>(D, A, B, C, X[6], 0xC040B340);
    Step<G, 14>(C, D, A, B, X[11], 0x265E5A51);
    Step<G, 20>(B, C, D, A, X[0], 0xE9B6C7AA);
    Step<G, 5>(A, B, C, D, X[5], 0xD62F105D);
    Step<G, 9>(D, A, B, C, X[10], 0x02441453);
    Step<G, 14>(C, D, A, B, X[15], 0xD8A1E681);
    Step<G, 20>(B, C, D, A, X[4], 0xE7D3FBC8);
    Step<G, 5>(A, B, C, D, X[9], 0x21E1CDE6);
    Step<G, 9>(D, A, B, C, X[14], 0xC33707D6);
    Step<G, 14>(C, D, A, B, X[3], 0xF4D50D87);
    Step<G, 20>(B, C, D, A, X[8], 0x455A14ED);
    Step<G, 5>(A, B, C, D, X[13], 0xA9E3E905);
    Step<G, 9>(D, A, B, C, X[2], 0xFCEFA3F8);
    Step<G, 14>(C, D, A, B, X[7], 0x676F02D9);
    Step<G, 20>(B, C, D, A, X[12], 0x8D2A4C8A);

    // Round 3 starts at word 5 and goes on by 3 modulo 16: 5, 8, 11, 14, then 17, which wraps to
    // 1.
    Step<H, 4>(A, B, C, D, X[5], 0xFFFA3942);
    Step<H, 11>(D, A, B, C, X[8], 0x8771F681);
    Step<H, 16>(C, D, A, B, X[11], 0x6D9D6122);
    Step<H, 23>(B, C, D, A, X[14], 0xFDE5380C);
    Step<H, 4>(A, B, C, D, X[1], 0xA4BEEA44);
    Step<H, 11>(D, A, B, C, X[4], 0x4BDECFA9);
    Step<H, 16>(C, D, A, B, X[7], 0xF6BB4B60);
    Step<H, 23>(B, C, D, A, X[10], 0xBEBFBC70);
    Step<H, 4>(A, B, C, D, X[13], 0x289B7EC6);
    Step<H, 11>(D, A, B, C, X[0], 0xEAA127FA);
    Step<H, 16>(C, D, A, B, X[3], 0xD4EF3085);
    Step<H, 23>(B, C, D, A, X[6], 0x04881D05);
    Step<H, 4>(A, B, C, D, X[9], 0xD9D4D039);
    Step<H, 11>(D, A, B, C, X[12], 0xE6DB99E5);
    Step<H, 16>(C, D, A, B, X[15], 0x1FA27CF8);
    Step<H, 23>(B, C, D, A, X[2], 0xC4AC5665);

    // Round 4 starts at word 0 and goes on by 7 modulo 16: 0, 7, 14, then 21, which wraps to 5.
    Step<I, 6>(A, B, C, D, X[0], 0xF4292244);
    Step<I, 10>(D, A, B, C, X[7], 0x432AFF97);
    Step<I, 15>(C, D, A, B, X[14], 0xAB9423A7);
    Step<I, 21>(B, C, D, A, X[5], 0xFC93A039);
    Step<I, 6>(A, B, C, D, X[12], 0x655B59C3);
    Step<I, 10>(D, A, B, C, X[3], 0x8F0CCC92);
    Step<I, 15>(C, D, A, B, X[10], 0xFFEFF47D);
    Step<I, 21>(B, C, D, A, X[1], 0x85845DD1);
    Step<I, 6>(A, B, C, D, X[8], 0x6FA87E4F);
    Step<I, 10>(D, A, B, C, X[15], 0xFE2CE6E0);
    Step<I, 15>(C, D, A, B, X[6], 0xA3014314);
    Step<I, 21>(B, C, D, A, X[13], 0x4E0811A1);
    Step<I, 6>(A, B, C, D, X[4], 0xF7537E82);
    Step<I, 10>(D, A, B, C, X[11], 0xBD3AF235);
    Step<I, 15>(C, D, A, B, X[2], 0x2AD7D2BB);
    Step<I, 21>(B, C, D, A, X[9], 0xEB86D391);

    // 64 steps are sixteen full turns of the four names, so each word is added to the chaining
    // word it was copied from.
    AddToChain(State, A, B, C, D);
}

} // namespace md5

namespace ripemd {

// The five boolean functions, by round of the left line; the right line takes them in
// the opposite order.
ORVANTA_ROUND_FN TRoundWord F1(TRoundWord X, TRoundWord Y, TRoundWord Z) { return Parity(X, Y, Z); }
// X selects: Y for a 1 bit, Z for a 0 bit.
ORVANTA_ROUND_FN TRoundWord F2(TRoundWord X, TRoundWord Y, TRoundWord Z) { return Choose(X, Y, Z); }
// The arguments are turned to fit XorOrNot: the result is Z ^ (X | ~Y), so Z is the word that
// enters by xor alone.
ORVANTA_ROUND_FN TRoundWord F3(TRoundWord X, TRoundWord Y, TRoundWord Z) { return XorOrNot(Z, X, Y); }
// Z selects: X for a 1 bit, Y for a 0 bit. This is F2 with its arguments turned, F2(Z, X, Y).
ORVANTA_ROUND_FN TRoundWord F4(TRoundWord X, TRoundWord Y, TRoundWord Z) { return Pick(X, Y, Z); }
// X ^ (Y | ~Z), with X entering by xor alone. Only the 160-bit function uses this one; the 128-bit
// function has four rounds and stops at F4.
ORVANTA_ROUND_FN TRoundWord F5(TRoundWord X, TRoundWord Y, TRoundWord Z) { return XorOrNot(X, Y, Z); }

} // namespace ripemd

namespace ripemd128 {

using namespace ripemd;
// Each line's step is MD4's: a = (a + f(b, c, d) + x + k) <<< s.
using md4::Step;

// Runs two lines of 64 steps over the same sixteen words, L names for the left line and R names
// for the right, and joins them only at the end. The left line goes through F1, F2, F3, F4 and the
// right through F4, F3, F2, F1.
ORVANTA_ROUND_FN void Block(TRoundWord* State, const TRoundWord* X)
{
    TRoundWord AL = State[0], BL = State[1], CL = State[2], DL = State[3];
    // Both lines start from the same chaining value; from here on they differ through functions,
    // constants and word order.
    TRoundWord AR = AL, BR = BL, CR = CL, DR = DL;

    // The two lines are independent: taking their steps in turn gives the processor
    // two dependency chains to overlap instead of one long one.

    Step<F1, 0x00000000, 11>(AL, BL, CL, DL, X[0]);
    // The right line's first round starts at word 5 and goes on by 9 modulo 16: 5, 14, then 23,
    // which wraps to 7. Within a round the shift goes with the message word and not with the line:
    // word 5 turns by 8 here and also in the left line below. This holds in every round and is a
    // quick check on an edited table.
    Step<F4, 0x50A28BE6, 8>(AR, BR, CR, DR, X[5]);
    Step<F1, 0x00000000, 14>(DL, AL, BL, CL, X[1]);
    Step<F4, 0x50A28BE6, 9>(DR, AR, BR, CR, X[14]);
    Step<F1, 0x00000000, 15>(CL, DL, AL, BL, X[2]);
    Step<F4, 0x50A28BE6, 9>(CR, DR, AR, BR, X[7]);
    Step<F1, 0x00000000, 12>(BL, CL, DL, AL, X[3]);
    Step<F4, 0x50A28BE6, 11>(BR, CR, DR, AR, X[0]);
    Step<F1, 0x00000000, 5>(AL, BL, CL, DL, X[4]);
    Step<F4, 0x50A28BE6, 13>(AR, BR, CR, DR, X[9]);
    Step<F1, 0x00000000, 8>(DL, AL, BL, CL, X[5]);
    Step<F4, 0x50A28BE6, 15>(DR, AR, BR, CR, X[2]);
    Step<F1, 0x00000000, 7>(CL, DL, AL, BL, X[6]);
    Step<F4, 0x50A28BE6, 15>(CR, DR, AR, BR, X[11]);
    Step<F1, 0x00000000, 9>(BL, CL, DL, AL, X[7]);
    Step<F4, 0x50A28BE6, 5>(BR, CR, DR, AR, X[4]);
    Step<F1, 0x00000000, 11>(AL, BL, CL, DL, X[8]);
    Step<F4, 0x50A28BE6, 7>(AR, BR, CR, DR, X[13]);
    Step<F1, 0x00000000, 13>(DL, AL, BL, CL, X[9]);
    Step<F4, 0x50A28BE6, 7>(DR, AR, BR, CR, X[6]);
    Step<F1, 0x00000000, 14>(CL, DL, AL, BL, X[10]);
    Step<F4, 0x50A28BE6, 8>(CR, DR, AR, BR, X[15]);
    Step<F1, 0x00000000, 15>(BL, CL, DL, AL, X[11]);
    Step<F4, 0x50A28BE6, 11>(BR, CR, DR, AR, X[8]);
    Step<F1, 0x00000000, 6>(AL, BL, CL, DL, X[12]);
    Step<F4, 0x50A28BE6, 14>(AR, BR, CR, DR, X[1]);
    Step<F1, 0x00000000, 7>(DL, AL, BL, CL, X[13]);
    Step<F4, 0x50A28BE6, 14>(DR, AR, BR, CR, X[10]);
    Step<F1, 0x00000000, 9>(CL, DL, AL, BL, X[14]);
    Step<F4, 0x50A28BE6, 12>(CR, DR, AR, BR, X[3]);
    Step<F1, 0x00000000, 8>(BL, CL, DL, AL, X[15]);
    Step<F4, 0x50A28BE6, 6>(BR, CR, DR, AR, X[12]);

    // The left line's order here, 7, 4, 13, 1 and so on, is also the rule for later rounds: put a
    // round's word number in as a position and read off the next round's word. The right line
    // began with word 5, and position 5 of this list holds 6, so its second round begins with word
    // 6.
    Step<F2, 0x5A827999, 7>(AL, BL, CL, DL, X[7]);
    Step<F3, 0x5C4DD124, 9>(AR, BR, CR, DR, X[6]);
    Step<F2, 0x5A827999, 6>(DL, AL, BL, CL, X[4]);
    Step<F3, 0x5C4DD124, 13>(DR, AR, BR, CR, X[11]);
    Step<F2, 0x5A827999, 8>(CL, DL, AL, BL, X[13]);
    Step<F3, 0x5C4DD124, 15>(CR, DR, AR, BR, X[3]);
    Step<F2, 0x5A827999, 13>(BL, CL, DL, AL, X[1]);
    Step<F3, 0x5C4DD124, 7>(BR, CR, DR, AR, X[7]);
    Step<F2, 0x5A827999, 11>(AL, BL, CL, DL, X[10]);
    Step<F3, 0x5C4DD124, 12>(AR, BR, CR, DR, X[0]);
    Step<F2, 0x5A827999, 9>(DL, AL, BL, CL, X[6]);
    Step<F3, 0x5C4DD124, 8>(DR, AR, BR, CR, X[13]);
    Step<F2, 0x5A827999, 7>(CL, DL, AL, BL, X[15]);
    Step<F3, 0x5C4DD124, 9>(CR, DR, AR, BR, X[5]);
    Step<F2, 0x5A827999, 15>(BL, CL, DL, AL, X[3]);
    Step<F3, 0x5C4DD124, 11>(BR, CR, DR, AR, X[10]);
    Step<F2, 0x5A827999, 7>(AL, BL, CL, DL, X[12]);
    Step<F3, 0x5C4DD124, 7>(AR, BR, CR, DR, X[14]);
    Step<F2, 0x5A827999, 12>(DL, AL, BL, CL, X[0]);
    Step<F3, 0x5C4DD124, 7>(DR, AR, BR, CR, X[15]);
    Step<F2, 0x5A827999, 15>(CL, DL, AL, BL, X[9]);
    Step<F3, 0x5C4DD124, 12>(CR, DR, AR, BR, X[8]);
    Step<F2, 0x5A827999, 9>(BL, CL, DL, AL, X[5]);
    Step<F3, 0x5C4DD124, 7>(BR, CR, DR, AR, X[12]);
    Step<F2, 0x5A827999, 11>(AL, BL, CL, DL, X[2]);
    Step<F3, 0x5C4DD124, 6>(AR, BR, CR, DR, X[4]);
    Step<F2, 0x5A827999, 7>(DL, AL, BL, CL, X[14]);
    Step<F3, 0x5C4DD124, 15>(DR, AR, BR, CR, X[9]);
    Step<F2, 0x5A827999, 13>(CL, DL, AL, BL, X[11]);
    Step<F3, 0x5C4DD124, 13>(CR, DR, AR, BR, X[1]);
    Step<F2, 0x5A827999, 12>(BL, CL, DL, AL, X[8]);
    Step<F3, 0x5C4DD124, 11>(BR, CR, DR, AR, X[2]);

    // The same rule again: the left line had word 7 first, and position 7 of the second round's
    // list is 3. F3 and F2 have now changed sides compared with the round before.
    Step<F3, 0x6ED9EBA1, 11>(AL, BL, CL, DL, X[3]);
    Step<F2, 0x6D703EF3, 9>(AR, BR, CR, DR, X[15]);
    Step<F3, 0x6ED9EBA1, 13>(DL, AL, BL, CL, X[10]);
    Step<F2, 0x6D703EF3, 7>(DR, AR, BR, CR, X[5]);
    Step<F3, 0x6ED9EBA1, 6>(CL, DL, AL, BL, X[14]);
    Step<F2, 0x6D703EF3, 15>(CR, DR, AR, BR, X[1]);
    Step<F3, 0x6ED9EBA1, 7>(BL, CL, DL, AL, X[4]);
    Step<F2, 0x6D703EF3, 11>(BR, CR, DR, AR, X[3]);
    Step<F3, 0x6ED9EBA1, 14>(AL, BL, CL, DL, X[9]);
    Step<F2, 0x6D703EF3, 8>(AR, BR, CR, DR, X[7]);
    Step<F3, 0x6ED9EBA1, 9>(DL, AL, BL, CL, X[15]);
    Step<F2, 0x6D703EF3, 6>(DR, AR, BR, CR, X[14]);
    Step<F3, 0x6ED9EBA1, 13>(CL, DL, AL, BL, X[8]);
    Step<F2, 0x6D703EF3, 6>(CR, DR, AR, BR, X[6]);
    Step<F3, 0x6ED9EBA1, 15>(BL, CL, DL, AL, X[1]);
    Step<F2, 0x6D703EF3, 14>(BR, CR, DR, AR, X[9]);
    Step<F3, 0x6ED9EBA1, 14>(AL, BL, CL, DL, X[2]);
    Step<F2, 0x6D703EF3, 12>(AR, BR, CR, DR, X[11]);
    Step<F3, 0x6ED9EBA1, 8>(DL, AL, BL, CL, X[7]);
    Step<F2, 0x6D703EF3, 13>(DR, AR, BR, CR, X[8]);
    Step<F3, 0x6ED9EBA1, 13>(CL, DL, AL, BL, X[0]);
    Step<F2, 0x6D703EF3, 5>(CR, DR, AR, BR, X[12]);
    Step<F3, 0x6ED9EBA1, 6>(BL, CL, DL, AL, X[6]);
    Step<F2, 0x6D703EF3, 14>(BR, CR, DR, AR, X[2]);
    Step<F3, 0x6ED9EBA1, 5>(AL, BL, CL, DL, X[13]);
    Step<F2, 0x6D703EF3, 13>(AR, BR, CR, DR, X[10]);
    Step<F3, 0x6ED9EBA1, 12>(DL, AL, BL, CL, X[11]);
    Step<F2, 0x6D703EF3, 13>(DR, AR, BR, CR, X[0]);
    Step<F3, 0x6ED9EBA1, 7>(CL, DL, AL, BL, X[5]);
    Step<F2, 0x6D703EF3, 7>(CR, DR, AR, BR, X[4]);
    Step<F3, 0x6ED9EBA1, 5>(BL, CL, DL, AL, X[12]);
    Step<F2, 0x6D703EF3, 5>(BR, CR, DR, AR, X[13]);

    // In this last round it is the right line that has no constant, as the left line had none in
    // the first; K = 0 removes the addition at compile time.
    Step<F4, 0x8F1BBCDC, 11>(AL, BL, CL, DL, X[1]);
    Step<F1, 0x00000000, 15>(AR, BR, CR, DR, X[8]);
    Step<F4, 0x8F1BBCDC, 12>(DL, AL, BL, CL, X[9]);
    Step<F1, 0x00000000, 5>(DR, AR, BR, CR, X[6]);
    Step<F4, 0x8F1BBCDC, 14>(CL, DL, AL, BL, X[11]);
    Step<F1, 0x00000000, 8>(CR, DR, AR, BR, X[4]);
    Step<F4, 0x8F1BBCDC, 15>(BL, CL, DL, AL, X[10]);
    Step<F1, 0x00000000, 11>(BR, CR, DR, AR, X[1]);
    Step<F4, 0x8F1BBCDC, 14>(AL, BL, CL, DL, X[0]);
    Step<F1, 0x00000000, 14>(AR, BR, CR, DR, X[3]);
    Step<F4, 0x8F1BBCDC, 15>(DL, AL, BL, CL, X[8]);
    Step<F1, 0x00000000, 14>(DR, AR, BR, CR, X[11]);
    Step<F4, 0x8F1BBCDC, 9>(CL, DL, AL, BL, X[12]);
    Step<F1, 0x00000000, 6>(CR, DR, AR, BR, X[15]);
    Step<F4, 0x8F1BBCDC, 8>(BL, CL, DL, AL, X[4]);
    Step<F1, 0x00000000, 14>(BR, CR, DR, AR, X[0]);
    Step<F4, 0x8F1BBCDC, 9>(AL, BL, CL, DL, X[13]);
    Step<F1, 0x00000000, 6>(AR, BR, CR, DR, X[5]);
    Step<F4, 0x8F1BBCDC, 14>(DL, AL, BL, CL, X[3]);
    Step<F1, 0x00000000, 9>(DR, AR, BR, CR, X[12]);
    Step<F4, 0x8F1BBCDC, 5>(CL, DL, AL, BL, X[7]);
    Step<F1, 0x00000000, 12>(CR, DR, AR, BR, X[2]);
    Step<F4, 0x8F1BBCDC, 6>(BL, CL, DL, AL, X[15]);
    Step<F1, 0x00000000, 9>(BR, CR, DR, AR, X[13]);
    Step<F4, 0x8F1BBCDC, 8>(AL, BL, CL, DL, X[14]);
    Step<F1, 0x00000000, 12>(AR, BR, CR, DR, X[9]);
    Step<F4, 0x8F1BBCDC, 6>(DL, AL, BL, CL, X[5]);
    Step<F1, 0x00000000, 5>(DR, AR, BR, CR, X[7]);
    Step<F4, 0x8F1BBCDC, 5>(CL, DL, AL, BL, X[6]);
    Step<F1, 0x00000000, 15>(CR, DR, AR, BR, X[10]);
    Step<F4, 0x8F1BBCDC, 12>(BL, CL, DL, AL, X[2]);
    Step<F1, 0x00000000, 8>(BR, CR, DR, AR, X[14]);

    // Crosswise combination of the two lines into the old chaining words.
    const TRoundWord T = State[1] + CL + DR;
    // Each chaining word is overwritten only after its old value has been read: State[1] went into
    // T, State[2] is read here before the next line replaces it, and so on. Reordering these lines
    // would mix new values into the sums.
    State[1] = State[2] + DL + AR;
    State[2] = State[3] + AL + BR;
    // Needs the old State[0], which is why the new one waits in T until the last line.
    State[3] = State[0] + BL + CR;
    State[0] = T;
}

} // namespace ripemd128

namespace ripemd160 {

using namespace ripemd;

// a = ((a + f(b, c, d) + x + k) <<< s) + e;  c = c <<< 10
template <TFn Fn, std::uint32_t K, int S>
ORVANTA_ROUND_FN void Step(TRoundWord& A, TRoundWord B, TRoundWord& C, TRoundWord D, TRoundWord E, TRoundWord X)
{
    // As in MD4's step, a zero constant costs nothing, and X is a copy, so the message word stays
    // as it was.
    if constexpr (K != 0)
        X = X + Constant(K);
    // E is added after the rotation, so it reaches the new A unturned. Fn must see C before its
    // own rotation, so this line has to stay ahead of the next.
    A = Rotl<S>(A + Fn(B, C, D) + X) + E;
    // C is a reference like A: a step changes two of the five words, and later steps see C in its
    // turned form.
    C = Rotl<10>(C);
}

// Works on five chaining words and runs two lines of 80 steps. In the first four rounds the word
// orders and shifts are those of ripemd128::Block; the step, the right line's functions and its
// fourth-round constant differ, and a fifth round is added.
ORVANTA_ROUND_FN void Block(TRoundWord* State, const TRoundWord* X)
{
    TRoundWord AL = State[0], BL = State[1], CL = State[2], DL = State[3], EL = State[4];
    // The right line gets its own copies, so neither line reads a word the other has written
    // before the final sums.
    TRoundWord AR = AL, BR = BL, CR = CL, DR = DL, ER = EL;

    // The two lines are independent: taking their steps in turn gives the processor
    // two dependency chains to overlap instead of one long one.

    Step<F1, 0x00000000, 11>(AL, BL, CL, DL, EL, X[0]);
    // The right line starts from F5 and works down to F1, while the left goes up from F1 to F5.
    Step<F5, 0x50A28BE6, 8>(AR, BR, CR, DR, ER, X[5]);
    // With five words the names come round after five steps: AL was just written, so it is passed
    // second, and EL is the word to change.
    Step<F1, 0x00000000, 14>(EL, AL, BL, CL, DL, X[1]);
    Step<F5, 0x50A28BE6, 9>(ER, AR, BR, CR, DR, X[14]);
    Step<F1, 0x00000000, 15>(DL, EL, AL, BL, CL, X[2]);
    Step<F5, 0x50A28BE6, 9>(DR, ER, AR, BR, CR, X[7]);
    Step<F1, 0x00000000, 12>(CL, DL, EL, AL, BL, X[3]);
    Step<F5, 0x50A28BE6, 11>(CR, DR, ER, AR, BR, X[0]);
    Step<F1, 0x00000000, 5>(BL, CL, DL, EL, AL, X[4]);
    Step<F5, 0x50A28BE6, 13>(BR, CR, DR, ER, AR, X[9]);
    Step<F1, 0x00000000, 8>(AL, BL, CL, DL, EL, X[5]);
    Step<F5, 0x50A28BE6, 15>(AR, BR, CR, DR, ER, X[2]);
    Step<F1, 0x00000000, 7>(EL, AL, BL, CL, DL, X[6]);
    Step<F5, 0x50A28BE6, 15>(ER, AR, BR, CR, DR, X[11]);
    Step<F1, 0x00000000, 9>(DL, EL, AL, BL, CL, X[7]);
    Step<F5, 0x50A28BE6, 5>(DR, ER, AR, BR, CR, X[4]);
    Step<F1, 0x00000000, 11>(CL, DL, EL, AL, BL, X[8]);
    Step<F5, 0x50A28BE6, 7>(CR, DR, ER, AR, BR, X[13]);
    Step<F1, 0x00000000, 13>(BL, CL, DL, EL, AL, X[9]);
    Step<F5, 0x50A28BE6, 7>(BR, CR, DR, ER, AR, X[6]);
    Step<F1, 0x00000000, 14>(AL, BL, CL, DL, EL, X[10]);
    Step<F5, 0x50A28BE6, 8>(AR, BR, CR, DR, ER, X[15]);
    Step<F1, 0x00000000, 15>(EL, AL, BL, CL, DL, X[11]);
    Step<F5, 0x50A28BE6, 11>(ER, AR, BR, CR, DR, X[8]);
    Step<F1, 0x00000000, 6>(DL, EL, AL, BL, CL, X[12]);
    Step<F5, 0x50A28BE6, 14>(DR, ER, AR, BR, CR, X[1]);
    Step<F1, 0x00000000, 7>(CL, DL, EL, AL, BL, X[13]);
    Step<F5, 0x50A28BE6, 14>(CR, DR, ER, AR, BR, X[10]);
    Step<F1, 0x00000000, 9>(BL, CL, DL, EL, AL, X[14]);
    Step<F5, 0x50A28BE6, 12>(BR, CR, DR, ER, AR, X[3]);
    Step<F1, 0x00000000, 8>(AL, BL, CL, DL, EL, X[15]);
    Step<F5, 0x50A28BE6, 6>(AR, BR, CR, DR, ER, X[12]);

    // A round's 16 steps are three turns of five and one step more, so each round opens one name
    // further on: this one with EL, the next with DL, then CL, then BL. Copying the opening order
    // of the first round would feed the wrong words to every step after it.
    Step<F2, 0x5A827999, 7>(EL, AL, BL, CL, DL, X[7]);
    Step<F4, 0x5C4DD124, 9>(ER, AR, BR, CR, DR, X[6]);
    Step<F2, 0x5A827999, 6>(DL, EL, AL, BL, CL, X[4]);
    Step<F4, 0x5C4DD124, 13>(DR, ER, AR, BR, CR, X[11]);
    Step<F2, 0x5A827999, 8>(CL, DL, EL, AL, BL, X[13]);
    Step<F4, 0x5C4DD124, 15>(CR, DR, ER, AR, BR, X[3]);
    Step<F2, 0x5A827999, 13>(BL, CL, DL, EL, AL, X[1]);
    Step<F4, 0x5C4DD124, 7>(BR, CR, DR, ER, AR, X[7]);
    Step<F2, 0x5A827999, 11>(AL, BL, CL, DL, EL, X[10]);
    Step<F4, 0x5C4DD124, 12>(AR, BR, CR, DR, ER, X[0]);
    Step<F2, 0x5A827999, 9>(EL, AL, BL, CL, DL, X[6]);
    Step<F4, 0x5C4DD124, 8>(ER, AR, BR, CR, DR, X[13]);
    Step<F2, 0x5A827999, 7>(DL, EL, AL, BL, CL, X[15]);
    Step<F4, 0x5C4DD124, 9>(DR, ER, AR, BR, CR, X[5]);
    Step<F2, 0x5A827999, 15>(CL, DL, EL, AL, BL, X[3]);
    Step<F4, 0x5C4DD124, 11>(CR, DR, ER, AR, BR, X[10]);
    Step<F2, 0x5A827999, 7>(BL, CL, DL, EL, AL, X[12]);
    Step<F4, 0x5C4DD124, 7>(BR, CR, DR, ER, AR, X[14]);
    Step<F2, 0x5A827999, 12>(AL, BL, CL, DL, EL, X[0]);
    Step<F4, 0x5C4DD124, 7>(AR, BR, CR, DR, ER, X[15]);
    Step<F2, 0x5A827999, 15>(EL, AL, BL, CL, DL, X[9]);
    Step<F4, 0x5C4DD124, 12>(ER, AR, BR, CR, DR, X[8]);
    Step<F2, 0x5A827999, 9>(DL, EL, AL, BL, CL, X[5]);
    Step<F4, 0x5C4DD124, 7>(DR, ER, AR, BR, CR, X[12]);
    Step<F2, 0x5A827999, 11>(CL, DL, EL, AL, BL, X[2]);
    Step<F4, 0x5C4DD124, 6>(CR, DR, ER, AR, BR, X[4]);
    Step<F2, 0x5A827999, 7>(BL, CL, DL, EL, AL, X[14]);
    Step<F4, 0x5C4DD124, 15>(BR, CR, DR, ER, AR, X[9]);
    Step<F2, 0x5A827999, 13>(AL, BL, CL, DL, EL, X[11]);
    Step<F4, 0x5C4DD124, 13>(AR, BR, CR, DR, ER, X[1]);
    Step<F2, 0x5A827999, 12>(EL, AL, BL, CL, DL, X[8]);
    Step<F4, 0x5C4DD124, 11>(ER, AR, BR, CR, DR, X[2]);

    // The middle round is where the two lines meet: both use F3, and only constant, word order and
    // shifts tell them apart. Swapping the constants of a pair would still compile and give a
    // wrong digest.
    Step<F3, 0x6ED9EBA1, 11>(DL, EL, AL, BL, CL, X[3]);
    Step<F3, 0x6D703EF3, 9>(DR, ER, AR, BR, CR, X[15]);
    Step<F3, 0x6ED9EBA1, 13>(CL, DL, EL, AL, BL, X[10]);
    Step<F3, 0x6D703EF3, 7>(CR, DR, ER, AR, BR, X[5]);
    Step<F3, 0x6ED9EBA1, 6>(BL, CL, DL, EL, AL, X[14]);
    Step<F3, 0x6D703EF3, 15>(BR, CR, DR, ER, AR, X[1]);
    Step<F3, 0x6ED9EBA1, 7>(AL, BL, CL, DL, EL, X[4]);
    Step<F3, 0x6D703EF3, 11>(AR, BR, CR, DR, ER, X[3]);
    Step<F3, 0x6ED9EBA1, 14>(EL, AL, BL, CL, DL, X[9]);
    Step<F3, 0x6D703EF3, 8>(ER, AR, BR, CR, DR, X[7]);
    Step<F3, 0x6ED9EBA1, 9>(DL, EL, AL, BL, CL, X[15]);
    Step<F3, 0x6D703EF3, 6>(DR, ER, AR, BR, CR, X[14]);
    Step<F3, 0x6ED9EBA1, 13>(CL, DL, EL, AL, BL, X[8]);
    Step<F3, 0x6D703EF3, 6>(CR, DR, ER, AR, BR, X[6]);
    Step<F3, 0x6ED9EBA1, 15>(BL, CL, DL, EL, AL, X[1]);
    Step<F3, 0x6D703EF3, 14>(BR, CR, DR, ER, AR, X[9]);
    Step<F3, 0x6ED9EBA1, 14>(AL, BL, CL, DL, EL, X[2]);
    Step<F3, 0x6D703EF3, 12>(AR, BR, CR, DR, ER, X[11]);
    Step<F3, 0x6ED9EBA1, 8>(EL, AL, BL, CL, DL, X[7]);
    Step<F3, 0x6D703EF3, 13>(ER, AR, BR, CR, DR, X[8]);
    Step<F3, 0x6ED9EBA1, 13>(DL, EL, AL, BL, CL, X[0]);
    Step<F3, 0x6D703EF3, 5>(DR, ER, AR, BR, CR, X[12]);
    Step<F3, 0x6ED9EBA1, 6>(CL, DL, EL, AL, BL, X[6]);
    Step<F3, 0x6D703EF3, 14>(CR, DR, ER, AR, BR, X[2]);
    Step<F3, 0x6ED9EBA1, 5>(BL, CL, DL, EL, AL, X[13]);
    Step<F3, 0x6D703EF3, 13>(BR, CR, DR, ER, AR, X[10]);
    Step<F3, 0x6ED9EBA1, 12>(AL, BL, CL, DL, EL, X[11]);
    Step<F3, 0x6D703EF3, 13>(AR, BR, CR, DR, ER, X[0]);
    Step<F3, 0x6ED9EBA1, 7>(EL, AL, BL, CL, DL, X[5]);
    Step<F3, 0x6D703EF3, 7>(ER, AR, BR, CR, DR, X[4]);
    Step<F3, 0x6ED9EBA1, 5>(DL, EL, AL, BL, CL, X[12]);
    Step<F3, 0x6D703EF3, 5>(DR, ER, AR, BR, CR, X[13]);

    // The right line has a constant here, where ripemd128 has none, and uses F2 instead of F1.
    Step<F4, 0x8F1BBCDC, 11>(CL, DL, EL, AL, BL, X[1]);
    Step<F2, 0x7A6D76E9, 15>(CR, DR, ER, AR, BR, X[8]);
    Step<F4, 0x8F1BBCDC, 12>(BL, CL, DL, EL, AL, X[9]);
    Step<F2, 0x7A6D76E9, 5>(BR, CR, DR, ER, AR, X[6]);
    Step<F4, 0x8F1BBCDC, 14>(AL, BL, CL, DL, EL, X[11]);
    Step<F2, 0x7A6D76E9, 8>(AR, BR, CR, DR, ER, X[4]);
    Step<F4, 0x8F1BBCDC, 15>(EL, AL, BL, CL, DL, X[10]);
    Step<F2, 0x7A6D76E9, 11>(ER, AR, BR, CR, DR, X[1]);
    Step<F4, 0x8F1BBCDC, 14>(DL, EL, AL, BL, CL, X[0]);
    Step<F2, 0x7A6D76E9, 14>(DR, ER, AR, BR, CR, X[3]);
    Step<F4, 0x8F1BBCDC, 15>(CL, DL, EL, AL, BL, X[8]);
    Step<F2, 0x7A6D76E9, 14>(CR, DR, ER, AR, BR, X[11]);
    Step<F4, 0x8F1BBCDC, 9>(BL, CL, DL, EL, AL, X[12]);
    Step<F2, 0x7A6D76E9, 6>(BR, CR, DR, ER, AR, X[15]);
    Step<F4, 0x8F1BBCDC, 8>(AL, BL, CL, DL, EL, X[4]);
    Step<F2, 0x7A6D76E9, 14>(AR, BR, CR, DR, ER, X[0]);
    Step<F4, 0x8F1BBCDC, 9>(EL, AL, BL, CL, DL, X[13]);
    Step<F2, 0x7A6D76E9, 6>(ER, AR, BR, CR, DR, X[5]);
    Step<F4, 0x8F1BBCDC, 14>(DL, EL, AL, BL, CL, X[3]);
    Step<F2, 0x7A6D76E9, 9>(DR, ER, AR, BR, CR, X[12]);
    Step<F4, 0x8F1BBCDC, 5>(CL, DL, EL, AL, BL, X[7]);
    Step<F2, 0x7A6D76E9, 12>(CR, DR, ER, AR, BR, X[2]);
    Step<F4, 0x8F1BBCDC, 6>(BL, CL, DL, EL, AL, X[15]);
    Step<F2, 0x7A6D76E9, 9>(BR, CR, DR, ER, AR, X[13]);
    Step<F4, 0x8F1BBCDC, 8>(AL, BL, CL, DL, EL, X[14]);
    Step<F2, 0x7A6D76E9, 12>(AR, BR, CR, DR, ER, X[9]);
    Step<F4, 0x8F1BBCDC, 6>(EL, AL, BL, CL, DL, X[5]);
    Step<F2, 0x7A6D76E9, 5>(ER, AR, BR, CR, DR, X[7]);
    Step<F4, 0x8F1BBCDC, 5>(DL, EL, AL, BL, CL, X[6]);
    Step<F2, 0x7A6D76E9, 15>(DR, ER, AR, BR, CR, X[10]);
    Step<F4, 0x8F1BBCDC, 12>(CL, DL, EL, AL, BL, X[2]);
    Step<F2, 0x7A6D76E9, 8>(CR, DR, ER, AR, BR, X[14]);

    // The fifth round's words follow from the fourth's by the same rule: the left line had word 1
    // first, and position 1 of the second round's left list is 4. The right line ends on F1
    // without a constant, mirroring the left line's first round.
    Step<F5, 0xA953FD4E, 9>(BL, CL, DL, EL, AL, X[4]);
    Step<F1, 0x00000000, 8>(BR, CR, DR, ER, AR, X[12]);
    Step<F5, 0xA953FD4E, 15>(AL, BL, CL, DL, EL, X[0]);
    Step<F1, 0x00000000, 5>(AR, BR, CR, DR, ER, X[15]);
    Step<F5, 0xA953FD4E, 5>(EL, AL, BL, CL, DL, X[5]);
    Step<F1, 0x00000000, 12>(ER, AR, BR, CR, DR, X[10]);
    Step<F5, 0xA953FD4E, 11>(DL, EL, AL, BL, CL, X[9]);
    Step<F1, 0x00000000, 9>(DR, ER, AR, BR, CR, X[4]);
    Step<F5, 0xA953FD4E, 6>(CL, DL, EL, AL, BL, X[7]);
    Step<F1, 0x00000000, 12>(CR, DR, ER, AR, BR, X[1]);
    Step<F5, 0xA953FD4E, 8>(BL, CL, DL, EL, AL, X[12]);
    Step<F1, 0x00000000, 5>(BR, CR, DR, ER, AR, X[5]);
    Step<F5, 0xA953FD4E, 13>(AL, BL, CL, DL, EL, X[2]);
    Step<F1, 0x00000000, 14>(AR, BR, CR, DR, ER, X[8]);
    Step<F5, 0xA953FD4E, 12>(EL, AL, BL, CL, DL, X[10]);
    Step<F1, 0x00000000, 6>(ER, AR, BR, CR, DR, X[7]);
    Step<F5, 0xA953FD4E, 5>(DL, EL, AL, BL, CL, X[14]);
    Step<F1, 0x00000000, 8>(DR, ER, AR, BR, CR, X[6]);
    Step<F5, 0xA953FD4E, 12>(CL, DL, EL, AL, BL, X[1]);
    Step<F1, 0x00000000, 13>(CR, DR, ER, AR, BR, X[2]);
    Step<F5, 0xA953FD4E, 13>(BL, CL, DL, EL, AL, X[3]);
    Step<F1, 0x00000000, 6>(BR, CR, DR, ER, AR, X[13]);
    Step<F5, 0xA953FD4E, 14>(AL, BL, CL, DL, EL, X[8]);
    Step<F1, 0x00000000, 5>(AR, BR, CR, DR, ER, X[14]);
    Step<F5, 0xA953FD4E, 11>(EL, AL, BL, CL, DL, X[11]);
    Step<F1, 0x00000000, 15>(ER, AR, BR, CR, DR, X[0]);
    Step<F5, 0xA953FD4E, 8>(DL, EL, AL, BL, CL, X[6]);
    Step<F1, 0x00000000, 13>(DR, ER, AR, BR, CR, X[3]);
    Step<F5, 0xA953FD4E, 5>(CL, DL, EL, AL, BL, X[15]);
    Step<F1, 0x00000000, 11>(CR, DR, ER, AR, BR, X[9]);
    Step<F5, 0xA953FD4E, 6>(BL, CL, DL, EL, AL, X[13]);
    Step<F1, 0x00000000, 11>(BR, CR, DR, ER, AR, X[11]);

    // Crosswise combination of the two lines into the old chaining words.
    const TRoundWord T = State[1] + CL + DR;
    // After 80 steps, sixteen turns of five, the names are home again. Each sum takes the next
    // chaining word, the left word one place further and the right word one further still:
    // State[1] gets old State[2], DL and ER. As each old word is read before it is replaced, the
    // order of the lines matters.
    State[1] = State[2] + DL + ER;
    State[2] = State[3] + EL + AR;
    State[3] = State[4] + AL + BR;
    // The indices wrap here, so this line needs the old State[0]; storing T any earlier would
    // destroy it.
    State[4] = State[0] + BL + CR;
    State[0] = T;
}

} // namespace ripemd160
