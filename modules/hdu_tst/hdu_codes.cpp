/*
 * Turns raw controller results into the module's disk status codes and holds the arithmetic for
 * geometry, sector stamps, data comparison and pseudo-random numbers. It does no port access
 * itself: the decoders receive a status value and a callback, and call back for error or sense
 * data only when the status calls for it. The comparison relies on the stamp routine and on an
 * offset its caller keeps from sector to sector.
 */
#include "modules/hdu_tst/hdu_codes.hpp"

#include <array>
#include <cstring>
#include <utility>

#include "modules/hdu_tst/hdu_tst.hpp"

uint8_t at_status_decode(uint8_t st, const std::function<uint8_t()>& error) {
    // The other bits mean nothing while busy is set, so they are not judged.
    if (st & 0x80) return kDiskOk;
    if (st & 0x20) return kDiskWriteFault;
    if (!(st & 0x40)) return kDiskNotReady;
    if (!(st & 0x10)) return kDiskSeekFailed;
    if (st & 0x04) return kDiskCorrected;
    if (!(st & 0x01)) return kDiskOk;
    uint8_t e = error();
    if (e == 0) return kDiskStatusError;
    constexpr uint8_t kByBit[8] = {kDiskAddressMark,    kDiskSeekFailed, kDiskBadCommand,    kDiskUndefined,
                                   kDiskSectorNotFound, kDiskUndefined,  kDiskUncorrectable, kDiskBadSector};
    // The lowest set bit wins: error value 14h has bits 2 and 4 set and gives kDiskBadCommand.
    for (int b = 0; b < 8; ++b) {
        if (e & (1 << b)) return kByBit[b];
    }
    return kDiskStatusError;
}

// The 74 additional sense codes 00h-49h and the disk status codes they give.
uint8_t qba_sense_code_status(uint8_t asc) {
    if (asc > 0x49) return kDiskUndefined;
    switch (asc) {
        case 0x00:
            return kDiskOk;
        case 0x01:
        case 0x10:
        case 0x12:
        case 0x14:
            return kDiskSectorNotFound;
        case 0x03:
            return kDiskWriteFault;
        case 0x04:
            return kDiskNotReady;
        case 0x06:
            return kDiskSeekFailed;
        case 0x11:
        case 0x47:
            return kDiskUncorrectable;
        case 0x13:
        case 0x16:
            return kDiskAddressMark;
        case 0x17:
        case 0x18:
        case 0x1E:
            return kDiskCorrected;
        default:
            return kDiskBadCommand;
    }
}

uint8_t qba_status_decode(uint16_t status, const std::function<const uint8_t*()>& sense) {
    if (status == 0) return kDiskOk;
    // A nonzero high byte decides alone, whatever the low byte holds: 1100h gives 80h.
    uint8_t adapter = uint8_t(status >> 8);
    if (adapter) {
        constexpr std::array<std::pair<uint8_t, uint8_t>, 9> kMap = {{{0x01, 0x01},
                                                                      {0x0B, 0x01},
                                                                      {0x11, 0x80},
                                                                      {0x12, 0x20},
                                                                      {0x13, 0x20},
                                                                      {0x14, 0x20},
                                                                      {0x15, 0x01},
                                                                      {0x16, 0x01},
                                                                      {0x1F, 0x80}}};
        for (auto [key, code] : kMap) {
            if (key == adapter) return code;
        }
        return kDiskUndefined;
    }
    // Only check condition (02h) comes with sense data, so nothing else calls sense().
    if ((status & 0xFF) != 0x02) return kDiskUndefined;
    const uint8_t* s = sense();
    // Accepts current errors in fixed format, ignoring the valid bit. The buffer must reach byte
    // 12, the additional sense code.
    if ((s[0] & 0x7F) != 0x70) return kDiskUndefined;
    return qba_sense_code_status(s[12]);
}

// Starts from 16 heads and 63 sectors, switching to 64 heads above 1024 cylinders. For 2097151, q
// is 2080, then 520, giving last cylinder 519 and 1021 MB. The argument must be at least 1008, or
// q - 1 wraps.
QbaGeometry qba_geometry_of(uint32_t last) {
    uint32_t q = last / 1008;
    uint8_t heads = 16;
    if (q > 1024) {
        q /= 4;
        heads = 64;
    }
    QbaGeometry g{uint16_t(q - 1), heads, 63, 0};
    g.capacity_mb = int16_t((uint32_t(g.cylinders) * heads * 63) >> 11);
    return g;
}

void hdu_stamp(uint8_t* at, int cyl, int head, int sector) {
    at[0] = uint8_t(cyl);
    at[1] = uint8_t(head);
    // Cylinder bits 8 and 9 share the byte with the sector: cylinder 2A5h, sector 5 stamps A5h,
    // the head, then 85h.
    at[2] = uint8_t(((cyl >> 2) & 0xC0) | sector);
}

// Returns -1 on a match, otherwise the mismatch position in the reference, which past the stamp is
// d + i and not the offset in the sector.
int hdu_sector_compare(const uint8_t* sec, uint8_t* reference, int cyl, int head, int k, int L, int& d,
                       uint8_t* expected, uint8_t* found) {
    hdu_stamp(reference, cyl, head, k);
    for (int i = 0; i < 3; ++i) {
        if (sec[i] != reference[i]) {
            *expected = reference[i];
            *found = sec[i];
            return i;
        }
    }
    // The pattern start shifts by 512 % L per sector and restarts every L sectors. With L = 7, d
    // runs 3, 4, up to 9, then 3 again at sector 8. Sectors must therefore come in order with the
    // same d, and the reference must hold d + 509 bytes.
    d = (k - 1) % L == 0 ? 3 : d + 512 % L;
    if (std::memcmp(sec + 3, reference + d, 509) == 0) return -1;
    for (int i = 0; i < 509; ++i) {
        if (sec[3 + i] != reference[d + i]) {
            *expected = reference[d + i];
            *found = sec[3 + i];
            return d + i;
        }
    }
    return -1;
}

int hdu_random_next(uint32_t& state) {
    // Relies on unsigned wraparound. The result is bits 16 to 30, so 0 to 32767; state 1 yields
    // 41.
    state = state * 0x343FDu + 0x269EC3u;
    return int((state >> 16) & 0x7FFF);
}
