#pragma once
// Start values are written once, in the types of the globals; a reset builds the object anew.

#include <memory>

// Puts `object` back to its start value, the one its type gives (also for types that cannot be
// assigned, such as atomics). Nothing may use the object meanwhile.
template <class T> void RestoreStart(T &object) {
    std::destroy_at(&object);
    std::construct_at(&object);
}
