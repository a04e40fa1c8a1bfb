/*
 * Turns the command line of corvanth-sum into a TSumOptions, GNU style. TSumOptionParser::Parse
 * walks the arguments once. It keeps operands and sends each long option, or cluster of short
 * ones, through LongOption or ShortOption to Apply, which records values and flags. Because -a, -l
 * and the options that depend on --check may come in any order, their meaning is settled after the
 * last argument, in Validated. Validated resolves the algorithm, rejects forbidden combinations,
 * then sets the mode and the file list. --help and --version end parsing at once and skip
 * validation.
 */
#include "cli/SumOptions.h"

#include "platform/AsciiText.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Optional options take a value only in the "--name=value" form; neither a following argument nor
// the rest of a short cluster is taken for them.
enum class TArgument { None, Required, Optional };

// Short is '\0' for options that have only a long name.
struct TOptionDef {
    char Short;
    std::string_view Long;
    TArgument Argument;
};

// The coreutils options first, in their order, so that an ambiguous prefix lists the same
// possibilities; then this program's own.
constexpr std::array<TOptionDef, 21> OptionDefs{{
    {'c', "check", TArgument::Optional}, // --check=FILE: the form of older versions
    {'\0', "ignore-missing", TArgument::None},
    {'\0', "quiet", TArgument::None},
    {'\0', "status", TArgument::None},
    {'w', "warn", TArgument::None},
    {'\0', "strict", TArgument::None},
    {'\0', "tag", TArgument::None},
    {'z', "zero", TArgument::None},
    {'b', "binary", TArgument::None},
    {'\0', "text", TArgument::Optional}, // --text=TEXT: the form of older versions of --string
    {'\0', "help", TArgument::None},
    {'\0', "version", TArgument::None},
    {'a', "algorithm", TArgument::Required},
    {'l', "length", TArgument::Required},
    {'\0', "lower", TArgument::None},
    {'u', "upper", TArgument::None},
    {'t', "string", TArgument::Required},
    {'e', "encoding", TArgument::Required},
    {'r', "recursive", TArgument::None},
    {'j', "jobs", TArgument::Required},
    {'\0', "require-signature", TArgument::None},
}};

// Lower case without hyphens, so "SHA-256" and "UTF-8" are accepted too.
std::string NormalisedName(std::string_view value) {
    std::string result;
    for (char c : value) {
        // Every hyphen is dropped wherever it stands, so "u-t-f-8" is accepted as well as "UTF-8".
        if (c == '-')
            continue;
        result += AsciiLower(c);
    }
    return result;
}

// Returns the value stored in TSumOptions::EncodingIndex. It is called from Apply, so a bad
// encoding is reported as soon as it is read, before any check in Validated.
int EncodingIndexOfName(std::string_view value) {
    const std::string name = NormalisedName(value);
    if (name == "ansi")
        return 0;
    if (name == "unicode")
        return 1;
    if (name == "utf8")
        return 2;
    throw ESumUsage("invalid encoding '" + std::string(value) + "' (choose ansi, unicode or utf8)");
}

// Far more threads than any machine has processors would only cost memory.
constexpr unsigned MaxJobs = 1024;

// Allowing at most four digits keeps the value at or below 9999, so the unsigned sum cannot
// overflow. Leading zeros are accepted, so "0008" gives 8. "0", "1025" and "+4" are all rejected.
unsigned JobsOfValue(std::string_view value) {
    unsigned jobs = 0;
    bool valid = !value.empty() && value.size() <= 4;
    for (char c : value) {
        valid = valid && c >= '0' && c <= '9';
        jobs = jobs * 10 + unsigned(c - '0');
    }
    if (!valid || jobs == 0 || jobs > MaxJobs)
        throw ESumUsage("invalid number of jobs '" + std::string(value) + "' (choose 1 to " +
                        std::to_string(MaxJobs) + ")");
    return jobs;
}

// An exact name, else the one option whose name the text starts.
const TOptionDef& LongOption(std::string_view name) {
    // An exact match wins even where the name is also a prefix of longer names. Otherwise prefixes
    // are gathered in table order: "--st" matches status, strict and string and is ambiguous,
    // while "--strin" matches only string. An empty name, from "--=x", matches nothing because of
    // the empty() guard and is reported as unrecognized.
    std::vector<const TOptionDef*> matches;
    for (const TOptionDef& option : OptionDefs) {
        if (option.Long == name)
            return option;
        if (!name.empty() && option.Long.starts_with(name))
            matches.push_back(&option);
    }
    if (matches.size() == 1)
        return *matches.front();
    if (matches.empty())
        throw ESumUsage("unrecognized option '--" + std::string(name) + "'");
    std::string message = "option '--" + std::string(name) + "' is ambiguous; possibilities:";
    for (const TOptionDef* option : matches)
        message += " '--" + std::string(option->Long) + "'";
    throw ESumUsage(message);
}

// The '\0' test keeps the long-only entries from matching.
const TOptionDef& ShortOption(char letter) {
    for (const TOptionDef& option : OptionDefs)
        if (option.Short == letter && letter != '\0')
            return option;
    throw ESumUsage(std::string("invalid option -- '") + letter + "'");
}

// Next is the index of the next unread argument. It is shared by Parse, ParseLong and
// ParseShortCluster, which advance it when an option takes the following argument as its value, so
// a consumed value is never read as an operand. Options collects what can be stored at once; the
// *Given fields, AlgorithmText and LengthText keep what Validated needs at the end.
class TSumOptionParser {
public:
    explicit TSumOptionParser(const std::vector<std::string>& args) : Args(args) {}

    TSumOptions Parse() {
        bool optionsEnded = false;
        for (Next = 0; Next < Args.size();) {
            const std::string& arg = Args[Next++];
            // After "--", everything is an operand. "-" alone is kept as an operand and stands for
            // standard input.
            if (optionsEnded || arg == "-" || !arg.starts_with('-'))
                Operands.push_back(arg);
            else if (arg == "--")
                optionsEnded = true;
            else if (arg.starts_with("--"))
                ParseLong(std::string_view(arg).substr(2));
            else
                ParseShortCluster(std::string_view(arg).substr(1));
            // Help and version stop at the option that asks for them, and later arguments are not
            // read. So "--help --bogus" prints help, while "--bogus --help" fails on --bogus
            // first.
            if (Options.Mode == TSumMode::Help || Options.Mode == TSumMode::Version)
                return Options;
        }
        return Validated();
    }

private:
    // A value after '=' is kept even when it is empty. Without '=', only a Required option takes
    // the next argument, whatever it looks like, so "--string -x" hashes the text "-x".
    void ParseLong(std::string_view body) {
        const std::size_t equals = body.find('=');
        const TOptionDef& option = LongOption(body.substr(0, equals));
        std::optional<std::string> value;
        if (equals != std::string_view::npos) {
            if (option.Argument == TArgument::None)
                throw ESumUsage("option '--" + std::string(option.Long) +
                                "' doesn't allow an argument");
            value = std::string(body.substr(equals + 1));
        } else if (option.Argument == TArgument::Required) {
            if (Next == Args.size())
                throw ESumUsage("option '--" + std::string(option.Long) + "' requires an argument");
            value = Args[Next++];
        }
        Apply(option, value);
    }

    // Letters are applied left to right until one takes a value. That option consumes the rest of
    // the cluster or, if it ends the cluster, the next argument. "-uasha1" sets upper case and
    // gives -a "sha1". Because -c is Optional, in a cluster it never takes a file.
    void ParseShortCluster(std::string_view letters) {
        for (std::size_t i = 0; i < letters.size(); ++i) {
            const TOptionDef& option = ShortOption(letters[i]);
            if (option.Argument != TArgument::Required) {
                Apply(option, std::nullopt);
                continue;
            }
            // "-asha1" and "-a sha1" both give the value.
            if (i + 1 < letters.size()) {
                Apply(option, std::string(letters.substr(i + 1)));
            } else {
                if (Next == Args.size())
                    throw ESumUsage(std::string("option requires an argument -- '") + option.Short +
                                    "'");
                Apply(option, Args[Next++]);
            }
            return;
        }
    }

    // Required options always arrive with a value, so their branches dereference it. A repeated -a
    // or -l keeps the last text, and the last of lower/upper and of quiet/status/warn wins. Only
    // --string refuses a second use.
    void Apply(const TOptionDef& option, const std::optional<std::string>& value) {
        const std::string_view name = option.Long;
        if (name == "algorithm") {
            AlgorithmText = *value;
        } else if (name == "length") {
            LengthText = *value;
        } else if (name == "lower" || name == "upper") {
            Options.Lower = name == "lower";
            // CaseGiven views the table's constexpr name, so it stays valid for the later error
            // message.
            CaseGiven = name;
        } else if (name == "string" || (name == "text" && value)) {
            // A second TEXT would silently drop the first one.
            if (TextGiven)
                throw ESumUsage("only one --string may be given");
            TextGiven = true;
            Options.Text = *value;
        } else if (name == "text") {
            BinaryGiven = 0; // coreutils' text mode: the only mode there is
        } else if (name == "encoding") {
            EncodingGiven = true;
            Options.EncodingIndex = EncodingIndexOfName(*value);
        } else if (name == "check") {
            // --check=FILE puts FILE among the operands, so it is read like any SUMFILE.
            CheckGiven = true;
            if (value)
                Operands.push_back(*value);
        } else if (name == "binary") {
            BinaryGiven = 1;
        } else if (name == "tag") {
            Options.Tag = true;
            // Because --tag also sets binary mode, "--text --tag" passes, but "--tag --text"
            // leaves BinaryGiven at 0 and is rejected in Validated.
            BinaryGiven = 1;
        } else if (name == "zero") {
            Options.Zero = true;
        } else if (name == "recursive") {
            Options.Recursive = true;
        } else if (name == "jobs") {
            Options.Jobs = JobsOfValue(*value);
        } else if (name == "ignore-missing") {
            Options.IgnoreMissing = true;
        } else if (name == "strict") {
            Options.Strict = true;
        } else if (name == "require-signature") {
            Options.RequireSignature = true;
        } else if (name == "quiet") {
            Options.CheckOutput = TCheckOutput::Quiet;
        } else if (name == "status") {
            Options.CheckOutput = TCheckOutput::Status;
        } else if (name == "warn") {
            Options.CheckOutput = TCheckOutput::Warn;
        } else if (name == "help") {
            Options.Mode = TSumMode::Help;
        } else {
            // The only name left is "version".
            Options.Mode = TSumMode::Version;
        }
    }

    // -a and -l together: a family takes its member by length ("sha2" and 256: sha256); an
    // algorithm of variable length takes any length in its range, the others none.
    void ResolveAlgorithm() {
        std::optional<int> bits;
        if (LengthText) {
            // Five digits at most: more than any length, and no overflow.
            int value = 0;
            const std::string& text = *LengthText;
            bool valid = !text.empty() && text.size() <= 5;
            // The loop stops at the first non-digit. Both "" and "12a" are rejected, and "00256"
            // reads as 256.
            for (std::size_t i = 0; valid && i < text.size(); ++i) {
                valid = text[i] >= '0' && text[i] <= '9';
                value = value * 10 + (text[i] - '0');
            }
            if (!valid)
                throw ESumUsage("invalid length: '" + text + "'");
            bits = value;
        }
        // Without -a, -l applies to whatever Options.Algorithm holds, and AlgorithmGiven stays
        // false.
        if (AlgorithmText.empty()) {
            if (bits)
                ResolveBits(InfoOf(Options.Algorithm), *bits);
            return;
        }
        const TAlgorithmInfo* row = AlgorithmNamed(AlgorithmText);
        if (row == nullptr) {
            // A name the table does not know is tried, in lower case, as a family. A family needs
            // -l to pick its member, so "-a sha2" alone is refused.
            const std::string family = AsciiLowerCase(AlgorithmText);
            for (const TAlgorithmInfo& each : Algorithms())
                if (each.Family == family) {
                    if (!bits)
                        throw ESumUsage("--algorithm=" + family + " requires --length " +
                                        FamilyLengths(family));
                    row = AlgorithmOfFamily(family, *bits);
                    if (row == nullptr)
                        throw ESumUsage("invalid length: '" + *LengthText + "' (choose " +
                                        FamilyLengths(family) + ")");
                    // The length has already chosen the member, so it must not be applied again by
                    // ResolveBits below.
                    bits.reset();
                    break;
                }
        }
        if (row == nullptr)
            throw ESumUsage("invalid algorithm '" + AlgorithmText + "' (choose " +
                            AlgorithmNameList() + ")");
        Options.Algorithm = row->Id;
        Options.AlgorithmGiven = true;
        if (bits)
            ResolveBits(*row, *bits);
    }

    // MaxBits 0 marks a fixed length, which takes no -l. Bits is stored as 0 when it equals the
    // row's DigestBits, the same as giving no -l. When checking, the exact length is kept, because
    // only lines of that length are read. CheckGiven is final here, since this runs from
    // Validated.
    void ResolveBits(const TAlgorithmInfo& row, int bits) {
        if (row.MaxBits == 0)
            throw ESumUsage("--length is only supported with --algorithm=" + VariableNames());
        if (!TakesBits(row, bits))
            throw ESumUsage("invalid length: '" + *LengthText + "' (a multiple of 8 from " +
                            std::to_string(row.MinBits) + " to " + std::to_string(row.MaxBits) +
                            ")");
        Options.Bits = bits == row.DigestBits ? 0 : bits;
        if (CheckGiven)
            Options.Bits = bits;
    }

    // "224, 256, 384 or 512": the lengths of the family's members.
    static std::string FamilyLengths(const std::string& family) {
        std::vector<std::string> lengths;
        for (const TAlgorithmInfo& row : Algorithms())
            if (row.Family == family)
                lengths.push_back(std::to_string(row.DigestBits));
        // The values are compared as numbers, because as strings "1024" would sort before "224".
        std::sort(lengths.begin(), lengths.end(), [](const std::string& a, const std::string& b) {
            return std::stoi(a) < std::stoi(b);
        });
        return JoinedWithOr(lengths);
    }

    // The algorithms -l applies to: those of variable length and the families.
    static std::string VariableNames() {
        // Each family is added once, at its first member's place in the table.
        std::vector<std::string> names;
        for (const TAlgorithmInfo& row : Algorithms()) {
            if (row.MaxBits != 0)
                names.emplace_back(row.Name);
            if (!row.Family.empty() &&
                std::find(names.begin(), names.end(), row.Family) == names.end())
                names.emplace_back(row.Family);
        }
        return JoinedWithOr(names);
    }

    // The coreutils tools' checks in their order, then this program's own.
    TSumOptions Validated() {
        // ResolveAlgorithm runs first, so errors in -a and -l come before any conflict between
        // options. The order of the checks decides which single message is shown when several
        // apply.
        ResolveAlgorithm();
        const auto checkOnly = [this](bool given, std::string_view option) {
            if (given && !CheckGiven)
                throw ESumUsage("the --" + std::string(option) +
                                " option is meaningful only when verifying checksums");
        };
        if (Options.Tag && BinaryGiven == 0)
            throw ESumUsage("--tag does not support --text mode");
        if (Options.Zero && CheckGiven)
            throw ESumUsage("the --zero option is not supported when verifying checksums");
        if (Options.Tag && CheckGiven)
            throw ESumUsage("the --tag option is meaningless when verifying checksums");
        // BinaryGiven is 0 or 1 once --binary, a bare --text or --tag was seen.
        if (BinaryGiven >= 0 && CheckGiven)
            throw ESumUsage(
                "the --binary and --text options are meaningless when verifying checksums");
        checkOnly(Options.IgnoreMissing, "ignore-missing");
        checkOnly(Options.CheckOutput == TCheckOutput::Status, "status");
        checkOnly(Options.CheckOutput == TCheckOutput::Warn, "warn");
        checkOnly(Options.CheckOutput == TCheckOutput::Quiet, "quiet");
        checkOnly(Options.Strict, "strict");
        checkOnly(Options.RequireSignature, "require-signature");

        if (Options.Recursive && CheckGiven)
            throw ESumUsage("the --recursive option is meaningless when verifying checksums");
        if (TextGiven && CheckGiven)
            throw ESumUsage("--string and --check cannot be combined");
        if (EncodingGiven && !TextGiven)
            throw ESumUsage("--encoding applies only to --string");
        if (CheckGiven && !CaseGiven.empty())
            throw ESumUsage("--" + std::string(CaseGiven) + " is meaningless when checking sums");
        // A bare --text only sets BinaryGiven to 0, so it is accepted with --string.
        if (TextGiven && (Options.Tag || BinaryGiven == 1 || Options.Recursive))
            throw ESumUsage("the --tag, --binary and --recursive options apply only to files");
        // --check=FILE never reaches this point, because --string with --check was refused above.
        if (TextGiven && !Operands.empty())
            throw ESumUsage("extra operand '" + Operands.front() + "'");

        // --tag also set BinaryGiven to 1, so tagged output counts as binary.
        Options.Binary = BinaryGiven == 1;
        // At most one of TextGiven and CheckGiven is still set here; with neither, the Files
        // default stays.
        if (TextGiven)
            Options.Mode = TSumMode::Text;
        else if (CheckGiven)
            Options.Mode = TSumMode::Check;
        Options.Files = std::move(Operands);
        // Options and Operands are moved out, so this must be the parser's last use.
        return std::move(Options);
    }

    // The parser must not outlive the vector; ParseSumOptions keeps it within one expression.
    const std::vector<std::string>& Args;
    std::size_t Next = 0;
    TSumOptions Options;
    std::vector<std::string> Operands;
    bool TextGiven = false;
    bool EncodingGiven = false;
    bool CheckGiven = false;
    int BinaryGiven = -1; // -1 neither --binary nor --text, 0 text, 1 binary
    std::string_view CaseGiven;
    std::string AlgorithmText; // -a, resolved with -l once every option is read
    // Empty means no -l. This differs from "-l ''", which is given and then rejected as an invalid
    // length.
    std::optional<std::string> LengthText;
};

} // namespace

TSumOptions ParseSumOptions(const std::vector<std::string>& args) {
    return TSumOptionParser(args).Parse();
}

std::string AlgorithmNameList() {
    std::vector<std::string> names;
    for (const TAlgorithmInfo& row : Algorithms())
        names.emplace_back(row.Name);
    return JoinedWithOr(names);
}

// No comma goes before "or": {"a","b"} gives "a or b", {"a","b","c"} gives "a, b or c", and an
// empty list gives "".
std::string JoinedWithOr(const std::vector<std::string>& items) {
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0)
            text += i + 1 == items.size() ? " or " : ", ";
        text += items[i];
    }
    return text;
}
