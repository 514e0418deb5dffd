/*
 * Lays out the sense data of a failed command as the 18-byte reply and reads and writes the
 * big-endian fields of command blocks. A target that fails a command returns what scsi_check gives
 * it; the sense left there is what scsi_sense_bytes later encodes.
 */
#include "platform/devices/scsi_target.hpp"

#include <algorithm>

namespace pcsim {

void scsi_sense_bytes(const ScsiSense& sense, std::span<uint8_t, 18> out) {
    std::fill(out.begin(), out.end(), uint8_t(0));
    out[0] = 0x70;
    // Counts the bytes after byte 7: 8 + 10 = 18.
    out[7] = 10;  // additional sense length
    if (!sense.valid) return;
    if (sense.info_valid) {
        out[0] |= 0x80;
        scsi_put_be32(out, 3, sense.information);
    }
    out[2] = sense.key & 0x0F;
    out[12] = sense.asc;
    out[13] = sense.ascq;
}

uint8_t scsi_check(ScsiSense& sense, uint8_t key, uint8_t asc, uint32_t information, bool info_valid) {
    // Clears the ascq too, so an earlier failure's qualifier cannot survive.
    sense = {};
    sense.valid = 1;
    sense.key = key;
    sense.asc = asc;
    sense.information = information;
    sense.info_valid = info_valid ? 1 : 0;
    return kScsiCheckCondition;
}

uint32_t scsi_be32(std::span<const uint8_t> b, size_t at) {
    return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}

uint16_t scsi_be16(std::span<const uint8_t> b, size_t at) {
    return uint16_t(b[at] << 8 | b[at + 1]);
}

void scsi_put_be32(std::span<uint8_t> b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (24 - 8 * i));
}

size_t scsi_cdb_length(uint8_t opcode) {
    // The top three bits are the group: 28h gives 1, so 10 bytes.
    switch (opcode >> 5) {
        case 0:
            return 6;
        case 1:
        case 2:
            return 10;
        case 5:
            return 12;
        default:
            return 6;
    }
}

}  // namespace pcsim
