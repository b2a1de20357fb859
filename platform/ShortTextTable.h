// An open-addressing table keyed by short byte strings (a statement's tags, its date texts):
// the key is kept in the slot itself, so a lookup is one hash of the key (HashBytes, eight
// bytes at a time) and mostly one comparison in memory already read.
//
// Invariants: no key is empty and none is longer than KeyMax (Fits tells; the caller
// decides what a key that does not fit gets, the table never holds it); the table is at most
// 1 / 2^LoadShift full, so a probe ends at a free slot; a table that would grow past
// MostSlots starts over empty instead, so a hostile file full of distinct keys cannot make it
// grow without end. Slots move when the table grows or starts over: a slot's address or
// index stays valid only until the next Add.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/ByteHash.h"

namespace tessaline::platform {

template <class Value, size_t KeyMax, unsigned LoadShift = 1>
class ShortTextTable {
    static_assert(KeyMax > 0 && KeyMax <= 255, "a key's length is kept in a byte");

  public:
    struct Slot {
        uint32_t hash = 0;
        uint8_t size = 0;  // the key's length; 0: a free slot
        Value value{};
        char text[KeyMax] = {};
        std::string_view Key() const { return {text, size}; }
    };

    // `firstSlots` and `mostSlots` are powers of two; no room is taken before the first Add.
    explicit ShortTextTable(size_t firstSlots = 256, size_t mostSlots = size_t{1} << 20)
        : FFirstSlots(firstSlots), FMostSlots(mostSlots) {}

    static bool Fits(std::string_view key) { return !key.empty() && key.size() <= KeyMax; }

    // The slot holding `key`, or nullptr.
    Slot* Find(std::string_view key) { return Find(key, HashBytes(key)); }
    Slot* Find(std::string_view key, uint32_t hash) {
        if (FSlots.empty()) return nullptr;
        Slot& slot = Probe(key, hash);
        return slot.size != 0 ? &slot : nullptr;
    }

    // Puts `key` (which Fits and is not in the table) with `value`; its slot.
    Slot& Add(std::string_view key, uint32_t hash, const Value& value) {
        if (((FCount + 1) << LoadShift) > FSlots.size()) Grow();
        Slot& slot = Probe(key, hash);
        slot.hash = hash;
        slot.size = static_cast<uint8_t>(key.size());
        key.copy(slot.text, key.size());
        slot.value = value;
        ++FCount;
        return slot;
    }

    // Every key gone, the room given back.
    void Clear() {
        std::vector<Slot>().swap(FSlots);
        FCount = 0;
    }

    size_t Count() const { return FCount; }
    // The slots by index (SlotCount() of them; an index is valid until the next Add).
    size_t SlotCount() const { return FSlots.size(); }
    Slot& At(size_t index) { return FSlots[index]; }
    size_t IndexOf(const Slot& slot) const { return static_cast<size_t>(&slot - FSlots.data()); }

  private:
    // The slot holding `key`, or the free one where it would go.
    Slot& Probe(std::string_view key, uint32_t hash) {
        const size_t mask = FSlots.size() - 1;
        for (size_t i = hash & mask;; i = (i + 1) & mask) {
            Slot& slot = FSlots[i];
            if (slot.size == 0 || (slot.hash == hash && SameBytes(slot.Key(), key))) return slot;
        }
    }

    void Grow() {
        const size_t size = FSlots.empty() ? FFirstSlots : 2 * FSlots.size();
        std::vector<Slot> old(size <= FMostSlots ? size : FFirstSlots);
        old.swap(FSlots);
        FCount = 0;
        if (size > FMostSlots) return;  // full: start over
        for (const Slot& slot : old)
            if (slot.size != 0) {
                Probe(slot.Key(), slot.hash) = slot;
                ++FCount;
            }
    }

    std::vector<Slot> FSlots;  // a power of two, or none
    size_t FCount = 0;
    size_t FFirstSlots, FMostSlots;
};

}  // namespace tessaline::platform
