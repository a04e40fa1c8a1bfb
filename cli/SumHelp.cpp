#include "cli/SumHelp.h"

const std::string_view SumHelpText =
    R"(Usage: corvanth-sum [OPTION]... [FILE]...
  or:  corvanth-sum -c [OPTION]... [SUMFILE]...
  or:  corvanth-sum [-a ALGO] [-u] -t TEXT [-e ENCODING]
Print or check digests and checksums of files or text.

With no FILE, or when FILE is -, read standard input.
  -a, --algorithm=ALGO  md5 (the default), sha1, sha256, sha512, crc32 or
                          crc32-iso; when checking, each line's own by default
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
  -l, --lower           print digests in lower case (the default)
  -t, --string=TEXT     print the digest of TEXT instead of files
  -e, --encoding=ENC    hash TEXT encoded as ansi (the ANSI code page, the
                          default), unicode (UTF-16 little-endian) or utf8

The following five options are useful only when verifying checksums:
      --ignore-missing  don't fail or report status for missing files
      --quiet           don't print OK for each successfully verified file
      --status          don't output anything, status code shows success
      --strict          exit non-zero for improperly formatted checksum lines
  -w, --warn            warn about improperly formatted checksum lines

      --help     display this help and exit
      --version  output version information and exit

Checking reads "DIGEST  NAME" lines, BSD tagged lines
("SHA256 (NAME) = DIGEST") and .sfv files ("NAME CRC"). A line's algorithm
comes from its tag, else from the checksum file's name (SHA256SUMS, *.md5,
*.sfv...), else from the length of its digest (8 hexadecimal digits: crc32).
Names are opened as written, relative to the current folder.

crc32 is this program's own 32-bit CRC (polynomial 9DB11213, tagged
CORVANTH-CRC32); crc32-iso is the CRC-32 of other tools and .sfv files
(CRC-32/ISO-HDLC, tagged CRC32). A crc32 line that fails but holds the file's
crc32-iso is told so on standard error.

With -r, special files (FIFOs, devices, sockets) and symbolic links to folders
below a folder are named on standard error and passed over.

Exit status: 0 when every file was hashed or matched, 1 when any failed and on
a usage error.
)";
