#include "ChosenFile.h"

#include "CommandLine.h"
#include "FileDigestJob.h"

#include <QByteArray>
#include <QFile>
#include <QStringList>
#include <QSysInfo>
#include <QUrl>

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace orvanta {

namespace {

const QString kNoName = QStringLiteral("No file name was given.");
const QString kNulInName = QStringLiteral("A file name cannot hold a NUL byte.");
const QString kNoWorkingFolder
    = QStringLiteral("The working folder could not be read, so a name relative to it cannot be followed.");
const QString kNotOnThisComputer = QStringLiteral(
    "Drop one file or one folder here: something on this computer, not several files or a web address.");
const QString kSeveralFiles = QStringLiteral("Several files in that folder show as this name; rename one of them.");
const QString kSeveralFolders
    = QStringLiteral("Several folders on its path show as one name; rename one of them.");

QString NotFound()
{
    return QString::fromStdString(DescribeFailure(TSourceStatus::OpenFailed, ENOENT));
}

TChosenResult Failed(TChosenStatus Status, const QString& Message)
{
    return {Status, {}, Message};
}

// The text the open dialog gives for a name's bytes: Qt decodes the names a desktop
// dialog hands it as UTF-8, U+FFFD for each stray byte, as this does (a static function
// of QFile, no file object), so equal text here means "shown alike there".
QString Decoded(std::string_view Bytes)
{
    return QFile::decodeName(QByteArray(Bytes.data(), static_cast<qsizetype>(Bytes.size())));
}

std::string Encoded(const QString& Text)
{
    return QFile::encodeName(Text).toStdString();
}

// The entry of Folder whose name decodes to Shown: how many there are (counting stops
// at two, which is already too many), the first one's bytes, and why the folder could
// not be read to its end.
struct TMatch {
    int Count = 0;
    std::string Name;
    std::error_code Error;
};

TMatch FindEntry(const std::string& Folder, const QString& Shown)
{
    TMatch Match;
    std::filesystem::directory_iterator Entry(Folder, Match.Error);
    // On an error the iterator becomes the end one and Error says why, on the first read
    // as on any later one.
    for (const std::filesystem::directory_iterator End; !Match.Error && Entry != End; Entry.increment(Match.Error)) {
        std::string Name = Entry->path().filename().native();
        if (Decoded(Name) != Shown)
            continue;
        if (++Match.Count == 1)
            Match.Name = std::move(Name);
        else
            break;
    }
    return Match;
}

bool IsThisComputer(const QString& Host)
{
    return Host.isEmpty() || Host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0
        || Host.compare(QSysInfo::machineHostName(), Qt::CaseInsensitive) == 0;
}

} // namespace

// The one maker of chosen files, so that every one passes the same last check.
struct TChosenFileMaker {
    static TChosenResult Make(std::string Bytes)
    {
        // The name goes to open(2) as a C string: a NUL would cut it short and name
        // another file.
        if (Bytes.find('\0') != std::string::npos)
            return Failed(TChosenStatus::Refused, kNulInName);
        return {TChosenStatus::Ok, TChosenFile(std::move(Bytes)), {}};
    }
};

QString TChosenFile::Display() const
{
    return Decoded(FBytes);
}

std::string TChosenFile::BaseName() const
{
    const std::size_t Slash = FBytes.rfind('/');
    return Slash == std::string::npos ? FBytes : FBytes.substr(Slash + 1);
}

TChosenResult ChosenFileFromArgument(std::string_view Argument)
{
    if (Argument.empty())
        return Failed(TChosenStatus::Refused, kNoName);
    // AbsoluteFileName works on the bytes alone (std::filesystem keeps a POSIX name as
    // it is), and gives the name back unchanged when the working folder is unreadable.
    std::string Absolute = AbsoluteFileName(std::string(Argument));
    if (Absolute.front() != '/')
        return Failed(TChosenStatus::Refused, kNoWorkingFolder);
    return TChosenFileMaker::Make(std::move(Absolute));
}

TChosenResult ChosenFileFromDrop(const QUrl& Url)
{
    if (!Url.isValid() || !Url.isLocalFile() || !IsThisComputer(Url.host()))
        return Failed(TChosenStatus::Refused, kNotOnThisComputer);
    // A file manager percent-encodes the name's bytes, whatever they are; the decoded
    // path would have turned those that are not UTF-8 into U+FFFD. Fully encoded, the
    // path is ASCII.
    const QByteArray Bytes = QByteArray::fromPercentEncoding(Url.path(QUrl::FullyEncoded).toLatin1());
    if (!Bytes.startsWith('/'))
        return Failed(TChosenStatus::Refused, kNotOnThisComputer);
    return TChosenFileMaker::Make(Bytes.toStdString());
}

TChosenResult ChosenFileFromDialog(const QString& FileName)
{
    if (FileName.isEmpty())
        return Failed(TChosenStatus::Refused, kNoName);

    // The bytes found so far: an absolute folder, without the slash that follows it.
    std::string Bytes;
    if (!FileName.startsWith(QLatin1Char('/'))) {
        std::error_code Error;
        Bytes = std::filesystem::current_path(Error).native();
        if (Error || Bytes.empty() || Bytes.front() != '/')
            return Failed(TChosenStatus::Refused, kNoWorkingFolder);
        if (Bytes == "/")
            Bytes.clear();
    }

    const QStringList Parts = FileName.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (qsizetype Index = 0; Index < Parts.size(); ++Index) {
        const QString& Part = Parts[Index];
        // Text without U+FFFD came from valid UTF-8, which encoding gives back exactly.
        // U+FFFD may stand for any stray byte, or be in the name itself: only the
        // folder's entries can tell.
        if (!Part.contains(QChar::ReplacementCharacter)) {
            Bytes += '/';
            Bytes += Encoded(Part);
            continue;
        }
        const TMatch Match = FindEntry(Bytes.empty() ? std::string("/") : Bytes, Part);
        const bool Last = Index + 1 == Parts.size();
        if (Match.Error) {
            const int Error = Match.Error.value();
            if (Error == ENOENT || Error == ENOTDIR)
                return Failed(TChosenStatus::NotFound, NotFound());
            return Failed(TChosenStatus::Unlisted,
                QStringLiteral("A folder on its path could not be read. ")
                    + QString::fromStdString(DescribeFailure(TSourceStatus::OpenFailed, Error)));
        }
        if (Match.Count == 0)
            return Failed(TChosenStatus::NotFound, NotFound());
        if (Match.Count > 1)
            return Failed(TChosenStatus::Ambiguous, Last ? kSeveralFiles : kSeveralFolders);
        Bytes += '/';
        Bytes += Match.Name;
    }
    if (Bytes.empty()) // the name was the root folder itself
        Bytes.push_back('/');
    return TChosenFileMaker::Make(std::move(Bytes));
}

} // namespace orvanta
