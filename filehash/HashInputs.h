#pragma once

#include "filehash/FileDigest.h"
#include "hash/LaneHasher.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// The one place where corvanth-sum hashes what it was given: plain operands, the files below
// folders (-r) and the files a checksum list names (-c) all come through HashInputs.

struct THashInput {
    std::string Name; // as given, UTF-8; "-" is standard input
    TAlgorithm Algorithm = TAlgorithm::MD5;
    int Bits = 0; // the digest's size, for an algorithm of variable length; 0: the default
    bool NameTooLong = false; // Name is only the start of a name no system accepts; not looked for
    bool NotHashed = false;   // holds a place in the order only: nothing is read, no outcome
    // Algorithms whose digests are computed in the same read too (never by reading again).
    TAlgorithmSet Also{};
};

struct THashOutcome {
    std::string Digest;   // upper-case hexadecimal; empty when the input could not be read
    std::string Reason;   // why not, in the system's words ("No such file or directory")
    bool Missing = false; // the input does not exist
    TAlgorithmMap<std::string> Also; // the digests of the input's Also, when Digest is there
};

// Hashes every input on up to `jobs` threads (0: one per usable processor) and hands each outcome
// to deliver, in the order of the list, on the calling thread, whatever order they finish in.
// Regular files go through the same reading code as the window; where the lanes serve the
// algorithm (TFileLanes::Serve), each job hashes small regular files side by side in its own
// lanes, with the same digests and failures; an input with Also set goes the single way, its
// digests from one read (on threads of their own with one job). Standard input, pipes and devices
// are read to their end, in order, on the calling thread. Runtime cost: one pass over every input's
// bytes; memory for a bounded number of outcomes in flight. When fill is given, how full the lanes
// were is added to it.
void HashInputs(const std::vector<THashInput>& inputs, unsigned jobs,
                const std::function<void(std::size_t index, THashOutcome outcome)>& deliver,
                TLaneFill* fill = nullptr);

// Inputs taken one by one as they are needed, on the calling thread.
struct THashInputStream {
    std::function<std::optional<THashInput>()> Next; // the next input; nothing at the end
    // Whether Next would answer without waiting (a pipe with nothing written says no); while it
    // says no and inputs are in flight, they are hashed and delivered first. Empty: always.
    std::function<bool()> Ready;
    std::optional<std::size_t> Count; // how many inputs there are, when known
};

// As HashInputs, with the inputs taken from the stream as room frees up, so that memory stays
// bounded whatever its length, and each outcome is delivered as soon as it and those before it
// are known. deliver gets the input too; a NotHashed one with an empty outcome.
void HashInputStream(const THashInputStream& stream, unsigned jobs,
                     const std::function<void(std::size_t index, const THashInput& input,
                                              THashOutcome outcome)>& deliver,
                     TLaneFill* fill = nullptr);
