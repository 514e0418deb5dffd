/*
 * Turns configuration codes, status bytes and calibration counts into the numbers the rest of the
 * module works with. The functions hold no state and touch no hardware, so each result depends on
 * the arguments alone and calls can come in any order. A profile built from a configuration code
 * feeds the segment time, so doubling its rate also shortens that time. The servo time goes
 * through the model number first, and the per-byte delay is derived from the per-millisecond one.
 * Input outside a table gets a fallback value, not an error stop.
 */
#include "modules/ftu_tst/ftu_logic.hpp"

// Picks a base row by code, then scales two of its fields. The braces follow the field order
// tracks, segments, sectors, rate, factor, so reordering the struct would silently change every
// row.
FtuProfile ftu_profile(int code, bool doubled) {
    FtuProfile p;
    switch (code) {
        case 0:
        case 1:
            p = {8, 158, 8, 250, 39};
            break;
        case 2:
            p = {14, 85, 18, 250, 39};
            break;
        case 3:
            p = {12, 110, 18, 500, 50};
            break;
        case 4:
            p = {20, 124, 18, 500, 50};
            break;
        case 5:
        case 9:
            p = {24, 164, 18, 500, 38};
            break;
        case 7:
            p = {14, 128, 18, 250, 39};
            break;
        case 8:
            p = {20, 186, 18, 500, 50};
            break;
        case 10:
            p = {32, 130, 32, 500, 43};
            break;
        // Code 6 lands here together with negative codes and those above 10. Keep that in mind
        // when adding a case, because code 6 is also in the doubling list below.
        default:
            p = {32, 86, 32, 500, 43};
            break;
    }
    // The list goes by code, not by row: code 0 shares its row with code 1 but is not doubled, and
    // code 11 shares its row with code 6 but is not doubled either. With `doubled`, code 1 goes
    // from rate 250 and factor 39 to 500 and 78, and code 6 from 500 and 43 to 1000 and 86.
    // Tracks, segments and sectors stay as they are.
    if (doubled && (code == 1 || code == 2 || code == 6 || code == 7 || code == 10)) {
        p.rate = uint16_t(p.rate * 2);
        p.factor = uint16_t(p.factor * 2);
    }
    return p;
}

uint16_t ftu_segment_time(const FtuProfile& p) {
    // The division truncates before the multiplication by 10, so the result is a multiple of 10.
    // With 18 sectors at rate 500, 18432 / 500 gives 36 and the result is 360; multiplying first
    // would give 368. The rate must not be zero, which holds for all rows of ftu_profile.
    return uint16_t(1024u * p.sectors / p.rate * 10);
}

uint16_t ftu_servo_time(int model_code, bool bit7, uint16_t current) {
    // Switching on the model number, not the code, keeps this table independent of the order of
    // kModels.
    switch (ftu_model_number(model_code)) {
        case 285:
        case 265:
        case 120:
            return bit7 ? 650 : 440;
        case 145:
            return bit7 ? 540 : 370;
        case 125:
            // Bit 7 makes no difference for this model.
            return 310;
        // Models 110 and 246 end here, as does the 0 that ftu_model_number returns for an unknown
        // code, so the caller's value passes through.
        default:
            return current;
    }
}

FtuHeaderUse ftu_header_use(uint8_t b) {
    if (b == 0) return FtuHeaderUse::free_tape;
    // The accepted values are compared whole, not as a bit mask: 0x81 is foreign although 0x80 and
    // 1 are both listed.
    if (b == 1 || b == 2 || b == 4 || b == 0x80 || b == 0xC1) return FtuHeaderUse::backup_program;
    return FtuHeaderUse::foreign;
}

// Tests the status bits in a fixed order and returns at the first match, so the order sets the
// priority when several bits are set. For example, ST0 0x40 with ST1 0x24 and ST2 0x20 gives 12:
// the 0x20 bit is tested before 0x04, and ST2 then selects 12 over 13.
uint16_t ftu_decode(uint8_t st0, uint8_t st1, uint8_t st2) {
    // The top two bits of ST0 tell how the command ended. 00 is normal completion, and ST1 and ST2
    // are then ignored.
    if ((st0 & 0xC0) == 0x00) return 0;
    // Only 01, abnormal termination, goes on to the detail bits; 10 and 11 both give the general
    // code 4.
    if ((st0 & 0xC0) != 0x40) return 4;
    if (st1 & 0x80) return 17;
    if (st1 & 0x20) return (st2 & 0x20) ? 12 : 13;
    if (st1 & 0x10) return 7;
    if (st1 & 0x04) return (st2 & 0x10) ? 15 : 14;
    if (st1 & 0x02) return 8;
    if (st1 & 0x01) return 9;
    // Reached when none of the ST1 bits tested above is set. ST2 can still single out 16;
    // otherwise the result is the same general 4 as above.
    return (st2 & 0x01) ? 16 : 4;
}

FtuStep ftu_step(uint8_t pcn, int n) {
    // The direction depends on the present cylinder: below 38 the head moves up, from 38 on it
    // moves down. From 10, 20 pulses lead to 30; from 40, 35 pulses lead to 5. The result is cut
    // to 8 bits, so from 38 on n must not exceed pcn or the cylinder wraps around.
    uint8_t cylinder = pcn < 38 ? uint8_t(pcn + n) : uint8_t(pcn - n);
    // The longer countdown starts at 32 pulses; 31 still gets 18 ticks.
    return {cylinder, uint16_t(n > 31 ? 36 : 18)};
}

uint16_t ftu_boundary(uint32_t phys, uint32_t bytes) {
    // An empty transfer has no last byte. Without this test, bytes - 1 would step back to the
    // address before phys, and a start at 0x20000 would be reported as a crossing.
    if (bytes == 0) return 0;
    // Compares the 64 KB page of the first byte with that of the last, hence the - 1. From
    // 0x1FF00, 0x100 bytes end at 0x1FFFF and give 0, while 0x101 bytes reach 0x20000 and give 11.
    return (phys >> 16) != ((phys + bytes - 1) >> 16) ? 11 : 0;
}

// The codes do not follow the order of the speeds, so they must not be compared to find the faster
// rate. A 0 is the valid code for 500; only -1 means no match.
int ftu_rate_code(int kbps) {
    switch (kbps) {
        case 1000:
            return 3;
        case 500:
            return 0;
        case 300:
            return 1;
        case 250:
            return 2;
        default:
            return -1;
    }
}

uint8_t ftu_specify_byte(int rate_code, bool enhanced) {
    switch (rate_code) {
        case 0:
            return 0xAF;
        // Code 3 belongs to 1000 kbps and is the one case where `enhanced` matters.
        case 3:
            return enhanced ? 0x4F : 0xAF;
        // Codes 1 and 2 share this byte, and the -1 of ftu_rate_code would get it too, so a caller
        // has to check for -1 beforehand.
        default:
            return 0xDF;
    }
}

uint32_t ftu_per_ms(uint32_t full_passes, uint32_t last) {
    // 1191 is 65536 / 55 truncated, so a full pass is scaled by the same 55 as the last partial
    // one. Two full passes and 5500 further iterations give 2382 + 100 = 2482. Both parts are
    // rounded down.
    return last / 55 + 1191 * full_passes;
}

uint32_t ftu_per_byte(uint32_t per_ms) {
    // The added 3 keeps the count above zero however small the calibration was: 0 gives 3, and
    // 2482 gives 60 + 3 = 63.
    return per_ms / 41 + 3;
}

// The position in kModels is the model code, so inserting or moving an entry renumbers the models
// after it.
int ftu_model_number(int model_code) {
    constexpr int kModels[7] = {110, 120, 125, 145, 246, 265, 285};
    // The range test comes before the lookup, so a negative code or one above 6 never indexes the
    // array.
    return model_code >= 0 && model_code < 7 ? kModels[model_code] : 0;
}
