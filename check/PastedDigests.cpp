#include "PastedDigests.h"

#include "ChecksumText.h"
#include "DigestCompare.h"

#include "engine/UnknownAlgorithms.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <optional>
#include <set>

namespace orvanta {

namespace {

bool IsBlank(char C) noexcept
{
    return C == ' ' || C == '\t';
}

bool IsSpace(char C) noexcept
{
    return IsBlank(C) || C == '\n' || C == '\r' || C == '\v' || C == '\f';
}

char Lower(char C) noexcept
{
    return C >= 'A' && C <= 'Z' ? static_cast<char>(C - 'A' + 'a') : C;
}

bool IsAlnum(char C) noexcept
{
    return (C >= '0' && C <= '9') || (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z');
}

std::string_view Trim(std::string_view Text) noexcept
{
    while (!Text.empty() && IsSpace(Text.front()))
        Text.remove_prefix(1);
    while (!Text.empty() && IsSpace(Text.back()))
        Text.remove_suffix(1);
    return Text;
}

// Web pages set digests with characters of their own: spaces of every width, quotes of
// every language, and invisible marks a browser copies along (soft hyphen, zero-width
// space, word joiner). In UTF-8, as pasted text comes; every other byte stays as it is,
// so a name that is not UTF-8 goes through unchanged.
std::string Plain(std::string_view Text)
{
    struct TReplace {
        std::string_view From;
        std::string_view To;
    };
    static constexpr TReplace kReplace[] = {
        {"\xC2\xAD", ""}, {"\xE2\x80\x8B", ""}, {"\xE2\x80\x8C", ""}, {"\xE2\x80\x8D", ""}, {"\xE2\x81\xA0", ""},
        {"\xEF\xBB\xBF", ""}, {"\xC2\xA0", " "}, {"\xE2\x80\x80", " "}, {"\xE2\x80\x81", " "}, {"\xE2\x80\x82", " "},
        {"\xE2\x80\x83", " "}, {"\xE2\x80\x84", " "}, {"\xE2\x80\x85", " "}, {"\xE2\x80\x86", " "},
        {"\xE2\x80\x87", " "}, {"\xE2\x80\x88", " "}, {"\xE2\x80\x89", " "}, {"\xE2\x80\x8A", " "},
        {"\xE2\x80\xAF", " "}, {"\xE2\x81\x9F", " "}, {"\xE3\x80\x80", " "}, {"\xE2\x80\x98", "'"},
        {"\xE2\x80\x99", "'"}, {"\xE2\x80\x9A", "'"}, {"\xE2\x80\x9B", "'"}, {"\xE2\x80\x9C", "\""},
        {"\xE2\x80\x9D", "\""}, {"\xE2\x80\x9E", "\""}, {"\xE2\x80\x9F", "\""}, {"\xC2\xAB", "\""},
        {"\xC2\xBB", "\""}, {"\xE2\x80\xB9", "\""}, {"\xE2\x80\xBA", "\""}};
    std::string Out;
    Out.reserve(Text.size());
    for (std::size_t I = 0; I < Text.size();) {
        const auto Hit = std::find_if(std::begin(kReplace), std::end(kReplace),
            [&](const TReplace& R) { return Text.substr(I, R.From.size()) == R.From; });
        if (Hit != std::end(kReplace)) {
            Out += Hit->To;
            I += Hit->From.size();
        } else {
            Out += Text[I++];
        }
    }
    return Out;
}

std::vector<std::string_view> SplitLines(std::string_view Text)
{
    std::vector<std::string_view> Lines;
    while (!Text.empty()) {
        const std::size_t End = std::min(Text.find('\n'), Text.size());
        std::string_view Line = Text.substr(0, End);
        if (!Line.empty() && Line.back() == '\r')
            Line.remove_suffix(1);
        Lines.push_back(Line);
        Text.remove_prefix(std::min(End + 1, Text.size()));
    }
    return Lines;
}

// Hex groups: digits with runs of blanks, colons or dashes between them. The groups as
// written by whitespace ("chunks"), each the digits of one blank-separated token.
std::optional<std::vector<std::string>> HexChunks(std::string_view Text)
{
    if (Text.empty() || !IsHexDigit(Text.front()) || !IsHexDigit(Text.back()))
        return std::nullopt;
    std::vector<std::string> Chunks(1);
    for (const char C : Text) {
        if (IsHexDigit(C)) {
            Chunks.back() += C;
        } else if (IsBlank(C)) {
            if (!Chunks.back().empty())
                Chunks.emplace_back();
        } else if (C != ':' && C != '-') {
            return std::nullopt;
        }
    }
    return Chunks;
}

// What surrounds a digest where it is quoted or set in a sentence.
std::string_view Unwrap(std::string_view Text) noexcept
{
    constexpr std::string_view kAround = ".,;!'\"`()[]{}<>*|";
    for (;;) {
        Text = Trim(Text);
        const std::size_t Before = Text.size();
        while (!Text.empty() && kAround.find(Text.back()) != std::string_view::npos)
            Text.remove_suffix(1);
        while (!Text.empty() && kAround.find(Text.front()) != std::string_view::npos)
            Text.remove_prefix(1);
        if (Text.size() == Before)
            return Text;
    }
}

using TAlgorithm = TNamedAlgorithm;

// What a name in pasted text means: as the registry and its neighbour say, once the
// quotes and brackets around it are off, or the name of a tool or its list.
TAlgorithm PastedAlgorithmCalled(std::string_view Name)
{
    Name = Unwrap(Name);
    if (const TAlgorithm Named = AlgorithmCalled(Name))
        return Named;
    // The names of the tools and of their lists: "sha256sum", "sha256sums", "b2sums".
    for (const std::string_view Suffix : {"sums", "sum"}) {
        if (Name.size() > Suffix.size()) {
            std::string Lowered(Name);
            std::transform(Lowered.begin(), Lowered.end(), Lowered.begin(), Lower);
            if (Lowered.ends_with(Suffix))
                return PastedAlgorithmCalled(Name.substr(0, Name.size() - Suffix.size()));
        }
    }
    return {};
}

// The algorithm a label names: the whole label ("SHA256"), the part in parentheses
// ("Checksum (SHA-256)"), or one of its words ("SHA-256 checksum").
TAlgorithm LabelledAlgorithm(std::string_view Label)
{
    Label = Trim(Label);
    if (const TAlgorithm Named = PastedAlgorithmCalled(Label))
        return Named;
    const std::size_t Open = Label.find('(');
    const std::size_t Close = Label.rfind(')');
    if (Open != std::string_view::npos && Close != std::string_view::npos && Open < Close)
        if (const TAlgorithm Named = PastedAlgorithmCalled(Trim(Label.substr(Open + 1, Close - Open - 1))))
            return Named;
    while (!Label.empty()) {
        const std::size_t End = std::min(Label.find_first_of(" \t"), Label.size());
        if (const TAlgorithm Named = PastedAlgorithmCalled(Label.substr(0, End)))
            return Named;
        Label = Trim(Label.substr(End));
    }
    return {};
}

std::vector<const TEngineEntry*> EnginesOfLength(std::size_t Digits, const TEngineEntry* Label)
{
    std::vector<const TEngineEntry*> Found;
    for (const TEngineEntry& Entry : Engines())
        if (2 * Entry.DigestBytes == Digits && (Label == nullptr || Label == &Entry))
            Found.push_back(&Entry);
    return Found;
}

// A line or block of the text, read.
struct TRecord {
    std::vector<TPastedReading> Readings;
    TAlgorithm Label;         // the algorithm a label or tag names
    std::string Name;         // the file the line names ("" for none)
    bool NameIsSoft = false;  // the name came from a line above, and counts only if it is the file's
    std::size_t Digits = 0;   // all digits read, for a message when no reading fits
};

void AddReading(std::vector<TPastedReading>& Readings, TPastedReading Reading)
{
    if (!Reading.empty() && std::find_if(Readings.begin(), Readings.end(), [&](const TPastedReading& R) {
            return R.size() == Reading.size()
                && std::equal(R.begin(), R.end(), Reading.begin(), [](const TPastedDigest& A, const TPastedDigest& B) {
                       return A.Hex == B.Hex && A.Candidates == B.Candidates;
                   });
        }) == Readings.end())
        Readings.push_back(std::move(Reading));
}

// Every way to cut Chunks into runs, each a digest some engine gives; at least two runs.
void AddSeveral(std::vector<TPastedReading>& Readings, const std::vector<std::string>& Chunks, std::size_t From,
    TPastedReading& So, std::size_t& Budget)
{
    if (Budget == 0)
        return;
    if (From == Chunks.size()) {
        if (So.size() >= 2) {
            AddReading(Readings, So);
            --Budget;
        }
        return;
    }
    std::string Run;
    for (std::size_t To = From; To < Chunks.size(); ++To) {
        Run += Chunks[To];
        if (Run.size() > 128)
            break;
        std::vector<const TEngineEntry*> Candidates = EnginesOfLength(Run.size(), nullptr);
        if (Candidates.empty())
            continue;
        So.push_back({Run, std::move(Candidates)});
        AddSeveral(Readings, Chunks, To + 1, So, Budget);
        So.pop_back();
    }
}

// The readings of hex chunks (lines of a block, or blank-separated tokens of a line):
// all of them as one digest, then as several digests.
void AddChunkReadings(TRecord& Record, const std::vector<std::string>& Chunks, bool CutBetweenChunks)
{
    std::string All;
    for (const std::string& Chunk : Chunks)
        All += Chunk;
    Record.Digits = All.size();
    const TEngineEntry* Label = Record.Label.Engine;
    if (std::vector<const TEngineEntry*> Candidates = EnginesOfLength(All.size(), Label); !Candidates.empty())
        AddReading(Record.Readings, {{All, std::move(Candidates)}});
    if (Label == nullptr && CutBetweenChunks && Chunks.size() > 1 && Chunks.size() <= 64) {
        TPastedReading So;
        std::size_t Budget = 32;
        AddSeveral(Record.Readings, Chunks, 0, So, Budget);
    }
}

// A line's blank-separated hex tokens may be cut apart only when each is as long as a
// digest: "<64 digits> <64 digits>", never the groups of eight a page sets one digest in.
bool TokensAreDigests(const std::vector<std::string>& Chunks)
{
    return std::all_of(Chunks.begin(), Chunks.end(), [](const std::string& C) { return C.size() >= 32; });
}

std::string_view AfterLast(std::string_view Name, std::string_view Separators) noexcept
{
    const std::size_t Cut = Name.find_last_of(Separators);
    return Cut == std::string_view::npos ? Name : Name.substr(Cut + 1);
}

// Where a digit that cannot be one sits in what is otherwise a digest: "O" for "0", "g"
// for "9", a letter a page's font made of a digit. A token is taken for a digest when its
// length (separators aside) is one some engine gives and at most two of it are not hex.
struct TStray {
    std::string Character;
    std::size_t Position = 0; // 1-based, among the digits
};

std::optional<TStray> StrayIn(std::string_view Token)
{
    Token = Unwrap(Token);
    if (Token.size() > 2 && Token[0] == '0' && (Token[1] == 'x' || Token[1] == 'X'))
        Token.remove_prefix(2);
    std::size_t Digits = 0, Strays = 0;
    std::optional<TStray> First;
    for (const char C : Token) {
        if (C == ':' || C == '-' || IsBlank(C))
            continue;
        if (!IsAlnum(C))
            return std::nullopt;
        ++Digits;
        if (!IsHexDigit(C)) {
            ++Strays;
            if (!First)
                First = TStray{std::string(1, C), Digits};
        }
    }
    if (Strays == 0 || Strays > 2 || EnginesOfLength(Digits, nullptr).empty())
        return std::nullopt;
    return First;
}

// The reader: goes through the lines once, keeping what a line says about those below it
// (a file's name on a line of its own, a label, the columns of a table).
class TReader {
public:
    TReader(std::string_view BaseName) : FBaseName(BaseName), FPlainBaseName(Plain(BaseName)) {}

    void Line(std::string_view Raw);
    void End() { Flush(); }

    bool NamesTheFile(std::string_view Name) const
    {
        for (const std::string_view Base : {std::string_view(FBaseName), std::string_view(FPlainBaseName)})
            if (AfterLast(Name, "/") == Base || AfterLast(Name, "/\\") == Base)
                return true;
        return false;
    }

    std::vector<TRecord> Records;
    std::optional<TStray> Stray;

private:
    void Flush();
    bool ChecksumLine(std::string_view Line, bool Pasted);
    bool TaggedUnknown(std::string_view Line);
    bool TableRow(std::string_view Line);
    bool Labelled(std::string_view Line);
    void Push(TRecord Record)
    {
        Flush(); // the block above comes first
        if (Record.Name.empty() && !FSoftName.empty()) {
            Record.Name = FSoftName;
            Record.NameIsSoft = true;
        }
        Records.push_back(std::move(Record));
    }
    void LookForStray(std::string_view Text)
    {
        if (Stray)
            return;
        if (!(Stray = StrayIn(Text))) {
            const std::size_t End = std::min(Trim(Text).find_first_of(" \t"), Trim(Text).size());
            Stray = StrayIn(Trim(Text).substr(0, End));
        }
    }

    std::string FBaseName, FPlainBaseName;
    // Hex lines under one another, one digest wrapped or several stacked.
    std::vector<std::string> FBlock;
    TAlgorithm FSoftLabel;    // a label on a line of its own, for the hex below it
    std::string FSoftName;    // a line above naming a file
    std::vector<TAlgorithm> FColumns; // a table's header: the algorithm each column names
    bool FListRecord = false; // the last record came from a "Hash : ..." list, which names its file below
};

void TReader::Flush()
{
    if (FBlock.empty())
        return;
    TRecord Record;
    Record.Label = FSoftLabel;
    if (FSoftLabel.Unknown == nullptr)
        AddChunkReadings(Record, FBlock, true);
    // A name of hex digits above the digest ("cafe", "2024"): the block less its first line.
    if (Record.Readings.empty() && FBlock.size() > 1 && FSoftLabel.Unknown == nullptr) {
        TRecord Rest;
        Rest.Label = FSoftLabel;
        AddChunkReadings(Rest, std::vector<std::string>(FBlock.begin() + 1, FBlock.end()), true);
        if (!Rest.Readings.empty()) {
            FSoftName = FBlock.front();
            Record = std::move(Rest);
        }
    }
    FBlock.clear();
    Push(std::move(Record));
}

// A line in a form orvanta-sum -c reads; besides its own reading, the others of its hex.
bool TReader::ChecksumLine(std::string_view Line, bool Pasted)
{
    TColumnForm Form = TColumnForm::Undecided;
    const TChecksumLine Read = ReadChecksumLine(Line, {}, Form);
    if (Read.Kind == TChecksumLine::TKind::Skip)
        return true;
    if (Read.Kind != TChecksumLine::TKind::Ready)
        return false;
    Flush();
    TRecord Record;
    Record.Digits = Read.Digest.size();
    std::string Name = Read.Name;
    if (Pasted)
        Name = std::string(Trim(Name));
    if (Read.Tagged != nullptr) {
        Record.Label = {Read.Tagged, nullptr};
        Record.Readings.push_back({{Read.Digest, Read.Candidates}});
        Record.Name = std::move(Name);
        Push(std::move(Record));
        return true;
    }
    // A name of hex groups may be the rest of the digest: "<32 digits> <32 digits>" is as
    // likely a SHA-256 split in two as an MD5 of a file so called.
    const std::optional<std::vector<std::string>> NameChunks = HexChunks(Trim(Read.Name));
    if (NameChunks && !NamesTheFile(Name)) {
        std::vector<std::string> Chunks{Read.Digest};
        Chunks.insert(Chunks.end(), NameChunks->begin(), NameChunks->end());
        AddChunkReadings(Record, Chunks, TokensAreDigests(Chunks));
        AddReading(Record.Readings, {{Read.Digest, Read.Candidates}});
    } else {
        Record.Readings.push_back({{Read.Digest, Read.Candidates}});
        Record.Name = std::move(Name);
    }
    Push(std::move(Record));
    return true;
}

// "BLAKE2b (f) = ...", "SHA3-256(f)= ...": the tagged form, with a tag of an algorithm
// no engine here computes.
bool TReader::TaggedUnknown(std::string_view Line)
{
    Line = Trim(Line);
    if (!Line.empty() && Line.front() == '\\')
        Line.remove_prefix(1);
    const std::size_t Open = Line.find('(');
    const std::size_t Close = Line.rfind(')');
    if (Open == std::string_view::npos || Close == std::string_view::npos || Close < Open)
        return false;
    const std::string_view Tag = Trim(Line.substr(0, Open));
    if (Tag.empty() || Tag.find_first_of(" \t") != std::string_view::npos)
        return false;
    if (Trim(Line.substr(Close + 1)).substr(0, 1) != "=")
        return false;
    const TAlgorithm Named = PastedAlgorithmCalled(Tag);
    if (Named.Unknown == nullptr)
        return false;
    TRecord Record;
    Record.Label = Named;
    Record.Name = std::string(Line.substr(Open + 1, Close - Open - 1));
    Push(std::move(Record));
    return true;
}

// "| dl.iso | <hex> |", under a header that may name each column's algorithm.
bool TReader::TableRow(std::string_view Line)
{
    Line = Trim(Line);
    if (Line.size() < 2 || Line.front() != '|')
        return false;
    std::vector<std::string_view> Cells;
    Line.remove_prefix(1);
    while (!Line.empty()) {
        const std::size_t End = std::min(Line.find('|'), Line.size());
        Cells.push_back(Trim(Line.substr(0, End)));
        Line.remove_prefix(std::min(End + 1, Line.size()));
    }
    const bool Rule = std::all_of(Cells.begin(), Cells.end(), [](std::string_view Cell) {
        return Cell.find_first_not_of("-: ") == std::string_view::npos;
    });
    if (Rule)
        return true;
    struct THexCell {
        std::size_t Column;
        std::vector<std::string> Chunks;
        TAlgorithm Label;
    };
    std::vector<THexCell> Hex;
    std::string Name;
    for (std::size_t I = 0; I < Cells.size(); ++I) {
        std::string_view Cell = Unwrap(Cells[I]);
        TAlgorithm Label;
        // "sha256:<hex>" in a cell.
        if (const std::size_t Colon = Cell.find(':'); Colon != std::string_view::npos && !HexChunks(Cell))
            if ((Label = LabelledAlgorithm(Cell.substr(0, Colon))))
                Cell = Unwrap(Cell.substr(Colon + 1));
        if (Cell.size() > 2 && Cell[0] == '0' && (Cell[1] == 'x' || Cell[1] == 'X'))
            Cell.remove_prefix(2);
        if (std::optional<std::vector<std::string>> Chunks = HexChunks(Cell); Chunks && Cell.size() >= 8)
            Hex.push_back({I, std::move(*Chunks), Label});
        else if (Name.empty() && !Cell.empty())
            Name = std::string(Cell);
        LookForStray(Cells[I]);
    }
    if (Hex.empty()) {
        // A header: what each column holds.
        FColumns.clear();
        for (const std::string_view Cell : Cells)
            FColumns.push_back(LabelledAlgorithm(Cell));
        return true;
    }
    for (THexCell& Cell : Hex) {
        TRecord Record;
        Record.Label = Cell.Label ? Cell.Label : Cell.Column < FColumns.size() ? FColumns[Cell.Column] : TAlgorithm{};
        Record.Name = Name;
        if (Record.Label.Unknown == nullptr)
            AddChunkReadings(Record, Cell.Chunks, false);
        Push(std::move(Record));
    }
    return true;
}

// Hex after labels ("SHA256:", "Checksum (SHA-256):", "Digest: sha256:", JSON's
// "digest": "sha256:...", "b2sums=('...')"), after an algorithm's name and blanks (a
// PowerShell table: "SHA256  <hex>  C:\dl.iso"), or alone.
bool TReader::Labelled(std::string_view Line)
{
    TAlgorithm Label;
    std::string_view Value = Unwrap(Line);
    std::string_view FirstLabel;
    for (;;) {
        const std::size_t Cut = Value.find_first_of(":=");
        if (Cut == std::string_view::npos)
            break;
        const std::string_view Left = Trim(Value.substr(0, Cut));
        if (Left.empty() || HexChunks(Left))
            break;
        if (FirstLabel.empty())
            FirstLabel = Unwrap(Left);
        if (const TAlgorithm Named = LabelledAlgorithm(Left))
            Label = Named;
        Value = Unwrap(Value.substr(Cut + 1));
    }
    const bool HasLabel = !FirstLabel.empty();
    std::string_view Hex = Value;
    if (Hex.size() > 2 && Hex[0] == '0' && (Hex[1] == 'x' || Hex[1] == 'X'))
        Hex.remove_prefix(2);

    if (std::optional<std::vector<std::string>> Chunks = HexChunks(Hex)) {
        if (!HasLabel) {
            // Unlabelled hex joins the block above: a digest wrapped over lines, or
            // digests stacked. The groups of one digest on a line stay one piece.
            if (TokensAreDigests(*Chunks)) {
                FBlock.insert(FBlock.end(), Chunks->begin(), Chunks->end());
            } else {
                std::string Whole;
                for (const std::string& Chunk : *Chunks)
                    Whole += Chunk;
                FBlock.push_back(std::move(Whole));
            }
            return true;
        }
        Flush();
        TRecord Record;
        Record.Label = Label ? Label : FSoftLabel;
        if (Record.Label.Unknown == nullptr)
            AddChunkReadings(Record, *Chunks, !Record.Label && TokensAreDigests(*Chunks));
        Push(std::move(Record));
        FListRecord = FirstLabel == "Hash" || FirstLabel == "hash";
        return true;
    }
    Flush();
    if (HasLabel) {
        std::string Key(FirstLabel);
        std::transform(Key.begin(), Key.end(), Key.begin(), Lower);
        // PowerShell's list: "Algorithm : SHA256", "Hash : ...", "Path : C:\dl.iso".
        if (Key == "algorithm") {
            if (const TAlgorithm Named = PastedAlgorithmCalled(Value)) {
                FSoftLabel = Named;
                return true;
            }
        }
        if (Key == "path" && FListRecord && !Records.empty()) {
            Records.back().Name = std::string(Value);
            Records.back().NameIsSoft = false;
            FListRecord = false;
            return true;
        }
        // "SHA-256:" on a line of its own: the label of the hex below.
        if (Value.empty() && Label) {
            FSoftLabel = Label;
            return true;
        }
    }
    // An algorithm's name, then the digest and perhaps a name.
    const std::string_view Trimmed = Trim(Line);
    const std::size_t Word = std::min(Trimmed.find_first_of(" \t"), Trimmed.size());
    if (const TAlgorithm Named = PastedAlgorithmCalled(Trimmed.substr(0, Word)); Named && Word < Trimmed.size()) {
        const std::string_view Rest = Trim(Trimmed.substr(Word));
        std::optional<std::vector<std::string>> Chunks = HexChunks(Unwrap(Rest));
        if (Chunks) {
            TRecord Record;
            Record.Label = Named;
            if (Named.Unknown == nullptr)
                AddChunkReadings(Record, *Chunks, false);
            Push(std::move(Record));
            return true;
        }
        const std::size_t Token = std::min(Rest.find_first_of(" \t"), Rest.size());
        Chunks = HexChunks(Rest.substr(0, Token));
        if (Chunks && Token < Rest.size()) {
            TRecord Record;
            Record.Label = Named;
            Record.Name = std::string(Trim(Rest.substr(Token)));
            if (Named.Unknown == nullptr)
                AddChunkReadings(Record, *Chunks, false);
            Push(std::move(Record));
            return true;
        }
    }
    return false;
}

void TReader::Line(std::string_view Raw)
{
    if (Trim(Raw).empty()) {
        Flush();
        FSoftName.clear();
        FSoftLabel = {};
        FColumns.clear();
        FListRecord = false;
        return;
    }
    // The exact form orvanta-sum reads, on the bytes as they are: names stay exact.
    if (ChecksumLine(Raw, false))
        return;
    const std::string Text = Plain(Raw);
    if (Trim(Text).empty())
        return;
    if (TableRow(Text) || TaggedUnknown(Text) || Labelled(Text) || ChecksumLine(Text, true))
        return;
    Flush();
    // "SHA256 hash of dl.iso:" (certutil): a label and a name for the hex below.
    std::string_view Above = Trim(Text);
    if (Above.ends_with(':'))
        Above = Trim(Above.substr(0, Above.size() - 1));
    if (const std::size_t Of = Above.find(" hash of "); Of != std::string_view::npos) {
        if (const TAlgorithm Named = LabelledAlgorithm(Above.substr(0, Of)))
            FSoftLabel = Named;
        Above = Trim(Above.substr(Of + 9));
    }
    FSoftName = std::string(Above);
    LookForStray(Text);
    if (const std::size_t Colon = Text.rfind(':'); Colon != std::string::npos)
        LookForStray(std::string_view(Text).substr(Colon + 1));
}

} // namespace

std::optional<std::string> SignedText(std::string_view Text)
{
    const std::vector<std::string_view> Lines = SplitLines(Text);
    auto Line = std::find_if(Lines.begin(), Lines.end(),
        [](std::string_view L) { return Trim(L) == "-----BEGIN PGP SIGNED MESSAGE-----"; });
    if (Line == Lines.end())
        return std::nullopt;
    // The armour's headers ("Hash: SHA256") end at the first empty line.
    for (++Line; Line != Lines.end() && !Trim(*Line).empty(); ++Line) {
    }
    std::string Signed;
    for (; Line != Lines.end() && Trim(*Line) != "-----BEGIN PGP SIGNATURE-----"; ++Line) {
        std::string_view Kept = *Line;
        if (Kept.starts_with("- "))
            Kept.remove_prefix(2);
        Signed.append(Kept).append("\n");
    }
    return Signed;
}

namespace {

std::string Joined(const std::vector<std::string>& Names)
{
    std::string Text;
    for (std::size_t I = 0; I < Names.size(); ++I)
        Text.append(I == 0 ? "" : I + 1 == Names.size() ? " and " : ", ").append(Names[I]);
    return Text;
}

bool IsWeak(const TEngineEntry& Engine) noexcept
{
    return Engine.Name == "md4" || Engine.Name == "md5" || Engine.Name == "sha1" || Engine.Name == "ripemd128";
}

} // namespace

std::vector<const TEngineEntry*> TPastedDigests::Needed() const
{
    std::set<const TEngineEntry*> Engines;
    for (const TPastedGroup& Group : Groups)
        for (const TPastedClaim& Claim : Group.Claims)
            for (const TPastedReading& Reading : Claim.Readings)
                for (const TPastedDigest& Digest : Reading)
                    Engines.insert(Digest.Candidates.begin(), Digest.Candidates.end());
    std::vector<const TEngineEntry*> Sorted(Engines.begin(), Engines.end());
    // The registry is one array: address order is its order.
    std::sort(Sorted.begin(), Sorted.end());
    return Sorted;
}

TPastedDigests ReadPastedDigests(std::string_view Text, std::string_view BaseName, const TEngineEntry& Chosen)
{
    TPastedDigests Pasted;
    Pasted.BaseName = std::string(BaseName);
    Pasted.Chosen = &Chosen;
    if (Text.starts_with("\xEF\xBB\xBF"))
        Text.remove_prefix(3);
    std::optional<std::string> Signed = SignedText(Text);
    Pasted.Signed = Signed.has_value();
    if (Signed)
        Text = *Signed;

    TReader Reader(BaseName);
    for (const std::string_view Line : SplitLines(Text))
        Reader.Line(Line);
    Reader.End();

    // The lines that count: those naming the file, else all of them.
    std::vector<const TRecord*> Counted;
    for (const TRecord& Record : Reader.Records)
        if (!Record.Name.empty() && Reader.NamesTheFile(Record.Name))
            Counted.push_back(&Record);
    const bool Named = !Counted.empty();
    if (!Named)
        for (const TRecord& Record : Reader.Records)
            Counted.push_back(&Record);

    // One group per file named (a soft name that is not the file's names none).
    std::map<std::string, std::size_t> Keys; // name -> its group, groups in order of appearance
    std::set<std::string> UncheckedSeen;
    const TRecord* WrongLength = nullptr;
    for (const TRecord* Record : Counted) {
        if (Record->Label.Unknown != nullptr) {
            if (UncheckedSeen.insert(std::string(Record->Label.Unknown->Name)).second)
                Pasted.Unchecked.emplace_back(Record->Label.Unknown->Name);
            continue;
        }
        if (Record->Readings.empty()) {
            if (WrongLength == nullptr)
                WrongLength = Record;
            continue;
        }
        const std::string Key = Named || !Record->NameIsSoft ? Record->Name : std::string();
        const auto [Where, Added] = Keys.try_emplace(Key, Pasted.Groups.size());
        if (Added)
            Pasted.Groups.push_back({{}, Named ? std::string() : Key});
        Pasted.Groups[Where->second].Claims.push_back({Record->Readings});
    }
    if (!Pasted.Groups.empty())
        return Pasted;

    if (!Pasted.Unchecked.empty()) {
        Pasted.Problem = Pasted.Unchecked.front() + " digests cannot be checked here.";
    } else if (Reader.Stray) {
        Pasted.Problem = "The digest has \"" + Reader.Stray->Character + "\" at position "
            + std::to_string(Reader.Stray->Position) + ", which is not a hexadecimal digit.";
    } else if (WrongLength != nullptr) {
        const std::string Count = std::to_string(WrongLength->Digits);
        if (const TEngineEntry* Label = WrongLength->Label.Engine)
            Pasted.Problem = "The clipboard holds a " + Count + "-digit digest labelled " + std::string(Label->EngineName)
                + ", which gives " + std::to_string(2 * Label->DigestBytes) + " digits.";
        else
            Pasted.Problem
                = "The clipboard holds " + Count + " hexadecimal digits: no algorithm here gives a digest of that length.";
    } else {
        Pasted.Problem = "The clipboard holds no digest.";
    }
    Pasted.Unchecked.clear();
    return Pasted;
}

TPastedVerdict JudgePasted(const TPastedDigests& Pasted, const TDigestOfEngine& DigestOf, const TNameOfEngine& NameOf)
{
    TPastedVerdict Verdict;
    if (!Pasted.Problem.empty() || Pasted.Groups.empty()) {
        Verdict.Headline = "The digests differ";
        return Verdict;
    }
    // The engine of each digest of a reading that matches, or nothing.
    const auto Matching = [&](const TPastedReading& Reading) {
        std::vector<const TEngineEntry*> By;
        for (const TPastedDigest& Digest : Reading) {
            const auto Hit = std::find_if(Digest.Candidates.begin(), Digest.Candidates.end(),
                [&](const TEngineEntry* E) { return SameDigest(DigestOf(*E), Digest.Hex); });
            if (Hit == Digest.Candidates.end())
                return std::vector<const TEngineEntry*>{};
            By.push_back(*Hit);
        }
        return By;
    };
    const auto Section = [&](const TEngineEntry& Engine, const std::string& Hex, bool Match) {
        return TVerdictSection{
            &Engine, NameOf(Engine) + " of " + Pasted.BaseName, AlignedDigests(DigestOf(Engine), Hex), Match};
    };

    const TPastedGroup* Held = nullptr;
    std::vector<const TEngineEntry*> Matched;
    for (const TPastedGroup& Group : Pasted.Groups) {
        std::vector<TVerdictSection> Sections;
        std::vector<const TEngineEntry*> Engines;
        bool All = true;
        for (const TPastedClaim& Claim : Group.Claims) {
            bool Holds = false;
            for (const TPastedReading& Reading : Claim.Readings) {
                const std::vector<const TEngineEntry*> By = Matching(Reading);
                if (By.empty())
                    continue;
                for (std::size_t I = 0; I < Reading.size(); ++I) {
                    Sections.push_back(Section(*By[I], Reading[I].Hex, true));
                    Engines.push_back(By[I]);
                }
                Holds = true;
                break;
            }
            All = All && Holds;
        }
        if (All) {
            Held = &Group;
            Verdict.Sections = std::move(Sections);
            Matched = std::move(Engines);
            break;
        }
    }

    if (Held != nullptr) {
        Verdict.Match = true;
        Verdict.Headline = "The digests match";
        Verdict.Shown = std::find(Matched.begin(), Matched.end(), Pasted.Chosen) != Matched.end() ? Pasted.Chosen
                                                                                                    : Matched.front();
        if (!Held->OtherName.empty())
            Verdict.Notes.push_back("The digest is the one given for " + Held->OtherName
                + ", which names another file than " + Pasted.BaseName + ".");
        if (std::all_of(Matched.begin(), Matched.end(), [](const TEngineEntry* E) { return IsWeak(*E); })) {
            std::vector<std::string> Names;
            for (const TEngineEntry* Engine : Matched)
                if (std::find(Names.begin(), Names.end(), NameOf(*Engine)) == Names.end())
                    Names.push_back(NameOf(*Engine));
            Verdict.Notes.push_back("A match under " + Joined(Names)
                + " shows that the file was not damaged in transfer, not that nobody tampered with it.");
        }
    } else {
        Verdict.Headline = "The digests differ";
        // Each claim as first read, with every candidate tried; the matching ones of
        // the first group too, so that the box says which line differs.
        constexpr std::size_t kMostSections = 12;
        std::size_t Left = 0;
        for (const TPastedGroup& Group : Pasted.Groups) {
            for (const TPastedClaim& Claim : Group.Claims) {
                const TPastedReading& First = Claim.Readings.front();
                for (const TPastedDigest& Digest : First) {
                    if (Verdict.Sections.size() >= kMostSections) {
                        ++Left;
                        continue;
                    }
                    if (Digest.Candidates.size() > 1) {
                        std::vector<std::string> Names;
                        for (const TEngineEntry* Engine : Digest.Candidates)
                            Names.push_back(NameOf(*Engine));
                        std::string List;
                        for (const std::string& Name : Names)
                            List.append(List.empty() ? "" : ", ").append(Name);
                        Verdict.Notes.push_back("None of " + List + " gives this digest.");
                    }
                    for (const TEngineEntry* Engine : Digest.Candidates)
                        Verdict.Sections.push_back(Section(*Engine, Digest.Hex, SameDigest(DigestOf(*Engine), Digest.Hex)));
                }
            }
        }
        if (Left > 0)
            Verdict.Notes.push_back(std::to_string(Left) + " more digests differ as well.");
        const std::vector<const TEngineEntry*> Tried = Pasted.Needed();
        Verdict.Shown = std::find(Tried.begin(), Tried.end(), Pasted.Chosen) != Tried.end()
            ? Pasted.Chosen
            : Pasted.Groups.front().Claims.front().Readings.front().front().Candidates.front();
    }
    for (const std::string& Name : Pasted.Unchecked)
        Verdict.Notes.push_back("The " + Name + " digest was not checked: " + Name + " digests cannot be checked here.");
    if (Pasted.Signed)
        Verdict.Notes.push_back("The text came with an OpenPGP signature, which was not checked here.");
    Verdict.Notes.insert(Verdict.Notes.end(), Pasted.Notes.begin(), Pasted.Notes.end());
    return Verdict;
}

} // namespace orvanta
