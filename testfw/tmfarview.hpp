#pragma once
// A bounds-checked view of a fixed-layout record in simulated memory: the record must lie inside
// its segment (a real-mode offset would wrap) and inside the machine's memory, and every access
// must lie inside the record.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>

#include "platform/machine/program_io.hpp"

template <class T>
class tm_far_view {
  public:
    static std::optional<tm_far_view> at(pcsim::FarPtr p) {
        if (size_t(p.off) + sizeof(T) > 0x10000) return std::nullopt;
        if (uint64_t(pcsim::machine().mem().linear(p)) + sizeof(T) > pcsim::machine().mem().size())
            return std::nullopt;
        return tm_far_view(p);
    }

    pcsim::FarPtr base() const { return p_; }

    uint16_t word(size_t offset) const {
        check(offset, 2);
        return pcsim::peekw(p_ + uint16_t(offset));
    }
    void put_word(size_t offset, uint16_t value) const {
        check(offset, 2);
        pcsim::pokew(p_ + uint16_t(offset), value);
    }
    void put_bytes(size_t offset, const uint8_t* bytes, size_t count) const {
        check(offset, count);
        for (size_t i = 0; i < count; ++i) pcsim::pokeb(p_ + uint16_t(offset + i), bytes[i]);
    }
    void get_bytes(size_t offset, uint8_t* bytes, size_t count) const {
        check(offset, count);
        for (size_t i = 0; i < count; ++i) bytes[i] = pcsim::peekb(p_ + uint16_t(offset + i));
    }

  private:
    explicit tm_far_view(pcsim::FarPtr p) : p_(p) {}
    // Offsets come from the record's layout; one outside it is a fault in the caller.
    static void check(size_t offset, size_t count) {
        if (offset > sizeof(T) || count > sizeof(T) - offset) std::abort();
    }
    pcsim::FarPtr p_;
};
