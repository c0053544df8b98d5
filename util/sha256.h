// The SHA-256 digest of a stream of bytes, computed as the bytes go by.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

class Sha256 {
  public:
    /// With `bProcessorInstructions`, whole blocks go through the processor's
    /// own SHA-256 instructions where it has them (x86-64); the digest is the
    /// same either way.
    explicit Sha256(bool bProcessorInstructions = true);
    /// Adds `nSize` bytes at `pData` to the digested stream.
    void Update(const char* pData, std::size_t nSize);
    /// The digest of every byte added, as 64 lowercase hexadecimal digits.
    /// Ends the stream: nothing may be added after it.
    std::string FinishHex();

  private:
    void Compress(const unsigned char* pBlock);
    /// Compresses `nBlocks` whole blocks from `pBlocks`.
    void CompressBlocks(const unsigned char* pBlocks, std::size_t nBlocks);

    std::array<std::uint32_t, 8> state;
    std::array<unsigned char, 64> block{};
    std::size_t nBlockUsed = 0;
    std::uint64_t nTotal = 0;
    bool bShaInstructions = false;
};
