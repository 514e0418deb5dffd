/*
 * Fills the per-port tables at claim time, so that an access needs only lookups.
 */
#include "platform/machine/io_bus.hpp"

#include <algorithm>
#include <stdexcept>

namespace pcsim {

IoBus::IoBus() {
    // Entry 0 means no device: the zeroed index_ starts with every port unclaimed, and claiming
    // with a null device releases ports.
    devices_.push_back(nullptr);
}

void IoBus::claim(uint16_t first, uint16_t last, Device* dev) {
    auto it = std::find(devices_.begin(), devices_.end(), dev);
    size_t idx = size_t(it - devices_.begin());
    if (it == devices_.end()) {
        if (devices_.size() >= 255) throw std::length_error("too many port devices");
        devices_.push_back(dev);
    }
    // The 32-bit counter lets the loop end when last is FFFFh.
    for (uint32_t p = first; p <= last; ++p) {
        index_[p] = uint8_t(idx);
        for (bool write : {false, true}) {
            redacts_[write][p] = dev && dev->may_redact(uint16_t(p), write);
            progress_[write][p] = dev && dev->shows_progress(uint16_t(p), write);
        }
    }
}

}  // namespace pcsim
