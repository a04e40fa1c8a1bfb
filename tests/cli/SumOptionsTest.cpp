/*
 * Each test feeds an argument vector to ParseSumOptions and checks the parsed TSumOptions against
 * a table of expected values, or expects an ESumUsage whose message begins with a given text.
 * Every table row runs under a trace, or a streamed message, that prints its arguments, so a
 * failure names the row that caused it. The tables cover bundled and abbreviated options,
 * arguments joined with "=" or given separately, the "--" end of options, options whose last
 * occurrence wins, and the order in which conflicting options are refused.
 */
#include "cli/SumOptions.h"

#include <gtest/gtest.h>

namespace {

using Args = std::vector<std::string>;

// One accepted command line and the fields it must produce; rows that leave text mode alone may
// omit the last two members and keep their defaults.
struct TAcceptedCase {
    Args Given;
    TSumMode Mode;
    TAlgorithm Algorithm;
    bool Lower;
    Args Files;
    std::string Text = "";
    // The rows show "Unicode" parsing to 1 and "utf-8" to 2, with 0 when no encoding is given.
    int EncodingIndex = 0;
};

TEST(SumOptions, AcceptsTheDocumentedForms) {
    // Notable rows: in "-uasha1", -a takes the rest of the bundle as its argument, "sha1". After
    // "--", "-l" and "--help" are files. "-t" takes the next word even when it is "-u". A bare
    // "--text" is a mode flag that leaves Files mode, while "--text=old form" is a string.
    // "--help" wins even over a later bogus option. "--vers" is a prefix of --version.
    const TAcceptedCase cases[] = {
        {{}, TSumMode::Files, TAlgorithm::MD5, true, {}},
        {{"-a", "sha256", "x", "-u", "y"}, TSumMode::Files, TAlgorithm::SHA256, false, {"x", "y"}},
        {{"-uasha1", "-"}, TSumMode::Files, TAlgorithm::SHA1, false, {"-"}},
        {{"-u", "--lower", "--algorithm=SHA-512"}, TSumMode::Files, TAlgorithm::SHA512, true, {}},
        {{"--alg", "CRC32", "--", "-l", "--help"},
         TSumMode::Files,
         TAlgorithm::CRC32,
         true,
         {"-l", "--help"}},
        {{"-a", "crc32-iso"}, TSumMode::Files, TAlgorithm::CRC32ISO, true, {}},
        {{"-a", "CRC32ISO"}, TSumMode::Files, TAlgorithm::CRC32ISO, true, {}},
        {{"-t", "abc"}, TSumMode::Text, TAlgorithm::MD5, true, {}, "abc"},
        {{"--string=", "-e", "Unicode"}, TSumMode::Text, TAlgorithm::MD5, true, {}, "", 1},
        {{"-t", "-u", "--encoding", "utf-8"}, TSumMode::Text, TAlgorithm::MD5, true, {}, "-u", 2},
        {{"--text=old form"}, TSumMode::Text, TAlgorithm::MD5, true, {}, "old form"},
        {{"--text", "--binary", "x"}, TSumMode::Files, TAlgorithm::MD5, true, {"x"}},
        {{"-c"}, TSumMode::Check, TAlgorithm::MD5, true, {}},
        {{"a", "-cw", "b"}, TSumMode::Check, TAlgorithm::MD5, true, {"a", "b"}},
        {{"--check", "sums.txt", "-acrc32"},
         TSumMode::Check,
         TAlgorithm::CRC32,
         true,
         {"sums.txt"}},
        {{"--check=sums.txt"}, TSumMode::Check, TAlgorithm::MD5, true, {"sums.txt"}},
        {{"x", "--help", "--bogus"}, TSumMode::Help, TAlgorithm::MD5, true, {}},
        {{"--vers"}, TSumMode::Version, TAlgorithm::MD5, true, {}},
    };
    for (const TAcceptedCase& c : cases) {
        // The trace prints the argument vector with each failing expectation, since a single loop
        // runs every row.
        SCOPED_TRACE(testing::PrintToString(c.Given));
        // An exception thrown here is not caught and fails the whole test, so every row must
        // parse.
        const TSumOptions options = ParseSumOptions(c.Given);
        EXPECT_EQ(options.Mode, c.Mode);
        EXPECT_EQ(options.Algorithm, c.Algorithm);
        EXPECT_EQ(options.Lower, c.Lower);
        EXPECT_EQ(options.Files, c.Files);
        EXPECT_EQ(options.Text, c.Text);
        EXPECT_EQ(options.EncodingIndex, c.EncodingIndex);
    }
}

// -l takes the length of an algorithm of variable length, or picks a member of a family, as
// b2sum and cksum take it; the default length is no length.
TEST(SumOptions, LengthSizesTheDigestOrPicksTheFamilysMember) {
    // Bits 0 stands for the default length. A length equal to blake2b's full 512 parses to 0,
    // except with -c, where it stays 512. For sha2 and sha3, -l selects the family member and Bits
    // stays 0.
    const struct {
        std::vector<std::string> Given;
        TAlgorithm Algorithm;
        int Bits;
    } cases[] = {{{"-a", "blake2b", "-l", "256"}, TAlgorithm::BLAKE2b, 256},
                 {{"-l256", "-a", "blake2b"}, TAlgorithm::BLAKE2b, 256},
                 {{"-a", "blake2b", "-l", "512"}, TAlgorithm::BLAKE2b, 0},
                 {{"-a", "blake3", "--length=8192"}, TAlgorithm::BLAKE3, 8192},
                 {{"-a", "sha2", "-l", "384"}, TAlgorithm::SHA384, 0},
                 {{"-a", "SHA3", "-l", "256"}, TAlgorithm::SHA3_256, 0},
                 {{"-c", "-a", "blake2b", "-l", "512"}, TAlgorithm::BLAKE2b, 512}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.Given));
        const TSumOptions options = ParseSumOptions(c.Given);
        EXPECT_EQ(options.Algorithm, c.Algorithm);
        EXPECT_EQ(options.Bits, c.Bits);
    }
}

TEST(SumOptions, TheLastOfQuietStatusAndWarnApplies) {
    // The later option replaces the earlier one. For example, "--status" after "-w" gives Status,
    // and "-w" after "--status" gives Warn.
    const std::pair<Args, TCheckOutput> cases[] = {
        {{"-c"}, TCheckOutput::Normal},
        {{"-c", "--quiet", "--status"}, TCheckOutput::Status},
        {{"-c", "--status", "-w"}, TCheckOutput::Warn},
        {{"-c", "-w", "--quiet"}, TCheckOutput::Quiet},
    };
    // The arguments are streamed into the failure message, not traced, because each row has only
    // one expectation.
    for (const auto& [given, output] : cases)
        EXPECT_EQ(ParseSumOptions(given).CheckOutput, output) << testing::PrintToString(given);
}

TEST(SumOptions, JobsTakeACountOrDefaultToTheProcessors) {
    // Jobs of 0 means no count was given. In "-rj1024", -j takes the rest of the bundle after -r,
    // and "--job" is accepted as a prefix of --jobs.
    const std::pair<Args, unsigned> cases[] = {
        {{"x"}, 0},
        {{"-j", "3", "x"}, 3},
        {{"--jobs=12"}, 12},
        {{"-rj1024"}, 1024},
        {{"-c", "sums", "--job", "2"}, 2},
    };
    for (const auto& [given, jobs] : cases) {
        SCOPED_TRACE(testing::PrintToString(given));
        EXPECT_EQ(ParseSumOptions(given).Jobs, jobs);
    }
}

TEST(SumOptions, RefusesWhatItCannotObey) {
    // Each message is matched as a prefix, so the parser may append more text, such as the
    // "(choose ...)" hint that some rows spell out.
    const std::pair<Args, std::string> cases[] = {
        {{"-a", "crc16"}, "invalid algorithm 'crc16'"},
        {{"-e", "latin1", "-t", "x"}, "invalid encoding 'latin1'"},
        {{"-x"}, "invalid option -- 'x'"},
        {{"--frobnicate"}, "unrecognized option '--frobnicate'"},
        {{"--st"}, "option '--st' is ambiguous; possibilities: '--status' '--strict' '--string'"},
        {{"-a"}, "option requires an argument -- 'a'"},
        {{"--string"}, "option '--string' requires an argument"},
        {{"--lower=yes"}, "option '--lower' doesn't allow an argument"},
        {{"-t", "x", "file"}, "extra operand 'file'"},
        {{"-t", "x", "-c", "sums"}, "--string and --check cannot be combined"},
        {{"-t", "x", "-t", "y"}, "only one --string may be given"},
        {{"-t", "x", "--tag"}, "the --tag, --binary and --recursive options apply only to files"},
        {{"-e", "utf8", "file"}, "--encoding applies only to --string"},
        {{"--lower", "-c", "sums"}, "--lower is meaningless when checking sums"},
        {{"-l", "-a", "sha256"}, "invalid length: '-a'"},
        {{"-l", "256", "-a", "sha256"},
         "--length is only supported with --algorithm=sha2, sha3, blake2b or blake3"},
        {{"-a", "blake2b", "-l", "7"}, "invalid length: '7' (a multiple of 8 from 8 to 512)"},
        {{"-a", "blake3", "--length=8200"}, "invalid length: '8200'"},
        {{"-a", "blake3", "-l", "99999999999999999999"}, "invalid length: '99999999999999999999'"},
        {{"-a", "blake3", "--length="}, "invalid length: ''"},
        {{"-a", "sha2"}, "--algorithm=sha2 requires --length 224, 256, 384 or 512"},
        {{"-a", "sha3", "-l", "128"}, "invalid length: '128' (choose 224, 256, 384 or 512)"},
        {{"-c", "-u"}, "--upper is meaningless when checking sums"},
        {{"-c", "-r"}, "the --recursive option is meaningless when verifying checksums"},
        {{"-j", "0"}, "invalid number of jobs '0' (choose 1 to 1024)"},
        {{"--jobs=1025"}, "invalid number of jobs '1025'"},
        {{"-j", "-1"}, "invalid number of jobs '-1'"},
        {{"-j2x"}, "invalid number of jobs '2x'"},
        {{"--jobs="}, "invalid number of jobs ''"},
        // The coreutils tools' checks, in their order.
        {{"--tag", "--text", "-c", "-z"}, "--tag does not support --text mode"},
        {{"-c", "-z", "--tag", "-b"},
         "the --zero option is not supported when verifying checksums"},
        {{"-c", "--tag"}, "the --tag option is meaningless when verifying checksums"},
        {{"-c", "--text"},
         "the --binary and --text options are meaningless when verifying checksums"},
        {{"--ignore-missing", "--strict"},
         "the --ignore-missing option is meaningful only when verifying checksums"},
        {{"--strict", "--quiet", "--status"},
         "the --status option is meaningful only when verifying checksums"},
        {{"--strict"}, "the --strict option is meaningful only when verifying checksums"},
    };
    for (const auto& [given, message] : cases) {
        SCOPED_TRACE(testing::PrintToString(given));
        // Each row must throw. A row that returns normally is recorded as "accepted" and the loop
        // moves on.
        try {
            ParseSumOptions(given);
            ADD_FAILURE() << "accepted";
        } catch (const ESumUsage& error) {
            // The full message is printed on a mismatch, so a wording change shows both texts.
            EXPECT_TRUE(std::string(error.what()).starts_with(message)) << error.what();
        }
    }
}

} // namespace
