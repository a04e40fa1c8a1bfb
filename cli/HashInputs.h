#pragma once

#include "hash/FileDigest.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

// The one place where corvanth-sum hashes what it was given: plain operands, the files below
// folders (-r) and the files a checksum list names (-c) all come through HashInputs.

struct THashInput {
    std::string Name; // as given, UTF-8; "-" is standard input
    TAlgorithm Algorithm = TAlgorithm::MD5;
};

struct THashOutcome {
    std::string Digest;   // upper-case hexadecimal; empty when the input could not be read
    std::string Reason;   // why not, in the system's words ("No such file or directory")
    bool Missing = false; // the input does not exist
};

// Hashes every input and hands each outcome to deliver, in the order of the list, on the
// calling thread, before the next input's outcome. Regular files go through the same reading
// code as the window; standard input, pipes and devices are read to their end. Runtime cost: one
// pass over every input's bytes.
void HashInputs(const std::vector<THashInput>& inputs,
                const std::function<void(std::size_t index, THashOutcome outcome)>& deliver);
