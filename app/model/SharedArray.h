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

// What an array checks at each access; the default checks nothing. The model's images (Access of
// ModelImages.h) check who reaches them while a command runs.
struct UncheckedAccess {
    static void Check(const char *) {}
};

template <class T, class Access = UncheckedAccess> class SharedArray {
  public:
    SharedArray() : store_(std::make_shared<std::vector<T>>()) {}
    SharedArray(const SharedArray &other) : store_((Access::Check("copy"), other.store_)) {}
    SharedArray &operator=(const SharedArray &other) {
        Access::Check("assignment");
        store_ = other.store_;
        return *this;
    }
    // No move: a moved-from handle must still name valid (empty) storage.

    std::size_t size() const { return (Access::Check("size"), store_->size()); }
    bool empty() const { return (Access::Check("empty"), store_->empty()); }
    T *data() { return (Access::Check("data"), store_->data()); }
    const T *data() const { return (Access::Check("data"), store_->data()); }
    T &operator[](std::size_t i) { return (Access::Check("operator[]"), (*store_)[i]); }
    const T &operator[](std::size_t i) const { return (Access::Check("operator[]"), (*store_)[i]); }
    typename std::vector<T>::iterator begin() { return (Access::Check("begin"), store_->begin()); }
    typename std::vector<T>::iterator end() { return (Access::Check("end"), store_->end()); }
    typename std::vector<T>::const_iterator begin() const {
        return (Access::Check("begin"), store_->begin());
    }
    typename std::vector<T>::const_iterator end() const { return (Access::Check("end"), store_->end()); }

    // Keeps existing entries, new entries are zero (value-initialised).
    void resize(std::size_t n) {
        Access::Check("resize");
        store_->resize(n);
    }
    void clear() {
        Access::Check("clear");
        store_->clear();
    }
    void push_back(const T &v) {
        Access::Check("push_back");
        store_->push_back(v);
    }

    // The shared storage itself, for code that wants a plain vector.
    std::vector<T> &vec() { return (Access::Check("vec"), *store_); }
    const std::vector<T> &vec() const { return (Access::Check("vec"), *store_); }
    // The same without the check: the side that has the model (the simulator's step) only.
    std::vector<T> &CommandSide() { return *store_; }
    const std::vector<T> &CommandSide() const { return *store_; }

    bool SharesWith(const SharedArray &other) const {
        Access::Check("SharesWith");
        return store_ == other.store_;
    }
    SharedArray Detached() const {
        Access::Check("Detached");
        SharedArray copy;
        *copy.store_ = *store_;
        return copy;
    }

  private:
    std::shared_ptr<std::vector<T>> store_;
};
