#pragma once
// Small thread-safe containers for the UART side of the model: the simulator appends sent
// characters from the command thread while the terminals read them on the main thread, and the
// terminals queue typed characters that the simulated receiver takes.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

// A terminal's history: everything a UART sent (or its PC port received) since the session
// started, as a text with a write position. A write replaces the text from the position on and
// leaves the position at the new end; a rewind sets it to 0, so the next write starts a new text.
// The oldest text is dropped beyond Limit bytes, so a long run cannot exhaust memory.
class TextStream {
  public:
    static constexpr std::size_t Limit = 16u << 20;

    void Append(char c) {
        Append(c, [] {});
    }
    // `then` runs under the stream's lock after the write: a terminal that attaches under the same
    // lock sees each character either in its snapshot or through `then`, never both or neither.
    template <class F> void Append(char c, F &&then) {
        std::lock_guard<std::mutex> lock(mutex_);
        StartWrite();
        text_.push_back(c);
        EndWrite();
        then();
    }
    template <class F> void Write(std::string_view s, F &&then) {
        std::lock_guard<std::mutex> lock(mutex_);
        StartWrite();
        text_.append(s);
        EndWrite();
        then();
    }
    void Write(std::string_view s) {
        Write(s, [] {});
    }
    void Rewind() {
        std::lock_guard<std::mutex> lock(mutex_);
        pos_ = 0;
    }
    // The text; `then` runs under the same lock.
    template <class F> std::string Text(F &&then) const {
        std::lock_guard<std::mutex> lock(mutex_);
        then();
        return text_;
    }
    std::string Text() const {
        return Text([] {});
    }
    std::size_t Size() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return text_.size();
    }
    // A new, empty stream (the old text is discarded).
    void Clear() {
        std::lock_guard<std::mutex> lock(mutex_);
        text_.clear();
        pos_ = 0;
    }

  private:
    void StartWrite() {
        if (pos_ < text_.size()) text_.resize(pos_);
        // Room for the whole history at once: growing by copies would copy (and touch) megabytes
        // in one write, a stall of the thread that writes. Untouched room costs no memory.
        if (text_.capacity() < Limit + Limit / 16) text_.reserve(Limit + Limit / 16);
    }
    void EndWrite() {
        // Drops a sixteenth more than needed, so that trimming is rare.
        if (text_.size() > Limit) text_.erase(0, text_.size() - Limit + Limit / 16);
        pos_ = text_.size();
    }

    mutable std::mutex mutex_;
    std::string text_;
    std::size_t pos_ = 0;
};

// Characters typed in a terminal, oldest first, waiting for the simulated receiver. Holds at most
// Capacity bytes; a byte pushed into a full queue is refused rather than written past the end.
class RxQueueType {
  public:
    static constexpr std::size_t Capacity = 100;

    bool Push(uint8_t byte) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (count_ >= Capacity) return false;
        bytes_[(head_ + count_) % Capacity] = byte;
        count_.store(count_ + 1, std::memory_order_release);
        return true;
    }
    // Takes the oldest byte; false when the queue is empty.
    bool Pop(uint8_t &byte) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (count_ == 0) return false;
        byte = bytes_[head_];
        head_ = (head_ + 1) % Capacity;
        count_.store(count_ - 1, std::memory_order_release);
        return true;
    }
    // Lock-free, so the simulated receiver can look at it in every step.
    std::size_t Count() const { return count_.load(std::memory_order_acquire); }
    // What the receiver sees. A scheduled run holds an empty queue between the units' looks, so
    // that a key typed meanwhile reaches the receiver from the step that notices it, not from the
    // start of the clock periods the units catch up on. Stepping thread only.
    std::size_t ReceiverCount() const { return held_ ? 0 : Count(); }
    bool Held() const { return held_; }
    void Hold(bool held) { held_ = held; }
    void Clear() {
        std::lock_guard<std::mutex> lock(mutex_);
        head_ = 0;
        count_.store(0, std::memory_order_release);
    }

  private:
    mutable std::mutex mutex_;
    uint8_t bytes_[Capacity] = {};
    std::size_t head_ = 0;
    std::atomic<std::size_t> count_{0};
    bool held_ = false;
};
