/*
 * Passes samples from one thread to another through a circular buffer and two indices. Push alone
 * advances head_ and DrainInto alone advances tail_, so neither needs a lock. Each side publishes
 * its index with release and reads the other's with acquire, which makes the samples visible
 * before the index that covers them.
 */
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

// Single-producer single-consumer ring of 16-bit samples. The producer (the sound callback)
// never allocates, locks or waits: what does not fit is dropped and counted.
class TSampleRing final {
public:
    // One slot stays unused, so equal indices mean empty and never full.
    explicit TSampleRing(std::size_t capacity)
        : buffer_(capacity + 1)
    {
    }

    // Producer side.
    void Push(const std::int16_t *samples, std::size_t count)
    {
        const std::size_t size = buffer_.size();
        const std::size_t head = head_.load(std::memory_order_relaxed);
        const std::size_t tail = tail_.load(std::memory_order_acquire);
        // With size 5, head 3 and tail 1 this gives 2 free, and the consumer counts 2 waiting:
        // together the capacity of 4.
        const std::size_t free = (tail + size - head - 1) % size;
        if (count > free) {
            dropped_.fetch_add(count - free, std::memory_order_relaxed);
            // The start of the block is kept and its end dropped; stored samples are never
            // overwritten.
            count = free;
        }
        std::size_t at = head;
        for (std::size_t i = 0; i < count; ++i) {
            buffer_[at] = samples[i];
            if (++at == size)
                at = 0;
        }
        head_.store(at, std::memory_order_release);
    }

    // Consumer side: appends everything available to `out`.
    std::size_t DrainInto(std::vector<std::int16_t> &out, std::size_t limit)
    {
        const std::size_t size = buffer_.size();
        const std::size_t tail = tail_.load(std::memory_order_relaxed);
        const std::size_t head = head_.load(std::memory_order_acquire);
        std::size_t count = (head + size - tail) % size;
        std::size_t kept = count < limit ? count : limit;
        std::size_t at = tail;
        for (std::size_t i = 0; i < count; ++i) {
            if (i < kept)
                out.push_back(buffer_[at]);
            if (++at == size)
                at = 0;
        }
        // The tail passes everything that was waiting, so samples beyond the limit are discarded
        // here without being added to dropped_.
        tail_.store(at, std::memory_order_release);
        return kept;
    }

    std::size_t Dropped() const { return dropped_.load(std::memory_order_relaxed); }

    // Only while neither side runs.
    void Reset()
    {
        head_.store(0);
        tail_.store(0);
        dropped_.store(0);
    }

private:
    std::vector<std::int16_t> buffer_;
    std::atomic<std::size_t> head_ { 0 };
    std::atomic<std::size_t> tail_ { 0 };
    std::atomic<std::size_t> dropped_ { 0 };
};
