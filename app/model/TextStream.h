#pragma once
// Small thread-safe containers for the UART side of the model: the simulator appends sent
// characters from the command thread while the terminals read them on the main thread, and the
// terminals queue typed characters that the simulated receiver takes.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

// Everything a simulated UART sent since the session started.
class TextStream {
  public:
    void Append(char c) {
        std::lock_guard<std::mutex> lock(mutex_);
        text_.push_back(c);
    }
    std::string Text() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return text_;
    }
    std::size_t Size() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return text_.size();
    }
    // A new, empty stream (the old text is discarded).
    void Clear() {
        std::lock_guard<std::mutex> lock(mutex_);
        text_.clear();
    }

  private:
    mutable std::mutex mutex_;
    std::string text_;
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
};
