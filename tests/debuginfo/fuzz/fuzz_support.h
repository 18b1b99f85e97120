#pragma once
// Runs one reader on one fuzz input: the input becomes a file (the readers take paths), the model
// starts clean, and messages are dropped.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

int FuzzReader(const std::uint8_t *data, std::size_t size,
               const std::function<void(const std::string &)> &read);
