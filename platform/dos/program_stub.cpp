/*
 * Tells a program stub from any other file by its first bytes, and writes stubs in the same form.
 */
#include "platform/dos/program_stub.hpp"

namespace pcsim::dos {

namespace {

bool name_char(uint8_t c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

}  // namespace

StubHead read_stub_head(std::span<const uint8_t> head) {
    StubHead h;
    if (head.size() < kStubSignature.size() ||
        std::string_view(reinterpret_cast<const char*>(head.data()), kStubSignature.size()) != kStubSignature)
        return h;
    // The signature matched, so each return below says malformed unless a line feed ends a
    // non-empty name.
    h.kind = StubKind::malformed;
    std::string name;
    for (size_t i = kStubSignature.size(); i < head.size(); ++i) {
        uint8_t c = head[i];
        if (c == '\n') {
            if (name.empty()) return h;
            h.kind = StubKind::named;
            h.name = std::move(name);
            return h;
        }
        // Tested before the byte is added: 32 name bytes and a line feed pass, a 33rd byte fails.
        if (!name_char(c) || name.size() == kStubNameMax) return h;
        name += char(c);
    }
    return h;  // no line feed: truncated
}

std::string stub_bytes(std::string_view name) {
    return std::string(kStubSignature) + std::string(name) + "\n";
}

}  // namespace pcsim::dos
