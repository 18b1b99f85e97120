#pragma once
// The model's images as types whose every accessor checks who reaches them (ModelAccess.h): external
// data memory, internal data memory, the code memory with its bank images, and the executed marks.
// Each also offers CommandSide(), the same storage without the check, for the simulator's step: the side
// that has the model while a command runs, and whose hot path stays free of the check.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "app/model/ModelAccess.h"
#include "app/model/SharedArray.h"

struct XdataAccess {
    static void Check(const char *accessor) { CheckModelAccess("XdataMemory.Data", accessor); }
};
struct IramAccess {
    static void Check(const char *accessor) { CheckModelAccess("CpuState.Iram", accessor); }
};
struct CodeMemoryAccess {
    static void Check(const char *accessor) {
        CheckModelAccess("code memory (CodeMemory, BankImages)", accessor);
    }
};
struct ExecutedMarksAccess {
    static void Check(const char *accessor) {
        CheckModelAccess("executed marks (ExecutedMarks, BankExecutedMarks)", accessor);
    }
};

// A vector of the model whose accessors check.
template <class T, class Access> class CheckedVector {
  public:
    using value_type = T;
    CheckedVector() = default;
    CheckedVector(const CheckedVector &other) : items_((Access::Check("copy"), other.items_)) {}
    CheckedVector &operator=(const CheckedVector &other) {
        Access::Check("assignment");
        items_ = other.items_;
        return *this;
    }
    CheckedVector &operator=(std::vector<T> items) {
        Access::Check("assignment");
        items_ = std::move(items);
        return *this;
    }

    std::size_t size() const { return (Access::Check("size"), items_.size()); }
    bool empty() const { return (Access::Check("empty"), items_.empty()); }
    T *data() { return (Access::Check("data"), items_.data()); }
    const T *data() const { return (Access::Check("data"), items_.data()); }
    T &operator[](std::size_t i) { return (Access::Check("operator[]"), items_[i]); }
    const T &operator[](std::size_t i) const { return (Access::Check("operator[]"), items_[i]); }
    T &at(std::size_t i) { return (Access::Check("at"), items_.at(i)); }
    const T &at(std::size_t i) const { return (Access::Check("at"), items_.at(i)); }
    typename std::vector<T>::iterator begin() { return (Access::Check("begin"), items_.begin()); }
    typename std::vector<T>::iterator end() { return (Access::Check("end"), items_.end()); }
    typename std::vector<T>::const_iterator begin() const { return (Access::Check("begin"), items_.begin()); }
    typename std::vector<T>::const_iterator end() const { return (Access::Check("end"), items_.end()); }

    void resize(std::size_t n, const T &value = T()) {
        Access::Check("resize");
        items_.resize(n, value);
    }
    void assign(std::size_t n, const T &value) {
        Access::Check("assign");
        items_.assign(n, value);
    }
    template <class It> void assign(It first, It last) {
        Access::Check("assign");
        items_.assign(first, last);
    }
    void clear() {
        Access::Check("clear");
        items_.clear();
    }

    // The vector itself, checked once here.
    std::vector<T> &vec() { return (Access::Check("vec"), items_); }
    const std::vector<T> &vec() const { return (Access::Check("vec"), items_); }
    // The same without the check: the side that has the model (the simulator's step) only.
    std::vector<T> &CommandSide() { return items_; }
    // A copy or comparison as a plain vector, checked.
    operator const std::vector<T> &() const { return vec(); }

    bool operator==(const CheckedVector &other) const { return vec() == other.vec(); }
    bool operator==(const std::vector<T> &other) const { return vec() == other; }

  private:
    std::vector<T> items_;
};

// Internal data memory: 256 cells, whose accessors check. A copy (of the whole CpuState) stays plain: the
// cells never move.
template <class Cell> class IramImage {
  public:
    static constexpr std::size_t Size = 256;
    Cell &operator[](std::size_t i) { return (IramAccess::Check("operator[]"), cells_[i]); }
    const Cell &operator[](std::size_t i) const { return (IramAccess::Check("operator[]"), cells_[i]); }
    Cell *begin() { return (IramAccess::Check("begin"), cells_); }
    Cell *end() { return cells_ + Size; }
    const Cell *begin() const { return (IramAccess::Check("begin"), cells_); }
    const Cell *end() const { return cells_ + Size; }
    static constexpr std::size_t size() { return Size; }
    // The cells without the check: the side that has the model (the simulator's step) only.
    Cell (&CommandSide())[Size] { return cells_; }

  private:
    Cell cells_[Size] = {};
};
