#pragma once
// A resizable array whose storage is shared between handles.
//
// Copying a handle makes both name the same elements (no copy of the data). This is how the
// current bank's lists are made current: `CodeMemory = BankTable.BankImages[i]` lets every write
// through `CodeMemory` land in bank i. Resizing through any handle resizes the shared storage,
// so a handle never silently detaches from its bank. `Detached()` gives an independent copy and
// assigning a default-constructed handle gives fresh, unshared storage.

#include <cstddef>
#include <memory>
#include <vector>

template <class T> class SharedArray {
  public:
    SharedArray() : store_(std::make_shared<std::vector<T>>()) {}
    SharedArray(const SharedArray &) = default;
    SharedArray &operator=(const SharedArray &) = default;
    // No move: a moved-from handle must still name valid (empty) storage.

    std::size_t size() const { return store_->size(); }
    bool empty() const { return store_->empty(); }
    T *data() { return store_->data(); }
    const T *data() const { return store_->data(); }
    T &operator[](std::size_t i) { return (*store_)[i]; }
    const T &operator[](std::size_t i) const { return (*store_)[i]; }
    typename std::vector<T>::iterator begin() { return store_->begin(); }
    typename std::vector<T>::iterator end() { return store_->end(); }
    typename std::vector<T>::const_iterator begin() const { return store_->begin(); }
    typename std::vector<T>::const_iterator end() const { return store_->end(); }

    // Keeps existing entries, new entries are zero (value-initialised).
    void resize(std::size_t n) { store_->resize(n); }
    void clear() { store_->clear(); }
    void push_back(const T &v) { store_->push_back(v); }

    // The shared storage itself, for code that wants a plain vector.
    std::vector<T> &vec() { return *store_; }
    const std::vector<T> &vec() const { return *store_; }

    bool SharesWith(const SharedArray &other) const { return store_ == other.store_; }
    SharedArray Detached() const {
        SharedArray copy;
        *copy.store_ = *store_;
        return copy;
    }

  private:
    std::shared_ptr<std::vector<T>> store_;
};
