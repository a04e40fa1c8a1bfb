#pragma once

#include "hash/CRC.h"
#include "hash/DigHash.h"

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

// The compute step that the window and corvanth-sum share.

// CRC32 is this program's own (kind 7 of the CRC table, check value 7DC08C09). CRC32ISO is the
// CRC-32 of other tools and of .sfv files (kind 8, CRC-32/ISO-HDLC, check value CBF43926); it is
// not one of the window's algorithm indexes.
enum class TAlgorithm { CRC32 = 0, SHA1 = 1, SHA256 = 2, SHA512 = 3, MD5 = 4, CRC32ISO = 5 };

// Indexes 0 to 3 as they are; anything else is MD5.
TAlgorithm AlgorithmOfIndex(int index);

// Raised by DigestOfFile when its abandon flag was set.
class EDigestAbandoned : public std::runtime_error {
public:
    EDigestAbandoned();
};

// The same digest fed run by run, for input whose size is not known beforehand (standard input,
// pipes); the result equals DigestOfBuffer's over the concatenated runs.
class TIncrementalDigest {
public:
    explicit TIncrementalDigest(TAlgorithm algorithm);
    void Feed(const void* data, std::size_t length);
    // Upper-case hexadecimal; call once.
    std::string Finish();

private:
    CRCState FCRC;
    uint32_t FChecksum = 0;
    std::unique_ptr<TDigHash> FHash;
};

// Upper-case hexadecimal; 8 digits for either CRC.
std::string DigestOfBuffer(TAlgorithm algorithm, const void* data, std::size_t length);

// Upper-case hexadecimal of the whole file, read from its start to its end whatever size it
// reported (see TReadToEnd). Raises on any failure (cannot open, read error, the file shrank) and
// EDigestAbandoned once *abandon is true, checked at least once per read chunk; never returns a
// digest of part of the file. A progress sink is told the position before each 8 KiB read chunk
// (each 64 KiB for CRC32), with the size reported so far as the end, and the end once done; it
// costs one virtual call each time, and nothing when there is none.
std::string DigestOfFile(TAlgorithm algorithm, const std::filesystem::path& fileName,
                         const std::atomic<bool>* abandon = nullptr,
                         TProgressSink* progress = nullptr);
// How DigestOfFile reads a file for the algorithm: DefaultReadPlan, without the read-ahead
// thread where it does not pay.
TReadPlan ReadPlanFor(TAlgorithm algorithm);
// The same, reading the file as the plan says (see TReadPlan).
std::string DigestOfFileWithPlan(TAlgorithm algorithm, const std::filesystem::path& fileName,
                                 const std::atomic<bool>* abandon, TProgressSink* progress,
                                 const TReadPlan& plan);

// The reason a file digest failed, in the system's words where there are some ("No such file or
// directory", "Permission denied", "Is a directory"), else the error's own text ("Stream read
// error").
std::string FailureReasonOf(const std::exception& error);
