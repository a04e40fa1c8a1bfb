#include "cli/SumCommand.h"

#include "cli/QuotedName.h"
#include "cli/SumHelp.h"
#include "cli/TextArgument.h"
#include "filehash/HashInputs.h"
#include "io/InputFile.h"
#include "platform/AsciiText.h"
#include "platform/CodePage.h"
#include "platform/Executable.h"
#include "platform/TextEncoding.h"
#include "signature/ListSignature.h"
#include "sums/FolderFiles.h"
#include "sums/SumAlgorithms.h"
#include "sums/SumLine.h"
#include "sums/SumParser.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr uint32_t UTF8CodePage = 65001;
#ifdef _WIN32
constexpr const char* FolderSeparators = "/\\";
#else
constexpr const char* FolderSeparators = "/";
#endif

// Messages for standard error that belong between two results, kept with the number of inputs
// before them so that they come out in their place however the inputs are hashed.
class TNotes {
public:
    void Add(std::size_t inputsBefore, std::string text) {
        Pending.push_back({inputsBefore, std::move(text)});
    }

    // Writes the notes that come before input `index` (all of them for SIZE_MAX).
    void WriteBefore(std::size_t index, std::ostream& out, std::ostream& err) {
        bool any = false;
        for (; Next < Pending.size() && Pending[Next].first <= index; ++Next) {
            if (!any)
                out.flush(); // keep the order of the two streams when they share a terminal
            any = true;
            err << Pending[Next].second;
        }
    }

private:
    std::vector<std::pair<std::size_t, std::string>> Pending;
    std::size_t Next = 0;
};

class TSumRun {
public:
    TSumRun(const TSumOptions& options, std::ostream& out, std::ostream& err)
        : Options(options), Out(out), Err(err) {}

    int Run() {
        switch (Options.Mode) {
        case TSumMode::Help:
            Out << SumHelpText();
            return 0;
        case TSumMode::Version:
            Out << VersionLine() << '\n';
            return 0;
        case TSumMode::Text:
            WarnOfLostCharacters();
            Out << Presented(DigestOfText()) << LineEnd();
            return 0;
        case TSumMode::Check: {
            const int status = CheckLists();
            ReportLaneFill();
            return status;
        }
        case TSumMode::Files:
            break;
        }
        const int status = HashFiles();
        ReportLaneFill();
        return status;
    }

private:
    static std::string VersionLine() {
        const std::string version = ExecutableVersion();
        return version.empty() ? std::string(SumProgramName)
                               : std::string(SumProgramName) + " " + version;
    }

    char LineEnd() const { return Options.Zero ? '\0' : '\n'; }

    std::string Presented(const std::string& digest) const {
        return Options.Lower ? AsciiLowerCase(digest) : digest;
    }

    // The text as the window's Text page hashes it: decoded to UTF-16, then encoded.
    std::string DigestOfText() const {
        const std::string bytes =
            EncodeText(CodePageToWide(UTF8CodePage, Options.Text), Options.EncodingIndex);
        return DigestOfBuffer(Options.Algorithm, bytes.data(), bytes.size(), Options.Bits);
    }

    void WarnOfLostCharacters() {
        const std::string warning = LostCharactersWarning(Options.Text, Options.EncodingIndex);
        if (!warning.empty())
            Err << SumProgramName << ": " << warning << '\n';
    }

    static std::string Message(std::string_view name, std::string_view text) {
        return std::string(SumProgramName) + ": " + QuotedName(name) + ": " + std::string(text) +
               "\n";
    }

    void Complain(std::string_view name, std::string_view reason) {
        Out.flush(); // keep the order of the two streams when they share a terminal or a file
        Err << Message(name, reason);
    }

    // The operands in order, each folder replaced by the files below it with -r; what the walk
    // passes over or cannot read becomes a note in its place.
    std::vector<THashInput> InputsOfOperands(TNotes& notes, bool& walkFailed) const {
        static const std::vector<std::string> standardInput{"-"};
        const std::vector<std::string>& names =
            Options.Files.empty() ? standardInput : Options.Files;
        std::vector<THashInput> inputs;
        for (const std::string& name : names) {
            std::error_code error;
            if (!Options.Recursive || name == "-" ||
                !fs::is_directory(fs::status(PathOfArgument(name), error))) {
                inputs.push_back({name, Options.Algorithm, Options.Bits});
                continue;
            }
            TFolderFiles folder = ListFolderFiles(name);
            for (std::string& file : folder.Files)
                inputs.push_back({std::move(file), Options.Algorithm, Options.Bits});
            for (const TFolderFiles::TSkipped& skipped : folder.Skipped)
                notes.Add(inputs.size(),
                          Message(skipped.Name, skipped.FolderLink
                                                    ? "symbolic link to a folder, passed over"
                                                    : "not a regular file, passed over"));
            for (const TFolderFiles::TFailure& failure : folder.Failures)
                notes.Add(inputs.size(), Message(failure.Name, failure.Error.message()));
            walkFailed = walkFailed || !folder.Failures.empty();
        }
        return inputs;
    }

    int HashFiles() {
        TNotes notes;
        bool failed = false;
        const std::vector<THashInput> inputs = InputsOfOperands(notes, failed);
        // Some algorithms are written tagged whatever is asked, as their own tool writes them.
        const std::string tag = Options.Tag || InfoOf(Options.Algorithm).AlwaysTagged
                                    ? SumTag(Options.Algorithm, Options.Bits)
                                    : std::string();
        const TSumLineStyle style{tag, Options.Binary, !Options.Zero};
        HashInputs(
            inputs, Options.Jobs,
            [&](std::size_t index, THashOutcome outcome) {
                notes.WriteBefore(index, Out, Err);
                const std::string& name = inputs[index].Name;
                if (outcome.Digest.empty()) {
                    Complain(name, outcome.Reason);
                    failed = true;
                    return;
                }
                Out << SumLine(Presented(outcome.Digest), name, style) << LineEnd();
            },
            &FLaneFill);
        notes.WriteBefore(SIZE_MAX, Out, Err);
        return failed ? 1 : 0;
    }

    int CheckLists() {
        static const std::vector<std::string> standardInput{"-"};
        bool allGood = true;
        for (const std::string& list : Options.Files.empty() ? standardInput : Options.Files)
            allGood = CheckList(list) && allGood;
        return allGood ? 0 : 1;
    }

    // One checksum list, as coreutils checks one: every line's file hashed and judged, then a
    // summary of what went wrong.
    bool CheckList(const std::string& operand) {
        const bool fromStandardInput = operand == "-";
        const std::string listName = fromStandardInput ? "standard input" : operand;
        const TSumFileHint hint = fromStandardInput ? TSumFileHint{} : SumFileHintOfName(operand);
        if (!hint.Unsupported.empty() && !Options.AlgorithmGiven) {
            Complain(listName, std::string(hint.Unsupported) +
                                   " checksums are not supported (choose another algorithm "
                                   "with -a to read the lines as such)");
            return false;
        }

        TOpenFile listFile;
        std::FILE* stream = stdin;
        if (!fromStandardInput) {
            try {
                listFile = OpenInput(PathOfArgument(operand));
            } catch (const std::system_error& error) {
                // A folder opens on some systems and then fails to read, as coreutils tells.
                Complain(listName, error.code() == std::errc::is_a_directory
                                       ? "read error"
                                       : error.code().message());
                return false;
            }
            stream = listFile.get();
        }

        // The lines checked are those the signature covers, read once: a clear-signed list's
        // signed text, or the list as its detached signature was checked against.
        TListSignature signature;
        if (!fromStandardInput) {
            // GnuPG runs in a process of its own: what is written so far goes out first, so that
            // no copy of an unwritten buffer can reach the output twice.
            Out.flush();
            Err.flush();
            try {
                signature = CheckListSignature(PathOfArgument(operand));
            } catch (const std::system_error&) {
                Complain(listName, "read error");
                return false;
            }
        }
        const bool signatureFailed = !TellSignature(listName, signature);
        const TSignedList& found = signature.Found;
        const bool held = !found.ListBytes.empty();
        const std::uint64_t lineOffset = found.ClearSigned ? found.SignedFirstLine - 1 : 0;

        const std::optional<TAlgorithm> chosen =
            Options.AlgorithmGiven ? std::optional(Options.Algorithm) : std::nullopt;
        const std::optional<TAlgorithm> typeAlgorithm = chosen ? chosen : hint.Algorithm;
        const std::string type =
            typeAlgorithm ? std::string(SumTag(*typeAlgorithm)) + " " : std::string();

        TSumParser parser(hint, chosen, fromStandardInput, Options.Bits);
        const std::string listFolder =
            operand.substr(0, operand.find_last_of(FolderSeparators) + 1);
        TSumLineReader reader =
            held ? TSumLineReader(
                       SourceOfBytes(found.ClearSigned ? found.SignedText : found.ListBytes))
                 : TSumLineReader(SourceOfStream(stream), ReadinessOfStream(stream));
        const bool status = Options.CheckOutput == TCheckOutput::Status;
        const bool quiet = Options.CheckOutput == TCheckOutput::Quiet;
        const bool warn = Options.CheckOutput == TCheckOutput::Warn;

        // The lines are checked as they are read. Each entry waits here with the notes of the
        // improper lines before it until its verdict is due; notes after the last entry, or
        // many in a row, take a place of their own, so that memory stays bounded.
        struct TQueued {
            std::optional<TSumEntry> Entry;
            std::vector<std::string> Notes;
        };
        constexpr std::size_t MaxNotesInPlace = 256;
        std::deque<TQueued> queued;
        std::size_t entries = 0, improper = 0;
        bool readFailed = false;
        bool lineMatched = false;
        const auto next = [&]() -> std::optional<THashInput> {
            if (readFailed) // the list ends at its read error
                return std::nullopt;
            TQueued item;
            try {
                TSumRawLine line;
                TSumEntry entry;
                // Numbered as lines of the list, a clear-signed list's signed text included.
                const auto noteImproper = [&](std::uint64_t number) {
                    ++improper;
                    if (warn)
                        item.Notes.push_back(std::string(SumProgramName) + ": " +
                                             QuotedName(listName) + ": " +
                                             std::to_string(number + lineOffset) +
                                             ": improperly formatted " + type + "checksum line\n");
                };
                while (item.Notes.size() < MaxNotesInPlace) {
                    // Verdicts so far are shown before the list is waited for.
                    if (!reader.Ready())
                        Out.flush();
                    if (!reader.Next(line)) {
                        parser.Finish();
                        if (const std::optional<std::uint64_t> number = parser.TakeUnfinished())
                            noteImproper(*number);
                        break;
                    }
                    const TSumLineKind kind = parser.Parse(line, entry);
                    if (const std::optional<std::uint64_t> number = parser.TakeUnfinished())
                        noteImproper(*number);
                    if (kind == TSumLineKind::Entry) {
                        item.Entry = std::move(entry);
                        break;
                    }
                    if (kind == TSumLineKind::Improper)
                        noteImproper(line.Number);
                }
            } catch (const std::system_error&) {
                readFailed = true;
            }
            if (!item.Entry && item.Notes.empty())
                return std::nullopt;
            THashInput input;
            if (item.Entry) {
                ++entries;
                // The file a digest alone stands for lies beside the list, wherever we run.
                if (item.Entry->BesideList)
                    item.Entry->Name = listFolder + item.Entry->Name;
                input = {item.Entry->Name, item.Entry->Algorithm, item.Entry->Bits,
                         item.Entry->NameTooLong};
                // Only a line that fails tells of them, and they cost a line that matches: a
                // list is of one algorithm as a rule, so once a line matched its own, the lines
                // taken after it go without them.
                if (!status && !lineMatched)
                    input.Also = OtherAlgorithmsOfLine(*item.Entry);
            } else {
                input.NotHashed = true;
            }
            queued.push_back(std::move(item));
            return input;
        };

        std::size_t unreadable = 0, mismatched = 0, matched = 0;
        HashInputStream(
            {next, [&] { return readFailed || reader.Ready(); }, std::nullopt}, Options.Jobs,
            [&](std::size_t, const THashInput& input, THashOutcome outcome) {
                const TQueued item = std::move(queued.front());
                queued.pop_front();
                if (!item.Notes.empty()) {
                    Out.flush(); // keep the order of the two streams when they share a terminal
                    for (const std::string& note : item.Notes)
                        Err << note;
                }
                if (!item.Entry)
                    return;
                const std::string& name = input.Name;
                if (outcome.Digest.empty() && outcome.Missing && Options.IgnoreMissing)
                    return;
                if (outcome.Digest.empty()) {
                    Complain(name, outcome.Reason);
                    ++unreadable;
                    if (!status)
                        Out << StatusLine(name, "FAILED open or read") << '\n';
                    return;
                }
                const std::string& expected = item.Entry->Digest;
                bool match = SameTextAscii<char>(outcome.Digest, expected);
                if (item.Entry->Size) {
                    // A size the list gives is checked too; one that differs fails the line.
                    std::error_code error;
                    const std::uintmax_t size = fs::file_size(PathOfArgument(name), error);
                    if (!error && size != *item.Entry->Size) {
                        // A verdict's reason: silent with --status, as the verdict is.
                        if (!status)
                            Complain(name, std::to_string(size) + " bytes, the list says " +
                                               std::to_string(*item.Entry->Size) + " bytes");
                        match = false;
                    }
                }
                (match ? matched : mismatched) += 1;
                lineMatched = lineMatched || match;
                if (!status && (!match || !quiet))
                    Out << StatusLine(name, match ? "OK" : "FAILED") << '\n';
                if (!match)
                    TellOtherAlgorithm(name, expected, outcome);
            },
            &FLaneFill);

        if (readFailed) {
            Complain(listName, "read error");
            return false;
        }
        if (entries == 0) {
            Complain(listName, "no properly formatted checksum lines found");
            return false;
        }
        if (!status) {
            Warn(improper, "line is improperly formatted", "lines are improperly formatted");
            Warn(unreadable, "listed file could not be read", "listed files could not be read");
            Warn(mismatched, "computed checksum did NOT match", "computed checksums did NOT match");
            if (Options.IgnoreMissing && matched == 0)
                Complain(listName, "no file was verified");
        }
        return mismatched == 0 && unreadable == 0 && (!Options.Strict || improper == 0) &&
               (!Options.IgnoreMissing || matched > 0) && !signatureFailed;
    }

    // One line on standard error of what the list's signature showed, and whether the list may
    // pass: a bad signature fails it always, anything but a good one with --require-signature.
    // An unsigned list prints nothing unless a signature is required, as coreutils prints none.
    bool TellSignature(const std::string& listName, const TListSignature& signature) {
        const bool pass = signature.State == TSignatureState::Good ||
                          (!Options.RequireSignature && signature.State != TSignatureState::Bad);
        std::string text;
        switch (signature.State) {
        case TSignatureState::Unsigned:
            if (Options.RequireSignature)
                text = listName == "standard input"
                           ? "signature not checked: a list read from standard input has no "
                             "signature beside it"
                           : "not signed, and --require-signature was given";
            break;
        case TSignatureState::Good:
            if (Options.CheckOutput != TCheckOutput::Quiet)
                text = "good signature from \"" + signature.UserId + "\", key fingerprint " +
                       signature.Fingerprint + " (validity: " + ValidityName(signature.Validity) +
                       ")" + (signature.Reason.empty() ? "" : "; " + signature.Reason);
            break;
        case TSignatureState::Bad:
            text = "BAD signature (" + signature.Reason + "): its checksums cannot be trusted";
            break;
        case TSignatureState::UnknownKey:
            text = "signed by key " + signature.Fingerprint +
                   ", which is not in your keyring; get it with '" +
                   KeyFetchCommand(signature.Fingerprint) + "' and make sure it is the publisher's";
            break;
        case TSignatureState::NotChecked:
            text = "signature not checked: " + signature.Reason;
            break;
        }
        if (Options.CheckOutput != TCheckOutput::Status) {
            if (!text.empty())
                Complain(listName, text);
            TellOutsideLines(listName, signature.Found.OutsideLines);
        }
        return pass;
    }

    void TellOutsideLines(const std::string& listName, const std::vector<std::uint64_t>& lines) {
        if (lines.empty())
            return;
        constexpr std::size_t Shown = 10;
        std::string numbers;
        for (std::size_t i = 0; i < lines.size() && i < Shown; ++i)
            numbers += (i == 0 ? "" : ", ") + std::to_string(lines[i]);
        if (lines.size() > Shown)
            numbers += ", ...";
        Complain(listName,
                 std::to_string(lines.size()) + (lines.size() == 1 ? " line lies" : " lines lie") +
                     " outside the signed text and " + (lines.size() == 1 ? "was" : "were") +
                     " not checked: " + (lines.size() == 1 ? "line " : "lines ") + numbers);
    }

    // A line whose digest is of another algorithm than the one it was read as fails; name the
    // one it matches, computed in the same read, so that the user knows what to choose. Our
    // CRC32 is the one most often confused: its hint says which CRC-32 the line holds.
    void TellOtherAlgorithm(const std::string& name, const std::string& expected,
                            const THashOutcome& outcome) {
        for (const TAlgorithmInfo& row : Algorithms()) {
            if (outcome.Also[row.Id].empty() ||
                !SameTextAscii<char>(outcome.Also[row.Id], expected))
                continue;
            if (row.Id == TAlgorithm::CRC32ISO)
                Complain(name, "matches the standard CRC-32 (-a crc32-iso), not this program's "
                               "CRC32");
            else
                Complain(name, "this is a " + std::string(row.Title) + " digest: use -a " +
                                   std::string(row.Name));
            return;
        }
    }

    // With CORVANTH_LANE_FILL set, how full the lanes were, on the error stream.
    void ReportLaneFill() {
        const char* wanted = std::getenv("CORVANTH_LANE_FILL");
        if (wanted == nullptr || *wanted == '\0' || FLaneFill.Computed == 0)
            return;
        char percent[16];
        std::snprintf(percent, sizeof percent, "%.1f", 100.0 * FLaneFill.Ratio());
        Out.flush();
        Err << SumProgramName << ": lane fill " << percent << "% (" << FLaneFill.Used << " of "
            << FLaneFill.Computed << " lane-blocks)\n";
    }

    void Warn(std::size_t count, std::string_view one, std::string_view many) {
        if (count == 0)
            return;
        Out.flush();
        Err << SumProgramName << ": WARNING: " << count << ' ' << (count == 1 ? one : many) << '\n';
    }

    const TSumOptions& Options;
    TLaneFill FLaneFill;
    std::ostream& Out;
    std::ostream& Err;
};

} // namespace

int RunSum(const TSumOptions& options, std::ostream& out, std::ostream& err) {
    const int status = TSumRun(options, out, err).Run();
    out.flush();
    if (!out) {
        err << SumProgramName << ": write error\n";
        return 1;
    }
    return status;
}
