// Open addressing with linear probing; the table doubles at half load.
#include "util/stringindex.h"

void StringIndex::Place(std::size_t nHash, std::size_t nPositionPlusOne) {
    std::size_t nSlot = nHash & nMask;
    while (slots[nSlot].nPositionPlusOne != 0) nSlot = (nSlot + 1) & nMask;
    slots[nSlot] = Slot{nHash, nPositionPlusOne};
}

void StringIndex::Insert(std::string_view svText, std::size_t nPosition) {
    // The new entry counts too, so at most half the slots are taken and every probe ends at a free
    // one. With 16 slots, the ninth insert (2 * 9 > 16) doubles the table.
    if (2 * (nCount + 1) > slots.size()) {
        std::vector<Slot> old;
        old.swap(slots);
        slots.resize(old.empty() ? 16 : 2 * old.size());
        nMask = slots.size() - 1;
        for (const Slot& slot : old) {
            // The mask changed, so each entry is placed anew from its stored hash.
            if (slot.nPositionPlusOne != 0) Place(slot.nHash, slot.nPositionPlusOne);
        }
    }
    Place(std::hash<std::string_view>{}(svText), nPosition + 1);
    ++nCount;
}

void StringIndex::Clear() {
    std::vector<Slot>().swap(slots);
    nMask = 0;
    nCount = 0;
}
