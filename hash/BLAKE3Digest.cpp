#include "hash/BLAKE3Digest.h"

#include "hash/BLAKE3Kernels.h"
#include "hash/DigUtil.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

// The official sources' kernels, flags and small helpers; their C interface's hasher is replaced
// below by one that runs on our dispatch and on several threads.
extern "C" {
#include "blake3_impl.h"
}

namespace {

constexpr std::size_t BlockLength = BLAKE3_BLOCK_LEN;
constexpr std::size_t ChunkLength = BLAKE3_CHUNK_LEN;
constexpr std::size_t OutLength = BLAKE3_OUT_LEN;
constexpr std::size_t MaxDegree = 16;
// A part of a parallel run is at least this long, so that waking a thread costs little beside
// hashing it.
constexpr std::size_t MinPartLength = 128 * 1024;
constexpr std::size_t MaxThreads = 16;

#ifdef CORVANTH_BLAKE3_X86
bool HasAVX512() {
    return CpuFeatures().AVX512;
}
bool HasAVX2() {
    return CpuFeatures().AVX2 && CpuFeatures().SSE41; // its narrow remainders run on SSE4.1
}
bool HasSSE41() {
    return CpuFeatures().SSE41;
}
constexpr TBLAKE3Kernel AVX512Kernel{blake3_hash_many_avx512, blake3_compress_in_place_avx512,
                                     blake3_compress_xof_avx512, 16};
// The sources have no AVX2 single-block compression: the SSE4.1 one serves.
constexpr TBLAKE3Kernel AVX2Kernel{blake3_hash_many_avx2, blake3_compress_in_place_sse41,
                                   blake3_compress_xof_sse41, 8};
constexpr TBLAKE3Kernel SSE41Kernel{blake3_hash_many_sse41, blake3_compress_in_place_sse41,
                                    blake3_compress_xof_sse41, 4};
#endif
constexpr TBLAKE3Kernel PortableKernel{blake3_hash_many_portable, blake3_compress_in_place_portable,
                                       blake3_compress_xof_portable, 1};

constexpr TBLAKE3Dispatch::TPath AllKernels[] = {
#ifdef CORVANTH_BLAKE3_X86
    {"avx512", &AVX512Kernel, HasAVX512},
    {"avx2", &AVX2Kernel, HasAVX2},
    {"sse41", &SSE41Kernel, HasSSE41},
#endif
    {"portable", &PortableKernel, nullptr},
};

// Runs the parts of one large run on every processor: a few threads, started on first use and
// joined when the process ends. The caller works through its own parts too, so engines on
// several threads (jobs) share the pool without waiting for one another.
class TSubtreePool {
public:
    static TSubtreePool& Instance() {
        static TSubtreePool pool;
        return pool;
    }

    // The threads that work on a run, the caller's included.
    std::size_t Threads() const { return FWorkers.size() + 1; }

    // Calls part(i, worker) for every i below count, on any of the threads; returns when all are
    // done. worker, below Threads(), tells apart the threads working on this call at once (the
    // caller is 0), so that each may use memory of its own.
    template <class Part>
    void Run(std::size_t count, const Part& part) {
        TBatch batch{[](const void* p, std::size_t i, std::size_t worker) {
                         (*static_cast<const Part*>(p))(i, worker);
                     },
                     &part, count};
        {
            std::lock_guard lock(FMutex);
            FQueue.push_back(&batch);
        }
        FWork.notify_all();
        const std::size_t done = Work(batch, 0);
        std::unique_lock lock(FMutex);
        batch.Done += done;
        FFinished.wait(lock, [&] { return batch.Done == batch.Count && batch.Users == 0; });
        if (auto it = std::find(FQueue.begin(), FQueue.end(), &batch); it != FQueue.end())
            FQueue.erase(it);
    }

private:
    struct TBatch {
        void (*Call)(const void* part, std::size_t index, std::size_t worker);
        const void* Part;
        std::size_t Count;
        std::atomic<std::size_t> Next{0};
        std::size_t Done = 0;  // guarded by FMutex
        std::size_t Users = 0; // pool threads working on it, guarded by FMutex
    };

    TSubtreePool() {
        const std::size_t threads =
            std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, MaxThreads);
        for (std::size_t i = 1; i < threads; ++i)
            FWorkers.emplace_back([this, i] { Serve(i); });
    }

    ~TSubtreePool() {
        {
            std::lock_guard lock(FMutex);
            FStop = true;
        }
        FWork.notify_all();
        for (std::thread& worker : FWorkers)
            worker.join();
    }

    // Runs parts not yet taken; returns how many this thread ran.
    static std::size_t Work(TBatch& batch, std::size_t worker) {
        std::size_t done = 0;
        for (std::size_t i; (i = batch.Next.fetch_add(1)) < batch.Count; ++done)
            batch.Call(batch.Part, i, worker);
        return done;
    }

    void Serve(std::size_t worker) {
        std::unique_lock lock(FMutex);
        for (;;) {
            FWork.wait(lock, [&] { return FStop || !FQueue.empty(); });
            if (FStop)
                return;
            TBatch* batch = FQueue.front();
            if (batch->Next.load() >= batch->Count) {
                FQueue.pop_front(); // every part taken; its caller waits for the last ones
                continue;
            }
            ++batch->Users;
            lock.unlock();
            const std::size_t done = Work(*batch, worker);
            lock.lock();
            --batch->Users;
            batch->Done += done;
            if (batch->Done == batch->Count && batch->Users == 0)
                FFinished.notify_all();
        }
    }

    std::mutex FMutex;
    std::condition_variable FWork;
    std::condition_variable FFinished;
    std::deque<TBatch*> FQueue;
    bool FStop = false;
    std::vector<std::thread> FWorkers;
};

// What is needed to compress one node into a chaining value or into root output.
struct TOutput {
    uint32_t InputCV[8];
    uint64_t Counter;
    uint8_t Block[BlockLength];
    uint8_t BlockUsed;
    uint8_t Flags;
};

void ChainingValue(const TBLAKE3Kernel& kernel, const TOutput& output, uint8_t cv[OutLength]) {
    uint32_t words[8];
    std::memcpy(words, output.InputCV, sizeof words);
    kernel.CompressInPlace(words, output.Block, output.BlockUsed, output.Counter, output.Flags);
    store_cv_words(cv, words);
}

TOutput ParentOutput(const uint8_t children[2 * OutLength]) {
    TOutput output;
    std::memcpy(output.InputCV, IV, sizeof output.InputCV);
    std::memcpy(output.Block, children, BlockLength);
    output.Counter = 0;
    output.BlockUsed = BlockLength;
    output.Flags = PARENT;
    return output;
}

void RootBytes(const TBLAKE3Kernel& kernel, const TOutput& output, uint8_t* out,
               std::size_t length) {
    uint8_t block[BlockLength];
    for (uint64_t counter = 0; length > 0; ++counter) {
        kernel.CompressXof(output.InputCV, output.Block, output.BlockUsed, counter,
                           output.Flags | ROOT, block);
        const std::size_t take = std::min(length, BlockLength);
        std::memcpy(out, block, take);
        out += take;
        length -= take;
    }
}

// The chunk being filled: its chaining value so far and its last, not yet compressed block.
struct TChunkState {
    uint32_t CV[8];
    uint64_t Counter = 0;
    uint8_t Buffer[BlockLength] = {};
    uint8_t BufferLength = 0;
    uint8_t BlocksCompressed = 0;

    explicit TChunkState(uint64_t counter) : Counter(counter) { std::memcpy(CV, IV, sizeof CV); }

    std::size_t Length() const { return BlockLength * BlocksCompressed + BufferLength; }
    uint8_t StartFlag() const { return BlocksCompressed == 0 ? CHUNK_START : 0; }

    void Update(const TBLAKE3Kernel& kernel, const uint8_t* input, std::size_t length) {
        if (BufferLength > 0) {
            const std::size_t take = std::min(BlockLength - BufferLength, length);
            std::memcpy(Buffer + BufferLength, input, take);
            BufferLength += static_cast<uint8_t>(take);
            input += take;
            length -= take;
            if (length == 0)
                return;
            kernel.CompressInPlace(CV, Buffer, BlockLength, Counter, StartFlag());
            ++BlocksCompressed;
            BufferLength = 0;
            std::memset(Buffer, 0, sizeof Buffer);
        }
        // The last block waits in the buffer: it may be the chunk's end, or the root.
        for (; length > BlockLength; input += BlockLength, length -= BlockLength) {
            kernel.CompressInPlace(CV, input, BlockLength, Counter, StartFlag());
            ++BlocksCompressed;
        }
        std::memcpy(Buffer, input, length);
        BufferLength = static_cast<uint8_t>(length);
    }

    TOutput Output() const {
        TOutput output;
        std::memcpy(output.InputCV, CV, sizeof CV);
        std::memcpy(output.Block, Buffer, BlockLength);
        output.Counter = Counter;
        output.BlockUsed = BufferLength;
        output.Flags = StartFlag() | CHUNK_END;
        return output;
    }
};

// The whole chunks of input side by side in the vector lanes, then a partial one if any; returns
// how many chaining values it wrote.
std::size_t CompressChunksParallel(const TBLAKE3Kernel& kernel, const uint8_t* input,
                                   std::size_t length, uint64_t counter, uint8_t* out) {
    const uint8_t* chunks[MaxDegree];
    std::size_t count = 0;
    for (; length - count * ChunkLength >= ChunkLength; ++count)
        chunks[count] = input + count * ChunkLength;
    kernel.HashMany(chunks, count, ChunkLength / BlockLength, IV, counter, true, 0, CHUNK_START,
                    CHUNK_END, out);
    if (length == count * ChunkLength)
        return count;
    TChunkState last(counter + count);
    last.Update(kernel, input + count * ChunkLength, length - count * ChunkLength);
    ChainingValue(kernel, last.Output(), out + count * OutLength);
    return count + 1;
}

// Pairs of chaining values side by side into their parents; an odd last one is carried up.
std::size_t CompressParentsParallel(const TBLAKE3Kernel& kernel, const uint8_t* children,
                                    std::size_t count, uint8_t* out) {
    const uint8_t* parents[MaxDegree];
    std::size_t pairs = 0;
    for (; count - 2 * pairs >= 2; ++pairs)
        parents[pairs] = children + 2 * pairs * OutLength;
    kernel.HashMany(parents, pairs, 1, IV, 0, false, PARENT, 0, 0, out);
    if (count == 2 * pairs)
        return pairs;
    std::memcpy(out + pairs * OutLength, children + 2 * pairs * OutLength, OutLength);
    return pairs + 1;
}

// The tree's left subtree holds the largest power of two of chunks that leaves at least one
// byte to the right.
std::size_t LeftLength(std::size_t length) {
    const std::size_t fullChunks = (length - 1) / ChunkLength;
    return round_down_to_power_of_2(fullChunks) * ChunkLength;
}

// A subtree down to at most Degree chaining values (or 2), so that the lanes stay full.
std::size_t CompressSubtreeWide(const TBLAKE3Kernel& kernel, const uint8_t* input,
                                std::size_t length, uint64_t counter, uint8_t* out) {
    if (length <= kernel.Degree * ChunkLength)
        return CompressChunksParallel(kernel, input, length, counter, out);
    const std::size_t leftLength = LeftLength(length);
    // Each side writes at most degree values, so the right's follow the left's without a gap;
    // one lane still takes two from a left side of several chunks.
    const std::size_t degree =
        leftLength > ChunkLength ? std::max<std::size_t>(kernel.Degree, 2) : kernel.Degree;
    uint8_t cvs[2 * MaxDegree * OutLength];
    uint8_t* rightCVs = cvs + degree * OutLength;
    const std::size_t left = CompressSubtreeWide(kernel, input, leftLength, counter, cvs);
    const std::size_t right = CompressSubtreeWide(kernel, input + leftLength, length - leftLength,
                                                  counter + leftLength / ChunkLength, rightCVs);
    // One chunk on the left means one on the right: the two are already the subtree's children.
    if (left == 1) {
        std::memcpy(out, cvs, 2 * OutLength);
        return 2;
    }
    return CompressParentsParallel(kernel, cvs, left + right, out);
}

// The two children of a subtree of more than one chunk.
void CompressSubtreeToChildren(const TBLAKE3Kernel& kernel, const uint8_t* input,
                               std::size_t length, uint64_t counter,
                               uint8_t children[2 * OutLength]) {
    uint8_t cvs[MaxDegree * OutLength];
    std::size_t count = CompressSubtreeWide(kernel, input, length, counter, cvs);
    uint8_t parents[MaxDegree * OutLength / 2];
    while (count > 2) {
        count = CompressParentsParallel(kernel, cvs, count, parents);
        std::memcpy(cvs, parents, count * OutLength);
    }
    std::memcpy(children, cvs, 2 * OutLength);
}

// The same for a subtree whose length is a power of two of chunks: a long one is cut into
// equal subtrees hashed on the pool's threads, whose chaining values are then joined here.
void CompressAlignedSubtree(const TBLAKE3Kernel& kernel, const uint8_t* input, std::size_t length,
                            uint64_t counter, uint8_t children[2 * OutLength]) {
    if (length < BLAKE3ParallelFeed) {
        CompressSubtreeToChildren(kernel, input, length, counter, children);
        return;
    }
    TSubtreePool& pool = TSubtreePool::Instance();
    // A few parts per thread, so that a thread slowed by other work is made up for by the rest.
    const std::size_t parts =
        round_down_to_power_of_2(std::min(length / MinPartLength, 4 * pool.Threads()));
    if (pool.Threads() == 1 || parts < 2) {
        CompressSubtreeToChildren(kernel, input, length, counter, children);
        return;
    }
    const std::size_t partLength = length / parts;
    std::vector<uint8_t> cvs(parts * OutLength);
    pool.Run(parts, [&](std::size_t i, std::size_t) {
        uint8_t pair[2 * OutLength];
        CompressSubtreeToChildren(kernel, input + i * partLength, partLength,
                                  counter + i * partLength / ChunkLength, pair);
        ChainingValue(kernel, ParentOutput(pair), &cvs[i * OutLength]);
    });
    std::vector<uint8_t> parents(parts / 2 * OutLength);
    for (std::size_t count = parts; count > 2;) {
        count = CompressParentsParallel(kernel, cvs.data(), count, parents.data());
        std::memcpy(cvs.data(), parents.data(), count * OutLength);
    }
    std::memcpy(children, cvs.data(), 2 * OutLength);
}

class TBLAKE3Engine final : public TDigestEngine {
public:
    TBLAKE3Engine(const TBLAKE3Kernel& kernel, std::size_t bytes)
        : FKernel(kernel), FBytes(bytes), FChunk(0) {}

    ~TBLAKE3Engine() override {
        if (!FReadBuffers.empty())
            WipeBuffer(FReadBuffers.data(), static_cast<int64_t>(FReadBuffers.size()));
    }

    std::size_t ReadPart() const override { return BLAKE3ReadPart; }

    void FeedReads(uint64_t length, const TPartReader& read) override {
        constexpr uint64_t PartChunks = BLAKE3ReadPart / ChunkLength;
        if (FChunk.Length() != 0 || FChunk.Counter % PartChunks != 0 ||
            length % BLAKE3ReadPart != 0)
            throw EDigException("BLAKE3 reads whole parts only");
        TSubtreePool& pool = TSubtreePool::Instance();
        if (FReadBuffers.empty())
            FReadBuffers.resize(pool.Threads() * BLAKE3ReadPart);
        const std::size_t parts = length / BLAKE3ReadPart;
        const uint64_t counter = FChunk.Counter;
        std::vector<uint8_t> children(parts * 2 * OutLength);
        std::atomic<bool> failed{false};
        std::exception_ptr error;
        std::mutex errorMutex;
        pool.Run(parts, [&](std::size_t i, std::size_t worker) {
            if (failed.load(std::memory_order_relaxed))
                return;
            uint8_t* buffer = &FReadBuffers[worker * BLAKE3ReadPart];
            try {
                read(i * BLAKE3ReadPart, buffer, BLAKE3ReadPart);
            } catch (...) {
                const std::lock_guard lock(errorMutex);
                if (!error)
                    error = std::current_exception();
                failed = true;
                return;
            }
            CompressSubtreeToChildren(FKernel, buffer, BLAKE3ReadPart, counter + i * PartChunks,
                                      &children[i * 2 * OutLength]);
        });
        if (error)
            std::rethrow_exception(error);
        for (std::size_t i = 0; i < parts; ++i) {
            PushCV(&children[i * 2 * OutLength], counter + i * PartChunks);
            PushCV(&children[(i * 2 + 1) * OutLength], counter + i * PartChunks + PartChunks / 2);
        }
        FChunk.Counter += parts * PartChunks;
    }

    void Feed(const uint8_t* data, std::size_t length) override {
        if (length == 0)
            return;
        if (FChunk.Length() > 0) {
            const std::size_t take = std::min(ChunkLength - FChunk.Length(), length);
            FChunk.Update(FKernel, data, take);
            data += take;
            length -= take;
            if (length == 0)
                return;
            uint8_t cv[OutLength];
            ChainingValue(FKernel, FChunk.Output(), cv);
            PushCV(cv, FChunk.Counter);
            FChunk = TChunkState(FChunk.Counter + 1);
        }
        // Whole subtrees while more than a chunk is left: the last chunk may be the root.
        while (length > ChunkLength) {
            std::size_t subtree = round_down_to_power_of_2(length);
            // A subtree must line up with those before it: one waiting for a single chunk
            // cannot take four.
            const uint64_t before = FChunk.Counter * ChunkLength;
            while (((subtree - 1) & before) != 0)
                subtree /= 2;
            const uint64_t chunks = subtree / ChunkLength;
            if (subtree <= ChunkLength) {
                TChunkState chunk(FChunk.Counter);
                chunk.Update(FKernel, data, subtree);
                uint8_t cv[OutLength];
                ChainingValue(FKernel, chunk.Output(), cv);
                PushCV(cv, chunk.Counter);
            } else {
                uint8_t children[2 * OutLength];
                CompressAlignedSubtree(FKernel, data, subtree, FChunk.Counter, children);
                PushCV(children, FChunk.Counter);
                PushCV(children + OutLength, FChunk.Counter + chunks / 2);
            }
            FChunk.Counter += chunks;
            data += subtree;
            length -= subtree;
        }
        if (length > 0) {
            FChunk.Update(FKernel, data, length);
            MergeStack(FChunk.Counter);
        }
    }

    void Finish(uint8_t* digest) override {
        if (FStackLength == 0) {
            RootBytes(FKernel, FChunk.Output(), digest, FBytes);
            return;
        }
        // The right edge of the tree, from the chunk being filled (or the newest subtree) up.
        std::size_t remaining;
        TOutput output;
        if (FChunk.Length() > 0) {
            remaining = FStackLength;
            output = FChunk.Output();
        } else {
            remaining = FStackLength - 2;
            output = ParentOutput(&FStack[remaining * OutLength]);
        }
        while (remaining > 0) {
            --remaining;
            uint8_t children[2 * OutLength];
            std::memcpy(children, &FStack[remaining * OutLength], OutLength);
            ChainingValue(FKernel, output, children + OutLength);
            output = ParentOutput(children);
        }
        RootBytes(FKernel, output, digest, FBytes);
    }

private:
    // Joins the stack's subtrees that are complete once totalChunks chunks are in. Joining
    // waits until more input comes, so that the last ones are not joined as non-root.
    void MergeStack(uint64_t totalChunks) {
        const std::size_t keep = popcnt(totalChunks);
        while (FStackLength > keep) {
            uint8_t* children = &FStack[(FStackLength - 2) * OutLength];
            ChainingValue(FKernel, ParentOutput(children), children);
            --FStackLength;
        }
    }

    void PushCV(const uint8_t cv[OutLength], uint64_t chunkCounter) {
        MergeStack(chunkCounter);
        std::memcpy(&FStack[FStackLength * OutLength], cv, OutLength);
        ++FStackLength;
    }

    const TBLAKE3Kernel& FKernel;
    const std::size_t FBytes;
    TChunkState FChunk;
    uint8_t FStack[(BLAKE3_MAX_DEPTH + 1) * OutLength];
    std::size_t FStackLength = 0;
    std::vector<uint8_t> FReadBuffers; // BLAKE3ReadPart per thread of the pool, once FeedReads ran
};

} // namespace

const TBLAKE3Dispatch& BLAKE3Dispatch() {
    static const TBLAKE3Dispatch dispatch(AllKernels);
    return dispatch;
}

std::unique_ptr<TDigestEngine> NewBLAKE3(int bits) {
    if (bits < 8 || bits > BLAKE3MaxBits || bits % 8 != 0)
        throw EDigException("BLAKE3 digest length must be a multiple of 8 from 8 to 8192 bits");
    return std::make_unique<TBLAKE3Engine>(*BLAKE3Dispatch().Active(),
                                           static_cast<std::size_t>(bits / 8));
}
