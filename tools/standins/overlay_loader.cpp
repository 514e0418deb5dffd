/*
 * Loads BOARDOVL.OVL into the machine's memory and calls its entry with a parameter block on a
 * small stack of its own. The constructor reserves the stack, load fills and checks the image, and
 * call may follow only after load has returned an empty string. The remaining methods read or
 * change the parameter block and the results in the image.
 */
#include "tools/standins/overlay_loader.hpp"

#include "overlay/boardovl/image.hpp"
#include "platform/doscall/files.hpp"
#include "platform/machine/program_io.hpp"
#include "platform/machine/stub.hpp"
#include "platform/machine/stub_ids.hpp"

namespace pcsim::standins {
namespace {

namespace dc = doscall;
constexpr uint16_t kStackBytes = 256;

// Reads a far pointer stored offset first: the bytes 34 12 78 56 give 5678:1234.
FarPtr far_at(FarPtr p) {
    return {peekw(p + 2), peekw(p)};
}

}  // namespace

OverlayLoader::OverlayLoader() : stack_(dc::paragraphs_for(kStackBytes)) {
    // The parameter block takes the top of the stack, so pushes grow downward away from it.
    params_ = {stack_.segment(), uint16_t(kStackBytes - sizeof(boardovl::ParamBlock))};
}

std::string OverlayLoader::load(const std::string& program) {
    size_t slash = program.find_last_of("\\:");
    std::string path = (slash == std::string::npos ? "" : program.substr(0, slash + 1)) + "BOARDOVL.OVL";
    // The constructor has no way to report a failed allocation, so it is checked here.
    if (!stack_.ok()) return "no memory for the overlay";
    dc::File f(path, dc::open_mode::read);
    if (!f.ok()) return "cannot open " + path;
    dc::Result<uint32_t> length = dc::file_length(f.handle());
    const size_t size = boardovl::image_size();
    if (!length.ok() || length.value != size) return path + " is not the system board's overlay (wrong size)";
    const boardovl::MemoryMap map = boardovl::memory_map(size);
    image_.emplace(dc::paragraphs_for(map.end));
    if (!image_->ok()) return "no memory for the overlay";
    // The image needs map.end bytes, and clearing them first leaves zeros wherever the file's
    // bytes do not reach.
    for (size_t i = 0; i < map.end; ++i) pokeb(image_->base() + uint16_t(i), 0);
    dc::Result<uint16_t> n = dc::read_far(f.handle(), image_->base(), uint16_t(size));
    if (!n.ok() || n.value != size) return "cannot read " + path;
    std::optional<StubInfo> entry =
        read_stub(machine().mem(), machine().mem().linear(image_->base() + boardovl::kEntryOffset));
    // The entry is checked before it is registered, so a file of the right size but without the
    // stub is refused.
    if (!entry || entry->id != kOverlayBoardEntry) return path + " has no entry at offset 8";
    boardovl::register_entry(machine());
    return "";
}

uint16_t OverlayLoader::call(uint16_t function, uint16_t word6) {
    // Clearing the block keeps values of an earlier call from reaching this one.
    for (uint16_t i = 0; i < sizeof(boardovl::ParamBlock); ++i) pokeb(params_ + i, 0);
    pokew(params_, function);
    pokew(params_ + 6, word6);
    Regs r;
    r.ss = stack_.segment();
    r.set_sp(uint16_t(params_.off - 4));  // the far return address stands below the block
    machine().call_far({image_->segment(), boardovl::kEntryOffset}, r);
    return r.ax();
}

// Reads the block as the last call left it; the next call clears it, so results must be fetched
// before that.
uint16_t OverlayLoader::param_word(uint16_t offset) const {
    return peekw(params_ + offset);
}

FarPtr OverlayLoader::record(int index) const {
    const boardovl::MemoryMap map = boardovl::memory_map(boardovl::image_size());
    FarPtr rec = far_at(image_->base() + uint16_t(map.result + 8));
    // Each record begins with the far pointer to the next. A list shorter than index gives a null
    // pointer.
    for (int i = 0; i < index && !rec.is_null(); ++i) rec = far_at(rec);
    return rec;
}

uint8_t OverlayLoader::selection(int rec, int index) const {
    // The selection bytes start at 4, behind the link. rec must be a record that exists, and the
    // same holds for set_selection.
    return peekb(record(rec) + uint16_t(4 + index));
}

void OverlayLoader::set_selection(int rec, int index, uint8_t v) {
    pokeb(record(rec) + uint16_t(4 + index), v);
}

std::string OverlayLoader::cfg_text() const {
    const boardovl::MemoryMap map = boardovl::memory_map(boardovl::image_size());
    FarPtr at = far_at(image_->base() + uint16_t(map.result + 4));
    std::string text;
    // The text ends at a zero byte; the length limit stops the loop if none comes.
    for (uint8_t c; (c = peekb(at)) != 0 && text.size() < 0xFFFF; at = at + 1) text += char(c);
    return text;
}

}  // namespace pcsim::standins
