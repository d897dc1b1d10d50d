#pragma once

// The checksum lists that lie beside a downloaded file: "dl.iso.sha256", "SHA256SUMS",
// "Fedora-...-CHECKSUM" in the folder of dl.iso. Finding them gives, for each list that
// names the file, its name in the folder and what its lines say about the file, in the
// form the pasted-text judge takes (PastedDigests.h), so that comparing with a list
// beside the file says what pasting that list would say.
//
// The lists looked for, by name, the suffixes and list names without regard to case
// (NAME is the file's own name, byte for byte):
//   NAME.md5  NAME.sha1  NAME.sha256  NAME.sha512, each also with "sum" after it;
//   NAME.DIGESTS  NAME.CHECKSUM, and NAME.b2 and NAME.b3 once the registry has an engine
//   answering to "b2" or "b3";
//   MD5SUMS  SHA1SUMS  SHA256SUMS  SHA512SUMS  B2SUMS;
//   md5sums.txt  sha256sums.txt  sha512sums.txt  b2sums.txt;
//   CHECKSUM  CHECKSUMS  *-CHECKSUM.
// The folder is listed once; each candidate is opened relative to the folder without
// waiting, and only what the open descriptor shows to be a regular file of at most
// 1 MiB is read. A symbolic link is followed, as a checker given the list's name would
// (mirrors publish "latest-CHECKSUM" and the like as links); what it leads to is judged
// from the descriptor like anything else, so it can neither hang the search nor make it
// read a device. Anything else, larger, unreadable or naming the file on no line is
// passed over without a word.
//
// Lines are read as orvanta-sum -c reads them (ChecksumText.h): every form it reads,
// one column form per list, '\r' before the newline dropped.
//
// A list that names the file and is signed, inline (a clearsigned list) or by a detached
// signature beside it (LIST.gpg, .sign, .asc, .sig), has its signature checked with gpgv
// (Signature.h) on the very bytes read, and its verdict is said with every comparison.
// Its lines are then those gpgv gives as signed, never this reader's own cut of the
// armour; a signature that does not match, or could not be checked, leaves no line to
// compare at all. A list that names the file only outside its signed part says so
// instead of giving lines.
// A line names the file when:
//   - its name has no '/': the name equals the file's name, byte for byte;
//   - else: the name, resolved against the list's folder (the file's folder), is the
//     file's full name, both taken lexically with "." parts and repeated slashes
//     dropped ("./dl.iso", "/srv/mirror/dl.iso"). A name with a ".." part names no file
//     here: through a symbolic link, "sub/../dl.iso" can be another file than the one
//     beside the list, and a line read for the wrong file would give a false verdict.
// The algorithm of a line: the tag of a tagged line; for a two-column line, the one a
// comment above names ("# SHA512 HASH", as in DIGESTS files that mix BLAKE2b and
// SHA-512 digests of one length), else the one the list's name names ("SHA256SUMS"),
// else every engine of the digest's length. A line under an algorithm no engine here
// computes (UnknownAlgorithms.h; "B2SUMS" today) is never compared under another.
//
// Thread safety: FindBesideLists keeps no state between calls and shares none with
// other threads (constant tables aside); it may run on any thread, on several at once.
// It reads the file system and runs gpgv for a signed list, and may take as long as the
// folder's disk and gpgv do, so a window calls it off its GUI thread.

#include "PastedDigests.h"
#include "Signature.h"
#include "engine/Registry.h"

#include <string>
#include <string_view>
#include <vector>

namespace orvanta {

struct TBesideList {
    // The list's name as it is in the folder, raw bytes ("SHA256SUMS").
    std::string FileName;
    // The list's lines naming the file, for JudgePasted: one group, one claim per line,
    // each claim one digest and the engines that may have made it. Problem is set (and
    // Groups empty) when every such line is under an algorithm not computed here, when
    // the signature refuses the list, or when no signed line names the file. Notes say
    // the signature's verdict.
    TPastedDigests Digests;
    // The list's signature: NotSigned when it has none.
    TSignatureVerdict Signature;
};

// FileName: the chosen file's absolute name, raw bytes (any encoding). Chosen: the
// algorithm the window's list is on, as for ReadPastedDigests. The lists beside the file
// that name it: those named after the file first, then those named after an algorithm
// ("SHA256SUMS"), then "*-CHECKSUM", then "CHECKSUM" and "CHECKSUMS"; by name, byte
// order, within each. Empty when the folder cannot be read. Signature: the keyrings and
// verifier a signed list is checked with.
std::vector<TBesideList> FindBesideLists(
    std::string_view FileName, const TEngineEntry& Chosen, const TSignatureOptions& Signature = {});

enum class TBesideVerdict {
    Match,  // a line gives this digest for the file, and no line of this algorithm differs
    Differ, // a line that can only mean this algorithm gives another digest for the file
    NoLine, // no line gives the file's digest under this algorithm
};

// What List says about the file's digest by Engine (hex, either case). A line whose
// length several engines share (32 digits: MD4, MD5, RIPEMD-128), in a list that does
// not say which, matches when it gives this digest, but does not differ when it gives
// another: it may be another algorithm's; JudgePasted, with every candidate computed,
// decides it. Such a line alone gives NoLine.
TBesideVerdict BesideListSays(const TBesideList& List, const TEngineEntry& Engine, std::string_view DigestHex);

// Whether a file called BaseName is named as checksum lists are: a name the search beside
// a file looks for, for any file ("dl.iso.sha256", "SHA256SUMS", "b2sums.txt",
// "Fedora-40-CHECKSUM"), or NAME.ALG for an algorithm of the registry ("photos.sha384",
// "photos.ripemd160", with or without "sum" after it), as lists of one file or of a
// folder are saved. The name only; whether the text reads as a list is another question.
bool IsChecksumListName(std::string_view BaseName);

} // namespace orvanta
