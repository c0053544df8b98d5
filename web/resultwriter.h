// Packs the outcome of one conversion into a single byte block: numbers as
// four bytes, little-endian, and byte strings as their length, then their bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

class ResultWriter {
  public:
    void AddNumber(std::uint32_t nValue);
    void AddBytes(std::string_view svBytes);
    /// Hands the block over; the writer is empty afterwards.
    std::string TakeBytes() { return std::move(strBytes); }

  private:
    std::string strBytes;
};
