/*
 * Tests reading and writing checksum lists: the parser in each list format it takes, the line
 * writer checked by parsing its output back, the hints taken from a list's file name, digests
 * taken from pasted text, and paths made relative to the list. ParsedLines is the pipeline most
 * tests share: a TSumLineReader fed in 7-byte pieces hands raw lines to a TSumParser, and each
 * result is turned into a string by Described. The parser needs a fixed order of calls: Parse for
 * every line, then TakeUnfinished, and at the end Finish, then TakeUnfinished once more, because
 * some entries span lines and only fail later.
 */
#include "sums/ListPaths.h"
#include "sums/PastedDigest.h"
#include "sums/SumAlgorithms.h"
#include "sums/SumLine.h"
#include "sums/SumLineReader.h"
#include "sums/SumParser.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>

namespace {

using namespace std::string_literals;

// The fixtures are digests of 32, 40 and 64 hex characters, plus 128 'e' characters; the "from the
// digest's length" case relies on these lengths.
const std::string M = "d41d8cd98f00b204e9800998ecf8427e";
const std::string S1 = "a9993e364706816aba3e25717850c26c9cd0d89d";
const std::string S2 = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
const std::string S5 = std::string(128, 'e');

std::string Upper(std::string text) {
    // Casting to unsigned char keeps std::toupper defined for bytes above 127, which a signed char
    // would turn negative.
    for (char& c : text)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// An entry as "algorithm digest name", with " (binary)" for the '*' marker.
// An entry as "algorithm digest name", with " (binary)" for the '*' marker, " (beside)" for the
// file beside the list and " [N bytes]" for a size its comment gave.
std::string Described(const TSumEntry& entry) {
    // The algorithm appears under its short lower-case name, such as "md5", which every expected
    // string below assumes.
    return std::string(InfoOf(entry.Algorithm).Name) + " " + entry.Digest + " " + entry.Name +
           (entry.Binary ? " (binary)" : "") + (entry.BesideList ? " (beside)" : "") +
           (entry.Size ? " [" + std::to_string(*entry.Size) + " bytes]" : "");
}

TSumLineReader ReaderOf(const std::string& content) {
    // The lambda owns a copy of the text and moves offset forward, because it is mutable. A
    // 20-byte text is handed over as 7, 7 and 6 bytes, then 0, which ends the input.
    return TSumLineReader(
        [content, offset = std::size_t{0}](char* buffer, std::size_t size) mutable {
            // Small pieces, so that lines cross the reads.
            const std::size_t count = std::min({size, content.size() - offset, std::size_t{7}});
            std::copy_n(content.data() + offset, count, buffer);
            offset += count;
            return count;
        });
}

// Every line that is not passed over: its entry described, or "improper".
std::vector<std::string> ParsedLines(const std::string& fileName, std::optional<TAlgorithm> chosen,
                                     const std::string& content, bool fromStandardInput = false) {
    // The file name only sets the hint, such as an algorithm or SFV, and the flag says the list
    // came from standard input.
    TSumParser parser(SumFileHintOfName(fileName), chosen, fromStandardInput);
    TSumLineReader reader = ReaderOf(content);
    std::vector<std::string> result;
    TSumRawLine line;
    TSumEntry entry;
    while (reader.Next(line)) {
        const TSumLineKind kind = parser.Parse(line, entry);
        // This is checked before the line's own kind, so an entry that an earlier line left
        // pending and this line abandoned is listed first. A "cut:" entry from gpg --print-md
        // followed by a normal line gives "improper" and then that line.
        if (parser.TakeUnfinished())
            result.push_back("improper");
        switch (kind) {
        case TSumLineKind::Entry:
            result.push_back(Described(entry));
            break;
        case TSumLineKind::Improper:
            result.push_back("improper");
            break;
        case TSumLineKind::Ignored:
            break;
        }
    }
    // Finish settles an entry still pending at the end of the input, such as the last "end:" line
    // of the cut-short case, which TakeUnfinished then reports.
    parser.Finish();
    if (parser.TakeUnfinished())
        result.push_back("improper");
    return result;
}

struct TParseCase {
    std::string What;
    std::string FileName;
    std::optional<TAlgorithm> Chosen;
    std::string Content;
    std::vector<std::string> Expected;
};

TEST(SumParser, ReadsEveryFormat) {
    // The length is chosen so that M, two spaces and this name make exactly MaxSumLineLength bytes
    // before the line end.
    const std::string longName(MaxSumLineLength - M.size() - 2, 'n');
    const std::string hugeName(3 * MaxSumLineLength, 'n');
    const std::string hugeEscaped(3 * MaxSumLineLength, '\\'); // escaped backslashes, cut in two
    // Expected holds one string per line that is not passed over, in order: a described entry, or
    // "improper" for a rejected line. A case whose content ends without a line end still yields
    // its last line.
    const TParseCase cases[] = {
        {"text and binary lines, the last without a line end",
         "list",
         {},
         M + "  a\n" + M + " *b c\n" + M + "   lead",
         {"md5 " + M + " a", "md5 " + M + " b c (binary)", "md5 " + M + "  lead"}},
        {"CRLF, a byte-order mark, upper case, leading blanks",
         "list",
         {},
         "\xEF\xBB\xBF" + S2 + "  a\r\n \t" + Upper(S1) + "  b\r\n",
         {"sha256 " + S2 + " a", "sha1 " + Upper(S1) + " b"}},
        {"the algorithm from the digest's length",
         "list",
         {},
         "7dc08c09  c\n" + S5 + "  e\nabcdef  six\n",
         {"crc32 7dc08c09 c", "sha512 " + S5 + " e", "improper"}},
        {"comments and empty lines are passed over, blank lines are not",
         "list",
         {},
         "# " + M + "  a\n\n   \n" + M + "  a\n",
         {"improper", "md5 " + M + " a"}},
        {"escaped names",
         "list",
         {},
         "\\" + M + "  a\\nb\\\\c\\rd\n" + M + "  not\\nescaped\n\\" + M + "  bad\\x\n\\" + M +
             "  trailing\\\n",
         {"md5 " + M + " a\nb\\c\rd", "md5 " + M + " not\\nescaped", "improper", "improper"}},
        {"tagged lines",
         "list",
         {},
         "SHA256 (x y) = " + S2 + "\nMD5(m)= " + Upper(M) + "\n\\SHA1 (a\\nb) = " + S1 +
             "\nSHA256 (a) = c) = " + S2 +
             "\nCRC32 (s) = CBF43926\nCORVANTH-CRC32 (o) = 7dc08c09\n",
         {"sha256 " + S2 + " x y", "md5 " + Upper(M) + " m", "sha1 " + S1 + " a\nb",
          "sha256 " + S2 + " a) = c", "crc32-iso CBF43926 s", "crc32 7dc08c09 o"}},
        {"bad tagged lines",
         "list",
         {},
         "SHA256 (a) = " + M + "\nSHA384 (a) = " + S2 + "\nsha256 (a) = " + S2 +
             "\nSHA256  (a) = " + S2 + "\nSHA256 (a) = " + S2 + " \nSHA256 (a) " + S2 + "\n",
         std::vector<std::string>(6, "improper")},
        {"a name gives the algorithm of untagged lines, not of tagged ones",
         "SHA256SUMS",
         {},
         M + "  a\n" + S2 + "  b\nMD5 (c) = " + M + "\n",
         {"improper", "sha256 " + S2 + " b", "md5 " + M + " c"}},
        {"a chosen algorithm wins over the name; other tags are improper",
         "x.md5",
         TAlgorithm::SHA256,
         S2 + "  a\nMD5 (b) = " + M + "\n" + M + "  c\n",
         {"sha256 " + S2 + " a", "improper", "improper"}},
        {"DIGEST NAME when the file starts so",
         "list",
         {},
         M + " a\n" + M + "  b\n",
         {"md5 " + M + " a", "md5 " + M + "  b"}},
        {"DIGEST NAME after a coreutils line",
         "list",
         {},
         M + "  a\n" + M + " b\n",
         {"md5 " + M + " a", "improper"}},
        {"a NUL byte anywhere",
         "list",
         {},
         M + "  a\0b\n"s + "\0"s + M + "  f\nSHA256 (a\0) = "s + S2 + "\n\\" + M + "  a\\n\0\n"s +
             M + "  c\n",
         {"improper", "improper", "improper", "improper", "md5 " + M + " c"}},
        {"the longest line, and one byte more: still whole",
         "list",
         {},
         M + "  " + longName + "\r\n" + M + "  " + longName + "x\n" + M + "  next\n",
         {"md5 " + M + " " + longName, "md5 " + M + " " + longName + "x", "md5 " + M + " next"}},
        {"overlong lines in each format: the name's start stands for the name",
         "list",
         {},
         M + "  " + hugeName + "\r\n" + "SHA256 (" + hugeName + ") = " + S2 + "\n" + " \\" + M +
             "  " + hugeEscaped + "\n" + "SHA256 (abc)" + std::string(2 * MaxSumLineLength, ' ') +
             "= " + S2 + "\n\\" + M + "  \\q" + hugeName + "\n",
         {"md5 " + M + " " + hugeName.substr(0, MaxSumLineLength + 1 - M.size() - 2) + "...",
          "sha256 " + S2 + " " + hugeName.substr(0, MaxSumLineLength + 1 - 8) + "...",
          "md5 " + M + " " + std::string((MaxSumLineLength - M.size() - 3) / 2, '\\') + "...",
          "sha256 " + S2 + " abc", "improper"}},
        {"SFV",
         "Files.SFV",
         {},
         "; comment\nabc 352441C2\nname with spaces\t e8b7be43 \n\n" + M + "  a\nnocrc\n",
         {"crc32-iso 352441C2 abc", "crc32-iso e8b7be43 name with spaces", "improper", "improper"}},
        {"a clear-signed list: armour passed over, dash escapes taken off, sizes kept",
         "x-CHECKSUM",
         {},
         "-----BEGIN PGP SIGNED MESSAGE-----\nHash: SHA256\nComment: x\n\n"s +
             "# a: 12 bytes\n# b: 3 bytes \n# other comment\nSHA256 (a) = " + S2 + "\n- " + M +
             "  - dashed\n" + M + "  b\n-----BEGIN PGP SIGNATURE-----\n\niQIzBAEB+/\n=Jd4q\n" +
             "-----END PGP SIGNATURE-----\n" + M + "  after\n- " + M + "  dash outside\n",
         {"sha256 " + S2 + " a [12 bytes]", "md5 " + M + " - dashed", "md5 " + M + " b [3 bytes]",
          "md5 " + M + " after", "improper"}},
        {"an armoured block of any kind; a header without its empty line and a block cut short "
         "hide no lines",
         "list",
         {},
         "-----BEGIN PGP PUBLIC KEY BLOCK-----\nVersion: x\n\nmQINBF+/=\n=Jd4q\n-----END PGP "
         "PUBLIC "
         "KEY BLOCK-----\n" +
             M + "  a\n-----BEGIN PGP SIGNATURE-----\niQIz\n" + M + "  b\n" +
             "-----BEGIN PGP SIGNED MESSAGE-----\nHash: SHA256\n" + M + "  c\n",
         {"md5 " + M + " a", "md5 " + M + " b", "md5 " + M + " c"}},
        {"a digest alone is the file named like the list",
         "dir/x.tar.gz.SHA256",
         {},
         "  " + Upper(S2) + " \n" + M + "\n",
         {"sha256 " + Upper(S2) + " x.tar.gz (beside)", "improper"}},
        {"a digest alone without a list named after a file",
         "SHA256SUMS",
         {},
         S2 + "\n",
         {"improper"}},
        {"gpg --print-md: pairs, fours, eights, wrapped, the name alone on its line",
         "x.md5",
         {},
         "a b: " + Upper(M.substr(0, 2)) + " " + M.substr(2, 14) + "  " + M.substr(16) + "\n",
         {"md5 " + Upper(M.substr(0, 2)) + M.substr(2) + " a b"}},
        {"gpg --print-md of SHA-1 in fours",
         "x.sha1",
         {},
         "f: " + S1.substr(0, 4) + " " + S1.substr(4, 16) + "  " + S1.substr(20) + "\n",
         {"sha1 " + S1 + " f"}},
        {"gpg --print-md wrapped over lines",
         "x.sha512",
         {},
         "long name: \n" + S5.substr(0, 72) + "\n " + S5.substr(72, 8) + "\n          " +
             S5.substr(80) + "\nshort: " + S5.substr(0, 64) + "\n       " + S5.substr(64) + "\n",
         {"sha512 " + S5 + " long name", "sha512 " + S5 + " short"}},
        {"gpg --print-md cut short, or too long",
         "x.sha256",
         {},
         "cut: " + S2.substr(0, 16) + "\n" + S2 + "  next\nlong: " + S2 +
             " AB\nend: " + S2.substr(0, 8) + "\n",
         {"improper", "sha256 " + S2 + " next", "improper", "improper"}},
    };
    // SCOPED_TRACE adds each case's What to any failure, because all the cases share one EXPECT.
    for (const TParseCase& c : cases) {
        SCOPED_TRACE(c.What);
        EXPECT_EQ(ParsedLines(c.FileName, c.Chosen, c.Content), c.Expected);
    }
    // A list read from standard input cannot name standard input.
    EXPECT_EQ(ParsedLines("-", {}, M + "  -\n" + M + "  a\n", true),
              (std::vector<std::string>{"improper", "md5 " + M + " a"}));
    // Nor does it give a name for a digest alone.
    EXPECT_EQ(ParsedLines("x.md5", {}, M + "\n", true), std::vector<std::string>{"improper"});
}

TEST(SumParser, OverlongLinesTakeBoundedMemory) {
    // Twenty times the line limit, so that keeping the whole line would show in the capacity
    // check.
    constexpr std::size_t huge = 20 * MaxSumLineLength;
    TSumLineReader reader([sent = std::size_t{0}](char* buffer, std::size_t size) mutable {
        // Once all huge + 1 bytes have gone out, a return of 0 marks the end of the input.
        if (sent >= huge + 1)
            return std::size_t{0};
        const std::size_t count = std::min(size, huge + 1 - sent);
        std::fill_n(buffer, count, 'x');
        // The final byte becomes the line end, so the input is one line of huge 'x' characters and
        // then '\n'.
        if (sent + count == huge + 1)
            buffer[count - 1] = '\n';
        sent += count;
        return count;
    });
    TSumRawLine line;
    ASSERT_TRUE(reader.Next(line));
    EXPECT_TRUE(line.Overlong);
    // The reader must keep only a bounded part of an overlong line. A capacity below three times
    // the limit rules out a buffer that grew along with the line.
    EXPECT_LT(line.Text.capacity(), 3 * MaxSumLineLength);
    // The whole overlong line is consumed as one line; none of it comes back as a second line.
    EXPECT_FALSE(reader.Next(line));
}

// An empty tag gives the untagged coreutils form; a tag such as "SHA256" gives the "TAG (name) =
// digest" form.
TSumLineStyle Style(std::string_view tag, bool binary = false, bool escape = true) {
    TSumLineStyle style;
    style.Tag = tag;
    style.Binary = binary;
    style.Escape = escape;
    return style;
}

TEST(SumLine, WritesTheCoreutilsForms) {
    const std::pair<std::string, std::string> cases[] = {
        {SumLine(M, "a b"), M + "  a b"},
        {SumLine(M, "a\nb\\c\rd"), "\\" + M + "  a\\nb\\\\c\\rd"},
        {SumLine(M, "x", Style("", true)), M + " *x"},
        {SumLine(S2, "x", Style(SumTag(TAlgorithm::SHA256))), "SHA256 (x) = " + S2},
        {SumLine(S2, "a\nb", Style("SHA256")), "\\SHA256 (a\\nb) = " + S2},
        {SumLine(M, "a\nb", Style("", false, false)), M + "  a\nb"},
        {StatusLine("x", "OK"), "x: OK"},
        {StatusLine("a\nb\\c", "FAILED"), "\\a\\nb\\\\c: FAILED"},
        {StatusLine("b\\c\rd", "OK"), "b\\c\rd: OK"},
    };
    for (const auto& [written, expected] : cases)
        EXPECT_EQ(written, expected);
    // The ISO CRC is written under the plain "CRC32" tag, while the other CRC gets a tag of its
    // own, matching how the parser reads both back in the tagged-lines case.
    EXPECT_EQ(SumTag(TAlgorithm::CRC32ISO), "CRC32");
    EXPECT_NE(SumTag(TAlgorithm::CRC32), "CRC32");
}

TEST(SumLine, OddNamesComeBackAsTheyWere) {
    const std::string names[] = {"plain",  " leading space", "*star",    "a\nb",    "back\\slash",
                                 "cr\r",   "\\n literally",  "ends\\",   "ünïcode", "x) = y",
                                 "(paren", "tab\tname",      "trailing "};
    // Every algorithm of the table is tried, so each one must round-trip in all three styles.
    for (const TAlgorithmInfo& row : Algorithms()) {
        const TAlgorithm algorithm = row.Id;
        // A digest of 'a' characters at the algorithm's text length is valid hex of the right
        // size, so only the name and the style decide the outcome.
        const std::string digest(DigestTextLength(algorithm), 'a');
        for (const TSumLineStyle& style : {Style(""), Style("", true), Style(SumTag(algorithm))}) {
            std::string content;
            std::vector<std::string> expected;
            for (const std::string& name : names) {
                content += SumLine(digest, name, style) + "\n";
                // BesideList and Size keep their defaults, because the writer produces neither.
                TSumEntry entry{digest, name, algorithm, style.Binary};
                expected.push_back(Described(entry));
            }
            SCOPED_TRACE(content);
            // Passing the algorithm as the chosen one avoids depending on the guess from the
            // digest length, which would be ambiguous where two algorithms share a length.
            EXPECT_EQ(ParsedLines("list", algorithm, content), expected);
        }
    }
}

TEST(SumFileHint, TheNameTellsTheAlgorithm) {
    struct TCase {
        std::string Name;
        std::optional<TAlgorithm> Algorithm;
        bool SFV;
        std::string Unsupported;
    };
    const TCase cases[] = {
        {"SHA256SUMS", TAlgorithm::SHA256, false, ""},
        {"dir/sha1sums.asc", TAlgorithm::SHA1, false, ""},
        {"MD5SUMS", TAlgorithm::MD5, false, ""},
        {"SHA512SUMS", TAlgorithm::SHA512, false, ""},
        {"x.MD5", TAlgorithm::MD5, false, ""},
        {"a.b.sha512", TAlgorithm::SHA512, false, ""},
        {"release.sha256", TAlgorithm::SHA256, false, ""},
        {"Files.SFV", TAlgorithm::CRC32ISO, true, ""},
        {"B2SUMS", TAlgorithm::BLAKE2b, false, ""},
        {"b2sums.txt", TAlgorithm::BLAKE2b, false, ""},
        {"x.b3", TAlgorithm::BLAKE3, false, ""},
        {"SHA384SUMS", TAlgorithm::SHA384, false, ""},
        {"x.sha3-256", TAlgorithm::SHA3_256, false, ""},
        {"x.xxh128", TAlgorithm::XXH128, false, ""},
        {"MD4SUMS", {}, false, "MD4"},
        {"x.rmd160", {}, false, "RIPEMD-160"},
        {"notes.txt", {}, false, ""},
        {"md5.d/list", {}, false, ""},
        {"-", {}, false, ""},
        {"SHASUMS256.txt", TAlgorithm::SHA256, false, ""},
        {"CHECKSUM.SHA512-FreeBSD-14.1-RELEASE-amd64", TAlgorithm::SHA512, false, ""},
        {"CHECKSUM.SHA256-FreeBSD-14.1-RELEASE-amd64", TAlgorithm::SHA256, false, ""},
        {"SHA256SUMS.gpg", {}, false, ""},
        {"SHA512SUMS.sign", {}, false, ""},
        {"sha256sums.sig", {}, false, ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const TSumFileHint hint = SumFileHintOfName(c.Name);
        EXPECT_EQ(hint.Algorithm, c.Algorithm);
        EXPECT_EQ(hint.SFV, c.SFV);
        EXPECT_EQ(hint.Unsupported, c.Unsupported);
        // A name counts as a list exactly when it gives an algorithm or names one that is not
        // supported.
        EXPECT_EQ(hint.List, c.Algorithm || !c.Unsupported.empty());
    }
    // Lists of tagged lines say no algorithm; names that merely hold the word are no lists.
    for (const std::string name : {"CHECKSUM", "Fedora-Workstation-40-1.14-x86_64-CHECKSUM",
                                   "Rocky-9.4-x86_64-minimal.iso.CHECKSUM", "dir/checksum"})
        EXPECT_TRUE(SumFileHintOfName(name).List) << name;
    // These names merely contain the word or carry a signature extension, so they are not lists.
    for (const std::string name : {"CHECKSUMS", "mychecksum", "CHECKSUM.sig", "notes.txt"})
        EXPECT_FALSE(SumFileHintOfName(name).List) << name;
    // Beside is the base name with the algorithm's extension removed. A list of many files, such
    // as SHA256SUMS.asc, gives none.
    EXPECT_EQ(SumFileHintOfName("d/x.tar.gz.sha512").Beside, "x.tar.gz");
    EXPECT_EQ(SumFileHintOfName("SHA256SUMS.asc").Beside, "");
}

TEST(PastedDigest, TakesTheDigestOfWhatWasPasted) {
    // Each row holds the pasted text, the digest expected from it and the algorithm expected. Six
    // hex characters match no digest length, so the algorithm stays empty, although the digest is
    // still taken.
    const std::tuple<std::string, std::string, std::optional<TAlgorithm>> cases[] = {
        {"  " + Upper(S2) + "\r\n", Upper(S2), TAlgorithm::SHA256},
        {"\t7dc08c09 ", "7dc08c09", TAlgorithm::CRC32},
        {M + "  some file.iso\n", M, TAlgorithm::MD5},
        {"\\" + S1 + "  a\\nb", S1, TAlgorithm::SHA1},
        {"CRC32 (x) = CBF43926", "CBF43926", TAlgorithm::CRC32ISO},
        {"SHA512 (x) = " + S5, S5, TAlgorithm::SHA512},
        {"abc123", "abc123", std::nullopt},
    };
    for (const auto& [pasted, digest, algorithm] : cases) {
        SCOPED_TRACE(pasted);
        const std::optional<TPastedDigest> value = PastedDigest(pasted);
        ASSERT_TRUE(value);
        EXPECT_EQ(value->Digest, digest);
        EXPECT_EQ(value->Algorithm, algorithm);
    }
    // Rejected: empty or blank text, non-hex text, two entries at once, and a digest with a letter
    // stuck in front of it.
    for (const std::string& pasted :
         std::vector<std::string>{"", "  \n", "not hex", M + "  a\n" + M + "  b", "x" + M})
        EXPECT_FALSE(PastedDigest(pasted)) << pasted;
}

TEST(ListPaths, NamesBelowTheListAreRelative) {
    const std::tuple<std::string, std::string, std::string> cases[] = {
        {"/data/SHA256SUMS", "/data/a.iso", "a.iso"},
        {"/data/SHA256SUMS", "/data/sub/../sub/b c", "sub/b c"},
        {"/data/sums/list.md5", "/data/a.iso", "/data/a.iso"},
        {"/data/SHA256SUMS", "/database/x", "/database/x"},
    };
    // A file below the list's folder becomes relative, with ".." resolved. A file elsewhere keeps
    // its absolute path. "/database" shares a prefix with "/data" but is not inside it.
    for (const auto& [list, file, name] : cases) {
        // Absolute names get the drive of the current folder on Windows.
        const std::string expected =
            name.starts_with('/') ? std::filesystem::absolute(name).generic_string() : name;
        EXPECT_EQ(NameInList(list, file), expected) << list << " " << file;
        // PathOfListedName maps the listed name back. After normalising both sides it must give
        // the same absolute path as the file itself.
        EXPECT_EQ(PathOfListedName(list, name).lexically_normal(),
                  std::filesystem::absolute(file).lexically_normal());
    }
}

} // namespace
