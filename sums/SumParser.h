#pragma once

#include "hash/Algorithm.h"
#include "sums/SumAlgorithms.h"
#include "sums/SumLineReader.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

// The lines of one checksum file, in any of the formats other tools write:
//   DIGEST  NAME      DIGEST *NAME      (the coreutils format; a leading backslash marks a name
//                                        written with the escapes \\, \n and \r)
//   DIGEST NAME                          (the BSD reversed format, when the file starts so)
//   XXH3_DIGEST  NAME                    (a digest behind its algorithm's prefix)
//   TAG (NAME) = DIGEST                  (the BSD tagged format; see SumTag)
//   NAME CRC                             (SFV, in *.sfv files; ';' starts a comment)
//   DIGEST                               (alone, in a list named after its file: x.iso.sha256)
//   NAME: DIGEST IN GROUPS               (as gpg --print-md writes it, wrapped over lines, where
//                                         the list's name or the user gives the algorithm)
// Lines starting with '#' and empty lines are passed over; "# NAME: SIZE bytes" gives the size of
// NAME's file for the entries after it. So are OpenPGP armour lines: the header of a clear-signed
// list, its signature, and other armoured blocks (a line that cannot be armour ends them and is
// read); dash-escaped lines inside a clear-signed list are unescaped. Digests may be in either
// case.

struct TSumEntry {
    std::string Digest; // as written
    std::string Name;   // unescaped
    TAlgorithm Algorithm{};
    bool Binary = false; // written with the '*' marker
    // The line was too long to keep and its name was cut: Name holds the name's start and
    // "...". No system accepts a name that long, so no file is looked for.
    bool NameTooLong = false;
    int Bits = 0; // for an algorithm of variable length, the digest's; else 0 (the default)
    // Name is the file beside the list (see TSumFileHint::Beside): found from the list's folder
    // even where other names are taken as given.
    bool BesideList = false;
    std::optional<std::uint64_t> Size{}; // the file's size in bytes, where a comment gave it
    // The algorithm came from the digest's length alone: no tag, prefix, list name or choice.
    bool ByLength = false;
};

// The algorithms the line's digest may be of besides its own, worth computing in the same read
// so that a line that fails can name the one it matches: for a line read by its length, the
// others of that length; for this program's CRC32, the standard CRC-32 that other tools mean.
TAlgorithmSet OtherAlgorithmsOfLine(const TSumEntry& entry);

enum class TSumLineKind { Entry, Ignored, Improper };

class TSumParser {
public:
    // hint comes from the checksum file's name; chosen, when the user named an algorithm, wins
    // over the name and the digest's length, and a tagged line of another algorithm is then
    // improperly formatted. When the list comes from standard input, a line naming "-" is
    // improperly formatted too, as it cannot be read a second time. chosenBits (-l) keeps, of the
    // untagged lines of an algorithm of variable length, those whose digest has that many bits.
    explicit TSumParser(const TSumFileHint& hint = {},
                        std::optional<TAlgorithm> chosen = std::nullopt,
                        bool fromStandardInput = false, int chosenBits = 0);

    // Reads one line into entry (when it is an Entry). A line with a NUL byte is improperly
    // formatted; an overlong line is read as far as it was kept (see TSumEntry::NameTooLong).
    // Whether a line in the BSD reversed format is accepted depends on the lines before it, as with
    // coreutils: the first entry decides for the file.
    TSumLineKind Parse(const TSumRawLine& line, TSumEntry& entry);

    // A digest wrapped over lines is an entry only once its last line is read: ends it at the
    // end of the list. A call to TakeUnfinished after that, and after every Parse, tells of such
    // a digest that ended too soon; its line's number is then improperly formatted.
    void Finish();
    std::optional<std::uint64_t> TakeUnfinished();

private:
    TSumLineKind ParseLine(std::string_view text, TSumEntry& entry);
    bool PassArmour(std::string_view& text);
    bool TakeSizeComment(std::string_view comment);
    TSumLineKind ParseDigestAlone(std::string_view line, TSumEntry& entry) const;
    TSumLineKind StartWrapped(std::string_view line, TSumEntry& entry);
    std::optional<TSumLineKind> ContinueWrapped(std::string_view line, TSumEntry& entry);
    std::optional<TAlgorithm> NamedAlgorithm() const { return Chosen ? Chosen : Named; }
    TSumLineKind ParseListLine(std::string_view line, TSumEntry& entry);
    TSumLineKind ParseTagged(std::string_view rest, bool escaped, const TTagMatch& tag,
                             TSumEntry& entry) const;
    TSumLineKind ParseSFVLine(std::string_view line, TSumEntry& entry) const;
    bool TakeName(std::string_view written, bool escaped, TSumEntry& entry) const;
    std::optional<TAlgorithm> UntaggedAlgorithm(std::string_view digestStart) const;

    bool SFV;
    std::optional<TAlgorithm> Named;
    std::optional<TAlgorithm> Chosen;
    int ChosenBits; // -l: untagged lines of an algorithm of variable length must have these
    bool FromStandardInput;
    std::string Beside;
    int Reversed = -1;                        // BSD reversed format: -1 not known yet, 0 no, 1 yes
    std::string_view Line;                    // the line being parsed
    std::size_t Cut = std::string_view::npos; // where its bytes were passed over, if they were

    enum class TArmour { None, Header, Signed, Block };
    TArmour Armour = TArmour::None;
    // Sizes that "# NAME: SIZE bytes" comments gave, until NAME's entry takes its own; bounded.
    std::map<std::string, std::uint64_t> Sizes;
    // A digest being read over several lines, with the number of its first line.
    std::optional<TSumEntry> Wrapped;
    std::uint64_t WrappedLine = 0;
    std::optional<std::uint64_t> Unfinished;
};
