// Numbers as the program writes them into messages and on the screen.
#pragma once

#include <cstdint>
#include <string>

// One blank (a minus sign when negative) followed by the digits: " 7", "-3".
inline std::string MessageNumber(std::int64_t n) {
  return n < 0 ? std::to_string(n) : " " + std::to_string(n);
}

// The smaller of two numbers; the first when they are equal.
template <typename T>
constexpr T MinOf(T a, T b) {
  return a <= b ? a : b;
}
