/*
 * Appends each line to the log, opening and closing the file per call, so lines from successive
 * programs gather in one place.
 */
#include "tools/standins/standin_log.hpp"

#include <fstream>

#include "platform/machine/program_io.hpp"

namespace pcsim::standins {

void log_line(std::string_view line) {
    std::ofstream out(pcsim::machine().dir() + "/standins.log", std::ios::app | std::ios::binary);
    out << line << '\n';
}

void log_start(std::string_view name, const std::vector<std::string>& args) {
    std::string line(name);
    for (const std::string& a : args) line += " " + a;
    log_line(line);
}

}  // namespace pcsim::standins
