#pragma once

#include "filehash/FileDigest.h"

#include <cstdio>
#include <string>

// The digest of everything a stream delivers until its end, for input whose size is not known
// beforehand (standard input, pipes, devices). Read in chunks and fed to the engine as they come,
// so any amount of input takes constant memory; the result equals DigestOfFile's for the same
// bytes. A read error raises std::system_error with the system's reason.
std::string DigestOfStream(TAlgorithm algorithm, std::FILE* stream, int bits = 0);
// The set's digests from one read of the stream, as DigestsOfSource gives them.
TAlgorithmMap<std::string> DigestsOfStream(TAlgorithmSet algorithms, std::FILE* stream,
                                           const TAlgorithmMap<int>& bits, bool threaded);
