/*
 * Loads and saves the per-directory attribute bits by rewriting the whole text file for a change.
 * Both the query and the update of one entry read the file afresh, so no state is kept between
 * calls.
 */
#include "platform/storage/host_attr_store.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace pcsim::storage {
namespace {

std::string attr_path(const std::string& dir) {
    return dir + "/" + kHostAttrFileName;
}

}  // namespace

HostAttrMap load_host_attrs(const std::string& dir) {
    HostAttrMap out;
    std::ifstream in(attr_path(dir));
    std::string line;
    // A missing file fails at the first getline and gives an empty map.
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string name;
        std::string bits;
        if (!(fields >> name >> bits)) continue;
        const std::optional<Name83> n = parse_name83(name, NameSyntax::host);
        if (!n) continue;
        char* end = nullptr;
        const unsigned long value = std::strtoul(bits.c_str(), &end, 16);
        // Hex text must be consumed whole and fit a byte: "20" gives 0x20, while "2G" and "100"
        // drop the line.
        if (end == bits.c_str() || *end != '\0' || value > 0xFF) continue;
        if (value != 0) out[*n] = static_cast<uint8_t>(value);
    }
    return out;
}

bool store_host_attrs(const std::string& dir, const HostAttrMap& attrs) {
    const std::string path = attr_path(dir);
    if (attrs.empty()) return ::unlink(path.c_str()) == 0 || errno == ENOENT;
    // Written beside the old file, then renamed over it, so a reader finds either the old list or
    // the new one.
    const std::string temp = path + ".new";
    {
        std::ofstream out(temp, std::ios::trunc);
        for (const auto& [name, bits] : attrs) {
            char hex[3];
            std::snprintf(hex, sizeof hex, "%02X", bits);
            out << format83(name) << ' ' << hex << '\n';
        }
        if (!out.flush()) return false;
    }
    return std::rename(temp.c_str(), path.c_str()) == 0;
}

uint8_t host_attr_bits(const std::string& dir, const Name83& name) {
    const HostAttrMap attrs = load_host_attrs(dir);
    const auto it = attrs.find(name);
    return it == attrs.end() ? 0 : it->second;
}

bool set_host_attr_bits(const std::string& dir, const Name83& name, uint8_t bits) {
    HostAttrMap attrs = load_host_attrs(dir);
    const auto it = attrs.find(name);
    const uint8_t old = it == attrs.end() ? 0 : it->second;
    // An unchanged value costs no write; clearing an entry without a line succeeds even where the
    // host directory is read-only.
    if (old == bits) return true;
    if (bits == 0) {
        attrs.erase(name);
    } else {
        attrs[name] = bits;
    }
    return store_host_attrs(dir, attrs);
}

}  // namespace pcsim::storage
