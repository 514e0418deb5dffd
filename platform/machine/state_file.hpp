#pragma once
// The machine's state file, mapped shared into every process of the machine.

#include <cstdint>
#include <string>

#include "platform/machine/shared_state.hpp"

namespace pcsim {

class StateFile {
  public:
    StateFile() = default;
    StateFile(const StateFile&) = delete;
    StateFile& operator=(const StateFile&) = delete;
    StateFile(StateFile&& o) noexcept;
    StateFile& operator=(StateFile&& o) noexcept;
    ~StateFile();

    // Creates a zeroed state file with room for memory_size bytes of physical memory.
    static StateFile create(const std::string& path, uint64_t memory_size);
    // Maps an existing state file; refuses another layout with a message naming the file.
    static StateFile open(const std::string& path);

    StateHeader& header() const { return *reinterpret_cast<StateHeader*>(base_); }
    CoreState& core() const { return *reinterpret_cast<CoreState*>(base_ + header().core_offset); }
    uint8_t* memory() const { return base_ + header().memory_offset; }
    uint64_t memory_size() const { return header().memory_size; }
    const std::string& path() const { return path_; }

    // The struct placed in an area: its size is recorded when the file is made and checked later.
    template <class T>
    T& area(Area a) const {
        return *reinterpret_cast<T*>(area_base(a));
    }
    uint8_t* area_base(Area a) const;
    // Records (fresh file) or checks (existing file) the size of an area's struct; throws on mismatch.
    void bind_area(Area a, uint32_t struct_size, const char* what) const;

  private:
    uint8_t* base_ = nullptr;
    uint64_t size_ = 0;
    std::string path_;
};

}  // namespace pcsim
