#pragma once
// EISA product identifiers: three letters of the manufacturer code, five bits each (A = 1), in bits
// 14-0 of the first two bytes (bit 7 of the first byte 0), then four hex digits of product and
// revision in the next two bytes.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pcsim {

using EisaId = std::array<uint8_t, 4>;  // as read at ports zC80h-zC83h

// "KES1234" → 2Ch B3h 12h 34h; nullopt unless three capitals and four hex digits.
std::optional<EisaId> compress_eisa_id(std::string_view text);
std::string expand_eisa_id(const EisaId& id);

}  // namespace pcsim
