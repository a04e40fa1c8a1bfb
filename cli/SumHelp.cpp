/*
 * Builds the --help text of corvanth-sum from a raw template by filling in its three markers from
 * the algorithm table. SumHelpText copies the template, lists the algorithms with the default
 * first, wraps that list into the -a entry with Wrapped, and puts the table's tags for the two CRC
 * algorithms into the paragraph about them. Replace swaps one marker per call, so each marker must
 * appear in the template as written there.
 */
#include "cli/SumHelp.h"

#include "cli/SumOptions.h"
#include "hash/Algorithm.h"

#include <string>
#include <vector>

namespace {

// The options' descriptions start at column 24, so Wrapped's first prefix for the -a entry is 24
// characters wide to line up with them. @ALGORITHMS@ stands alone on its line, so the wrapped
// entry and its own line breaks take that whole line.
constexpr std::string_view HelpText =
    R"(Usage: corvanth-sum [OPTION]... [FILE]...
  or:  corvanth-sum -c [OPTION]... [SUMFILE]...
  or:  corvanth-sum [-a ALGO] [-u] -t TEXT [-e ENCODING]
Print or check digests and checksums of files or text.

With no FILE, or when FILE is -, read standard input.
@ALGORITHMS@
  -b, --binary          write the '*' marker of binary mode (the modes read
                          the same)
  -c, --check           read checksums from the FILEs and check them
      --tag             create a BSD-style checksum
      --text            read in text mode (the default)
  -z, --zero            end each output line with NUL, not newline,
                          and disable file name escaping
  -r, --recursive       hash the files below each FILE that is a folder,
                          sorted by the bytes of their names
  -j, --jobs=N          hash N files at a time (default: one per processor
                          this process may use); the output stays in order
  -u, --upper           print digests in upper case
      --lower           print digests in lower case (the default)
  -l, --length=BITS     digest length in bits: blake2b 8 to 512 (default 512),
                          blake3 8 to 8192 (default 256), in steps of 8; with
                          -a sha2 or sha3, picks 224, 256, 384 or 512. When
                          checking, only untagged lines of that length are read
  -t, --string=TEXT     print the digest of TEXT instead of files
  -e, --encoding=ENC    hash TEXT encoded as ansi (the ANSI code page, the
                          default), unicode (UTF-16 little-endian) or utf8

The following six options are useful only when verifying checksums:
      --ignore-missing  don't fail or report status for missing files
      --quiet           don't print OK for each successfully verified file
      --status          don't output anything, status code shows success
      --strict          exit non-zero for improperly formatted checksum lines
  -w, --warn            warn about improperly formatted checksum lines
      --require-signature  fail a SUMFILE without a good OpenPGP signature

      --help     display this help and exit
      --version  output version information and exit

Checking reads "DIGEST  NAME" lines, BSD tagged lines
("SHA256 (NAME) = DIGEST", "BLAKE2b-256 (NAME) = ..."), "XXH3_DIGEST  NAME"
lines and .sfv files ("NAME CRC"). A line's algorithm comes from its tag, else
from the checksum file's name (SHA256SUMS, B2SUMS, *.md5, *.b3, *.xxh128,
*.sfv...), else from the length of its digest: 8 hexadecimal digits crc32, 16
xxh64, 32 md5, 40 sha1, 56 sha224, 64 sha256, 96 sha384, 128 sha512. A
blake2b or blake3 line's length is its digest's. xxh3 lines are written
tagged, as xxhsum writes them. A line read by its length that fails but holds
the digest of another algorithm of that length is told so on standard error
(computed in the same read, until a line of the list matched).
Names are opened as written, relative to the current folder.
Also read: a digest alone (x.iso.sha256 holds the digest of x.iso, beside it),
and gpg --print-md output where the file's name gives the algorithm. Comments,
and the armour and signature of a clear-signed list, are passed over, even
with --strict; "# NAME: SIZE bytes" comments are checked against the files.

crc32 is this program's own 32-bit CRC (polynomial 9DB11213, tagged
@CRC32TAG@); crc32-iso is the CRC-32 of other tools and .sfv files
(CRC-32/ISO-HDLC, tagged @CRC32ISOTAG@). A crc32 line that fails but holds the file's
crc32-iso is told so on standard error.

A SUMFILE's OpenPGP signature is checked with GnuPG and your keyring: a
clear-signed SUMFILE (only its signed text is checked) or a detached SUMFILE.asc,
.gpg, .sig or .sign beside it. The outcome is one line on standard error; a bad
signature fails the check. Nothing is fetched and no key is imported.

With -r, special files (FIFOs, devices, sockets) and symbolic links to folders
below a folder are named on standard error and passed over.

Exit status: 0 when every file was hashed or matched, 1 when any failed, when a
SUMFILE's signature is bad (or not good, with --require-signature) and on a usage
error.
)";

// The words wrapped to lines of at most 79 characters, the first after `first`, the others
// after `indent` spaces.
std::string Wrapped(std::string_view first, std::size_t indent, std::string_view words) {
    // The prefix counts toward the first line's 79 characters, since lineStart begins at 0. It
    // must end with its own separating spaces, because the first word is appended with none.
    std::string text(first);
    std::size_t lineStart = 0;
    // lineEmpty is true at the start of each line, after the prefix or the indent, so no space
    // goes before that line's first word. A word longer than the room left is still placed there
    // and is not broken, so the loop never produces an empty line.
    bool lineEmpty = true;
    while (!words.empty()) {
        const std::size_t space = words.find(' ');
        const std::string_view word = words.substr(0, space);
        // Drops the word and the one space after it; with no space left, the last word consumes
        // the rest and the loop ends.
        words.remove_prefix(space == std::string_view::npos ? words.size() : space + 1);
        // The 1 is the space before the word. With 75 characters on the line, a 4-letter word
        // gives 75 + 1 + 4 = 80 > 79, so it starts the next line after `indent` spaces. At 74
        // characters the same word would end the line at exactly 79.
        if (!lineEmpty && text.size() - lineStart + 1 + word.size() > 79) {
            text += '\n';
            lineStart = text.size();
            text.append(indent, ' ');
            lineEmpty = true;
        }
        if (!lineEmpty)
            text += ' ';
        text += word;
        lineEmpty = false;
    }
    return text;
}

// Replaces the first occurrence only. When the marker is absent, find returns npos and
// std::string::replace throws std::out_of_range.
void Replace(std::string& text, std::string_view marker, std::string_view value) {
    text.replace(text.find(marker), marker.size(), value);
}

} // namespace

// Nothing is cached, so each call rebuilds the text from the table as it stands.
std::string SumHelpText() {
    std::string text(HelpText);
    // The default first, then the others in the table's order.
    const TAlgorithm chosen = TSumOptions{}.Algorithm;
    std::vector<std::string> names{std::string(InfoOf(chosen).Name) + " (the default)"};
    for (const TAlgorithmInfo& row : Algorithms())
        if (row.Id != chosen)
            names.emplace_back(row.Name);
    // The list, joined as "a, b or c", is wrapped under the 24-character prefix, and its
    // continuation lines are indented 26 spaces.
    Replace(text, "@ALGORITHMS@",
            Wrapped("  -a, --algorithm=ALGO  ", 26,
                    JoinedWithOr(names) + "; when checking, each line's own by default"));
    // The tags come from the table, so the help shows the same tags the program writes and reads
    // for crc32 and crc32-iso.
    Replace(text, "@CRC32TAG@", InfoOf(TAlgorithm::CRC32).Tag);
    Replace(text, "@CRC32ISOTAG@", InfoOf(TAlgorithm::CRC32ISO).Tag);
    return text;
}
