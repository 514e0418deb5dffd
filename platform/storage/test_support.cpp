/*
 * Gives the storage tests a scratch directory, raw file access, repeatable data and a way to run
 * outside programs. A directory that cannot be made or a program that cannot be started is
 * reported as a failure of the running test. A program run goes from the search for its path,
 * through a spawned child whose output comes back over a pipe, to an exit code.
 */
#include "platform/storage/test_support.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

// POSIX leaves it to the program to declare this; run_tool copies the child's environment from it.
extern char** environ;

namespace pcsim::storage::testing {

TempDir::TempDir() {
    const char* base = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset. mkdtemp replaces the X's inside this string, so afterwards
    // it holds the real name.
    std::string templ = std::string(base && *base ? base : "/tmp") + "/pcsim-storage-XXXXXX";
    if (::mkdtemp(templ.data()) == nullptr) {
        ADD_FAILURE() << "mkdtemp failed for " << templ;
    }
    path_ = templ;
}

TempDir::~TempDir() {
    // The error_code overloads keep the destructor from throwing on file errors.
    std::error_code ec;
    // Read-only files and directories must not stop the clean-up.
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        // A directory gets its permissions before the next increment descends into it. nofollow
        // keeps a link from changing a target outside the tree.
        std::filesystem::permissions(
            it->path(), std::filesystem::perms::owner_all,
            std::filesystem::perm_options::add | std::filesystem::perm_options::nofollow, ec);
    }
    std::filesystem::remove_all(path_, ec);
}

std::string find_tool(const std::string& name) {
    std::vector<std::string> dirs;
    if (const char* path = std::getenv("PATH")) {
        std::string p = path;
        size_t start = 0;
        // The <= lets a trailing colon yield a last, empty entry; "/a:/b" yields "/a" and "/b".
        while (start <= p.size()) {
            const size_t colon = p.find(':', start);
            dirs.push_back(p.substr(start, colon == std::string::npos ? std::string::npos : colon - start));
            if (colon == std::string::npos) break;
            start = colon + 1;
        }
    }
    dirs.push_back("/usr/sbin");
    dirs.push_back("/sbin");
    dirs.push_back("/usr/bin");
    for (const std::string& d : dirs) {
        // An empty PATH entry traditionally means the current directory, which is not searched
        // here.
        if (d.empty()) continue;
        const std::string candidate = d + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return "";
}

ToolRun run_tool(const std::vector<std::string>& argv) {
    ToolRun result;
    const std::string tool = find_tool(argv.at(0));
    if (tool.empty()) {
        ADD_FAILURE() << "outside tool '" << argv[0]
                      << "' is not installed (needs the dosfstools and mtools packages)";
        return result;
    }
    int pipefd[2];
    if (::pipe(pipefd) != 0) {
        ADD_FAILURE() << "pipe failed";
        return result;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child carries these out in the order they are added. Input from /dev/null gives a tool
    // that asks a question an end of file instead of a wait. Both outputs must be on the pipe
    // before its original descriptors are closed.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipefd[1], 1);
    posix_spawn_file_actions_adddup2(&actions, pipefd[1], 2);
    posix_spawn_file_actions_addclose(&actions, pipefd[0]);
    posix_spawn_file_actions_addclose(&actions, pipefd[1]);

    std::vector<std::string> env_strings;
    for (char** e = environ; *e; ++e) {
        // An inherited setting is left out, so that the one added below is the only one.
        if (std::string_view(*e).starts_with("MTOOLS_SKIP_CHECK=")) continue;
        env_strings.emplace_back(*e);
    }
    env_strings.emplace_back("MTOOLS_SKIP_CHECK=1");
    // Holds pointers into env_strings, which must be complete by now: growing it could move the
    // strings.
    std::vector<char*> envp;
    for (std::string& s : env_strings) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::vector<std::string> args = argv;
    args[0] = tool;
    std::vector<char*> cargv;
    for (std::string& a : args) cargv.push_back(a.data());
    cargv.push_back(nullptr);

    pid_t pid = -1;
    const int rc = posix_spawn(&pid, tool.c_str(), &actions, nullptr, cargv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipefd[1]);
    if (rc != 0) {
        ::close(pipefd[0]);
        ADD_FAILURE() << "cannot start " << tool;
        return result;
    }
    // read returns 0 only when no write end is open, so the parent had to close its own first. The
    // pipe is emptied before the wait, because a child blocked on a full pipe would never exit.
    char buf[4096];
    ssize_t n;
    while ((n = ::read(pipefd[0], buf, sizeof buf)) > 0) result.output.append(buf, static_cast<size_t>(n));
    ::close(pipefd[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A death by signal becomes 128 plus its number, as in a shell: signal 9 gives 137.
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

std::vector<uint8_t> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> read_file_range(const std::string& path, uint64_t offset, size_t size) {
    std::ifstream in(path, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(offset));
    std::vector<uint8_t> out(size);
    in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(size));
    // Keeps only what was read, so a range that runs past the end of the file comes back shorter.
    out.resize(static_cast<size_t>(in.gcount()));
    return out;
}

void write_file_range(const std::string& path, uint64_t offset, const std::vector<uint8_t>& bytes) {
    // Opening for both input and output keeps the existing contents and needs the file to exist.
    std::fstream f(path, std::ios::binary | std::ios::in | std::ios::out);
    f.seekp(static_cast<std::streamoff>(offset));
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> pattern_bytes(size_t size, uint32_t seed) {
    std::vector<uint8_t> out(size);
    // The + 1 gives seed 0 a start of 1; the xor and shift steps below would turn a state of 0
    // into 0 for ever.
    uint32_t x = seed * 2654435761u + 1;
    for (auto& b : out) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b = static_cast<uint8_t>(x);
    }
    return out;
}

void extract_sectors(const std::string& image, uint32_t first, uint32_t count, const std::string& out) {
    std::ifstream in(image, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(first) * 512);
    std::vector<char> bytes(size_t{count} * 512);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    std::ofstream o(out, std::ios::binary | std::ios::trunc);
    // Writes the bytes really read, so an image that ends early gives a shorter file.
    o.write(bytes.data(), in.gcount());
}

}  // namespace pcsim::storage::testing
