#include "companion/batch.hpp"

#include <algorithm>
#include <atomic>
#include <memory>
#include <system_error>
#include <thread>

namespace vantel2lumaro::companion {

std::string leftover_note(const std::string& temporary) {
    return temporary + " is a temporary that another run left (stopped, or still running); it is left as it is";
}

void Batch::plan(BatchPair& pair) {
    if (!pair.refusal.empty()) return;
    const Result<FolderHandle> folder = folders_.open(pair.outputs.folder);
    if (!folder) {
        pair.refusal = folder.why();
        return;
    }
    pair.folder = *folder;
    pair.leftovers = folders_.leftovers_beside(pair.folder, pair.outputs);
    if (const Done free = outputs_are_free(platform_, pair.folder, pair.outputs); !free) pair.refusal = free.why();
}

// A pair's bytes made and written: each output whole under no name, then
// named. Nothing of it is told: it may run beside others.
void Batch::write_one(BatchPair& pair, std::size_t index, const Make& make) {
    if (!pair.refusal.empty()) return;
    const Result<PairBytes> bytes = make(index);
    if (!bytes) {
        pair.refusal = bytes.why();
        return;
    }
    const Done written = write_output_pair(platform_, pair.folder, pair.outputs, bytes->phone_book, bytes->prefix_file);
    if (!written) {
        pair.refusal = written.why();
        return;
    }
    pair.written = true;
    pair.folder_moved = !platform_.still_names(pair.folder, pair.outputs.folder);
}

// Where the platform writes several at once, up to `jobs` threads take the
// pairs in turn: the storage then serves their flushes together instead of
// one after another, while each pair is made exactly as it is alone. The
// interrupts are held off the threads meanwhile and taken here, where they
// end the program as ever, every output of the run deleted first.
void Batch::write(std::span<BatchPair* const> pairs, unsigned jobs, const Make& make, const Report& report) {
    const auto to_write = static_cast<std::size_t>(
        std::count_if(pairs.begin(), pairs.end(), [](const BatchPair* p) { return p->refusal.empty(); }));
    const std::size_t writers = std::min<std::size_t>({jobs, platform_.parallel_writes(), to_write});
    if (writers <= 1) {
        for (std::size_t i = 0; i < pairs.size(); ++i) {
            write_one(*pairs[i], i, make);
            report(i);
        }
        return;
    }
    platform_.hold_interrupts();
    std::atomic<std::size_t> next{0};
    std::unique_ptr<std::atomic<bool>[]> done(new std::atomic<bool>[pairs.size()]);
    for (std::size_t i = 0; i < pairs.size(); ++i) done[i] = false;
    const auto work = [&] {
        for (std::size_t i = next++; i < pairs.size(); i = next++) {
            write_one(*pairs[i], i, make);
            done[i].store(true, std::memory_order_release);
        }
    };
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < writers; ++t) {
        try {
            threads.emplace_back(work);
        } catch (const std::system_error&) {
            break;  // the threads there are do it all
        }
    }
    if (threads.empty()) work();
    for (std::size_t reported = 0; reported < pairs.size();) {
        while (reported < pairs.size() && done[reported].load(std::memory_order_acquire)) report(reported++);
        if (reported < pairs.size()) platform_.take_interrupt(5);
    }
    for (std::thread& thread : threads) thread.join();
    platform_.release_interrupts();
}

}  // namespace vantel2lumaro::companion
