// A compact hash index from texts to positions in a list kept elsewhere: open
// addressing over a flat table of hashes, so that a lookup touches one cache
// line however many texts there are. The texts themselves stay in the list.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>
#include <vector>

class StringIndex {
  public:
    /// The position stored for a text equal to `svText`, or `npos`.
    /// `textAt(nPosition)` gives the text stored at a position.
    template <class TextAt>
    std::size_t Find(std::string_view svText, TextAt textAt) const {
        if (slots.empty()) return npos;
        const std::size_t nHash = std::hash<std::string_view>{}(svText);
        for (std::size_t nSlot = nHash & nMask;; nSlot = (nSlot + 1) & nMask) {
            const Slot& slot = slots[nSlot];
            if (slot.nPositionPlusOne == 0) return npos;
            if (slot.nHash == nHash && textAt(slot.nPositionPlusOne - 1) == svText) {
                return slot.nPositionPlusOne - 1;
            }
        }
    }

    /// Records `nPosition` for `svText`, which must not be in the index yet.
    void Insert(std::string_view svText, std::size_t nPosition);
    void Clear();

    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

  private:
    struct Slot {
        std::size_t nHash = 0;
        std::size_t nPositionPlusOne = 0;  // 0: the slot is free
    };
    void Place(std::size_t nHash, std::size_t nPositionPlusOne);

    std::vector<Slot> slots;
    std::size_t nMask = 0;
    std::size_t nCount = 0;
};
