#include "cli/SumCommand.h"

#include "cli/OrderedJobs.h"
#include "cli/StreamDigest.h"
#include "cli/TextArgument.h"
#include "hash/FileLanes.h"
#include "platform/AsciiText.h"
#include "platform/CodePage.h"
#include "platform/Executable.h"
#include "platform/TextEncoding.h"
#include "sums/SumLine.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr uint32_t UTF8CodePage = 65001;

constexpr std::string_view HelpText =
    R"(Usage: corvanth-sum [OPTION]... [FILE]...
  or:  corvanth-sum [-a ALGO] [-l] -t TEXT [-e ENCODING]
  or:  corvanth-sum [-a ALGO] -c SUMFILE
Print or check digests and checksums of files or text.
With no FILE, or when FILE is -, read standard input.

  -a, --algorithm=ALGO     crc32, sha1, sha256, sha512 or md5 (default md5)
  -l, --lower              print digests in lower case
  -t, --text=TEXT          print the digest of TEXT instead of files
  -e, --encoding=ENCODING  hash TEXT encoded as ansi (the ANSI code page, the
                           default), unicode (UTF-16 little-endian) or utf8
  -c, --check=SUMFILE      read "DIGEST  NAME" lines from SUMFILE (- for
                           standard input) and check the files they name
  -j, --jobs=N             hash N files at a time (default: one per processor
                           this process may use); the output stays in order
      --help               display this help and exit
      --version            output version information and exit

Lines are written "DIGEST  NAME"; digests are upper-case hexadecimal. crc32 is
this program's own 32-bit CRC (polynomial 9DB11213), not the common CRC-32.

Exit status: 0 when every file was hashed or matched, 1 when any failed,
2 on a usage error.
)";

// Arguments arrive as UTF-8 (converted from the wide command line on Windows).
fs::path PathOfArgument(const std::string& name) {
#ifdef _WIN32
    return fs::path(std::u8string(name.begin(), name.end()));
#else
    return fs::path(name);
#endif
}

std::FILE* OpenForReading(const fs::path& path) {
#ifdef _WIN32
    return _wfopen(path.c_str(), L"rb");
#else
    return std::fopen(path.c_str(), "rb");
#endif
}

struct TFileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using TOpenFile = std::unique_ptr<std::FILE, TFileCloser>;

std::system_error SystemError(int code) {
    return std::system_error(code, std::generic_category());
}

// Opens a named file for stream reading or raises the system's reason. Folders are refused
// up front: some systems let them be opened and report a size for them.
TOpenFile OpenInput(const fs::path& path) {
    if (fs::is_directory(fs::status(path)))
        throw SystemError(EISDIR);
    errno = 0;
    TOpenFile file(OpenForReading(path));
    if (!file)
        throw SystemError(errno ? errno : EIO);
    return file;
}

// The reason to show for a failure, in the system's words where possible ("No such file or
// directory", "Is a directory", "Permission denied").
std::string FailureReason(const std::string& name, const std::exception& error) {
    if (const auto* systemError = dynamic_cast<const std::system_error*>(&error))
        return systemError->code().message();
    if (name == "-")
        return error.what();
    // The engine's open error carries more than the reason; opening again tells it alone.
    try {
        OpenInput(PathOfArgument(name));
    } catch (const std::system_error& openError) {
        return openError.code().message();
    }
    return error.what();
}

class TSumRun {
public:
    TSumRun(const TSumOptions& options, std::ostream& out, std::ostream& err)
        : Options(options), Out(out), Err(err) {}

    int Run() {
        switch (Options.Mode) {
        case TSumMode::Help:
            Out << HelpText;
            return 0;
        case TSumMode::Version:
            Out << VersionLine() << '\n';
            return 0;
        case TSumMode::Text:
            WarnOfLostCharacters();
            Out << Presented(DigestOfText()) << '\n';
            return 0;
        case TSumMode::Check: {
            const int status = CheckSums();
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

    std::string Presented(const std::string& digest) const {
        return Options.Lower ? AsciiLowerCase(digest) : digest;
    }

    // The text as the window's Text page hashes it: decoded to UTF-16, then encoded.
    std::string DigestOfText() const {
        const std::string bytes =
            EncodeText(CodePageToWide(UTF8CodePage, Options.Text), Options.EncodingIndex);
        return DigestOfBuffer(Options.Algorithm, bytes.data(), bytes.size());
    }

    void WarnOfLostCharacters() {
        const std::string warning = LostCharactersWarning(Options.Text, Options.EncodingIndex);
        if (!warning.empty())
            Err << SumProgramName << ": " << warning << '\n';
    }

    // What became of one input: its digest or the reason it has none. Inputs that are not
    // regular files are consumed by reading them (standard input, pipes, devices), so they are
    // left for the calling thread, which reads them in order.
    struct TDigestResult {
        std::string Digest;
        std::string Failure;
        bool Failed = false;
        bool InOrder = false;
    };

    TDigestResult DigestOf(const std::string& name, bool anyThread) const {
        TDigestResult result;
        try {
            if (name == "-") {
                if (anyThread)
                    result.InOrder = true;
                else
                    result.Digest = DigestOfStream(Options.Algorithm, stdin);
                return result;
            }
            // Regular files go through the same reading code as the window; the others have
            // no size to go by and are read to their end.
            const fs::path path = PathOfArgument(name);
            if (fs::is_regular_file(fs::status(path)))
                result.Digest = DigestOfFileWithPlan(Options.Algorithm, path, nullptr, FReadPlan);
            else if (anyThread)
                result.InOrder = true;
            else
                result.Digest = DigestOfStream(Options.Algorithm, OpenInput(path).get());
        } catch (const std::exception& error) {
            result.Failure = FailureReason(name, error);
            result.Failed = true;
        }
        return result;
    }

    // One input in the list: a file name to hash, or a line of a checksum list.
    struct TInput {
        const std::string* FileName = nullptr;
        std::optional<TSumEntry> Entry;     // a line that cannot be parsed has none
        std::optional<TDigestResult> Early; // digested already, where it came in the list

        const std::string* Name() const { return Entry ? &Entry->Name : FileName; }
    };

    // Digests of the inputs on Options.Jobs threads (no more than there are inputs, when that
    // is known), handed to deliver in input order.
    template <class FProduce, class FDeliver>
    void DigestInOrder(std::size_t inputs, FProduce&& produce, FDeliver&& deliver) {
        const unsigned jobs = static_cast<unsigned>(
            std::min<std::size_t>(Options.Jobs > 0 ? Options.Jobs : UsableCores(), inputs));
        // With several jobs the cores are busy hashing: a read-ahead thread would only add
        // hand-overs (measured: more system time and context switches, no gain).
        FReadPlan.ReadAhead = jobs == 1;
        if (TFileLanes::Serve(Options.Algorithm)) {
            DigestInLanes(jobs, inputs, produce, deliver);
            return;
        }
        TOrderedJobs<TInput, TDigestResult>::Run(
            jobs, JobWindow * jobs, produce,
            [&](TInput& input) {
                if (input.Early)
                    return *input.Early;
                const std::string* name = input.Name();
                return name != nullptr ? DigestOf(*name, true) : TDigestResult{};
            },
            [&](TInput& input, TDigestResult& result) {
                if (result.InOrder)
                    result = DigestOf(*input.Name(), false);
                deliver(input, result);
            });
    }

    using TBatch = std::vector<TInput>;
    using TBatchResult = std::vector<TDigestResult>;

    // As DigestInOrder, in batches of consecutive inputs: the job that takes a batch hashes its
    // regular files side by side in its own lanes. Where the count of inputs is known, a few
    // batches per job at least, so that the jobs share the work.
    template <class FProduce, class FDeliver>
    void DigestInLanes(unsigned jobs, std::size_t inputs, FProduce& produce, FDeliver& deliver) {
        const std::size_t batchSize =
            std::clamp<std::size_t>(inputs / (std::size_t{4} * jobs), MinLaneBatch, LaneBatch);
        TOrderedJobs<TBatch, TBatchResult>::Run(
            jobs, BatchWindow * jobs,
            [&]() -> std::optional<TBatch> {
                TBatch batch;
                while (batch.size() < batchSize) {
                    std::optional<TInput> input = produce();
                    if (!input)
                        break;
                    batch.push_back(std::move(*input));
                }
                if (batch.empty())
                    return std::nullopt;
                return batch;
            },
            [&](TBatch& batch) { return DigestBatch(batch); },
            [&](TBatch& batch, TBatchResult& results) {
                for (std::size_t i = 0; i < batch.size(); ++i) {
                    if (results[i].InOrder)
                        results[i] = DigestOf(*batch[i].Name(), false);
                    deliver(batch[i], results[i]);
                }
            });
    }

    TBatchResult DigestBatch(TBatch& batch) {
        TBatchResult results(batch.size());
        std::vector<fs::path> paths;
        std::vector<std::size_t> inLanes;
        for (std::size_t i = 0; i < batch.size(); ++i) {
            const TInput& input = batch[i];
            const std::string* name = input.Name();
            if (input.Early) {
                results[i] = *input.Early;
            } else if (name != nullptr) {
                std::error_code error;
                fs::path path = PathOfArgument(*name);
                if (*name != "-" && fs::is_regular_file(fs::status(path, error))) {
                    paths.push_back(std::move(path));
                    inLanes.push_back(i);
                } else {
                    results[i] = DigestOf(*name, true);
                }
            }
        }
        if (paths.empty())
            return results;

        // Each thread keeps its lanes and their buffers from batch to batch.
        thread_local std::unique_ptr<TFileLanes> lanes;
        if (!lanes || lanes->Algorithm() != Options.Algorithm)
            lanes = std::make_unique<TFileLanes>(Options.Algorithm);
        const TLaneFill before = lanes->Fill();
        std::vector<TFileLanes::TOutcome> outcomes = lanes->DigestFiles(paths, FReadPlan);
        LaneBlocksUsed += lanes->Fill().Used - before.Used;
        LaneBlocksComputed += lanes->Fill().Computed - before.Computed;

        for (std::size_t k = 0; k < inLanes.size(); ++k) {
            TDigestResult& result = results[inLanes[k]];
            if (!outcomes[k].Error) {
                result.Digest = std::move(outcomes[k].Digest);
                continue;
            }
            try {
                std::rethrow_exception(outcomes[k].Error);
            } catch (const std::exception& error) {
                result.Failure = FailureReason(*batch[inLanes[k]].Name(), error);
                result.Failed = true;
            }
        }
        return results;
    }

    // With CORVANTH_LANE_FILL set, how full the lanes were, on the error stream.
    void ReportLaneFill() {
        const char* wanted = std::getenv("CORVANTH_LANE_FILL");
        if (wanted == nullptr || *wanted == '\0' || LaneBlocksComputed == 0)
            return;
        char percent[16];
        std::snprintf(percent, sizeof percent, "%.1f",
                      100.0 * double(LaneBlocksUsed) / double(LaneBlocksComputed));
        Out.flush();
        Err << SumProgramName << ": lane fill " << percent << "% (" << LaneBlocksUsed << " of "
            << LaneBlocksComputed << " lane-blocks)\n";
    }

    int HashFiles() {
        static const std::vector<std::string> standardInput{"-"};
        const std::vector<std::string>& names =
            Options.Files.empty() ? standardInput : Options.Files;
        bool allHashed = true;
        std::size_t next = 0;
        DigestInOrder(
            names.size(),
            [&]() -> std::optional<TInput> {
                if (next == names.size())
                    return std::nullopt;
                TInput input;
                input.FileName = &names[next++];
                return input;
            },
            [&](const TInput& input, const TDigestResult& result) {
                if (result.Failed) {
                    Complain(*input.FileName, result.Failure);
                    allHashed = false;
                } else {
                    Out << SumLine(Presented(result.Digest), *input.FileName) << '\n';
                }
            });
        return allHashed ? 0 : 1;
    }

    int CheckSums() {
        const bool fromStandardInput = Options.CheckFile == "-";
        const std::string listName = fromStandardInput ? "standard input" : Options.CheckFile;
        TOpenFile listFile;
        std::FILE* list = stdin;
        if (!fromStandardInput) {
            try {
                listFile = OpenInput(PathOfArgument(Options.CheckFile));
            } catch (const std::system_error& error) {
                Complain(listName, error.code().message());
                return 1;
            }
            list = listFile.get();
        }

        const std::size_t digestLength = DigestTextLength(Options.Algorithm);
        std::size_t properLines = 0, improperLines = 0, unreadable = 0, mismatched = 0;
        std::string line;
        // Lines that cannot be parsed come through without an entry, so they are counted in
        // their turn. Standard input named in a list read from it is what follows that line, so
        // it is read before the next line is.
        DigestInOrder(
            SIZE_MAX,
            [&]() -> std::optional<TInput> {
                while (ReadLine(list, line)) {
                    if (line.ends_with('\r'))
                        line.pop_back();
                    if (line.empty() || line.starts_with('#'))
                        continue;
                    TInput input;
                    input.Entry = ParseSumLine(line, digestLength);
                    if (fromStandardInput && input.Entry && input.Entry->Name == "-")
                        input.Early = DigestOf("-", false);
                    return input;
                }
                return std::nullopt;
            },
            [&](const TInput& input, const TDigestResult& result) {
                const std::optional<TSumEntry>& entry = input.Entry;
                if (!entry) {
                    ++improperLines;
                    return;
                }
                ++properLines;
                if (result.Failed) {
                    Complain(entry->Name, result.Failure);
                    Out << StatusLine(entry->Name, "FAILED open or read") << '\n';
                    ++unreadable;
                    return;
                }
                const bool match = SameTextAscii<char>(result.Digest, entry->Digest);
                Out << StatusLine(entry->Name, match ? "OK" : "FAILED") << '\n';
                mismatched += match ? 0 : 1;
            });
        if (std::ferror(list)) {
            Complain(listName, SystemError(errno ? errno : EIO).code().message());
            return 1;
        }

        if (properLines == 0) {
            Complain(listName, "no properly formatted checksum lines found");
            return 1;
        }
        Warn(improperLines, "line is improperly formatted", "lines are improperly formatted");
        Warn(unreadable, "listed file could not be read", "listed files could not be read");
        Warn(mismatched, "computed checksum did NOT match", "computed checksums did NOT match");
        return improperLines + unreadable + mismatched == 0 ? 0 : 1;
    }

    // One line without its '\n'; false when nothing is left.
    static bool ReadLine(std::FILE* file, std::string& line) {
        line.clear();
        int c;
        while ((c = std::getc(file)) != EOF) {
            if (c == '\n')
                return true;
            line += char(c);
        }
        return !line.empty();
    }

    void Complain(std::string_view name, std::string_view reason) {
        Out.flush(); // keep the order of the two streams when they share a terminal or a file
        Err << SumProgramName << ": " << EscapedName(name) << ": " << reason << '\n';
    }

    void Warn(std::size_t count, std::string_view one, std::string_view many) {
        if (count == 0)
            return;
        Out.flush();
        Err << SumProgramName << ": WARNING: " << count << ' ' << (count == 1 ? one : many) << '\n';
    }

    // Items in flight per job: enough that a long file does not hold up the other jobs.
    static constexpr std::size_t JobWindow = 64;
    // Inputs per batch for the lanes: enough that lanes rarely run empty between batches
    // (measured on 5,000 files of 1-64 KiB: 89 % of lane-blocks carry a file at 128, 94 % at
    // 256), and fewer only where that leaves the other jobs without work.
    static constexpr std::size_t LaneBatch = 128;
    static constexpr std::size_t MinLaneBatch = 16;
    // Batches in flight per job.
    static constexpr std::size_t BatchWindow = 4;

    std::atomic<uint64_t> LaneBlocksUsed{0};
    std::atomic<uint64_t> LaneBlocksComputed{0};

    const TSumOptions& Options;
    TReadPlan FReadPlan = DefaultReadPlan;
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
