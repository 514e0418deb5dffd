/*
 * Runs a program for a test and collects its exit code and output, with small helpers to read and
 * write host files. spawn_and_wait builds the child's environment, points its output at two
 * nameless temporary files, waits for its end and only then reads them. With files in place of
 * pipes, a child that prints much cannot block while the parent waits.
 */
#include "tools/pcsim/spawn_for_test.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace pcsim::tool::testing {

namespace {

std::string slurp_fd(int fd) {
    std::string s;
    // The child wrote through the same open file, which shares its position with `fd`, so reading
    // must first go back to the start.
    lseek(fd, 0, SEEK_SET);
    char buf[4096];
    for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) s.append(buf, size_t(n));
    return s;
}

int temp_file() {
    char tmpl[] = "/tmp/pcsim-spawn-XXXXXX";
    int fd = mkstemp(tmpl);
    if (fd < 0) throw std::runtime_error("mkstemp failed");
    // The name goes at once; the file itself lives until its last descriptor is closed, so nothing
    // stays in /tmp even if the test dies.
    unlink(tmpl);
    return fd;
}

}  // namespace

SpawnResult spawn_and_wait(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                           const std::string& cwd) {
    std::vector<std::string> envs;
    // Inherited entries named in `env` are left out here, so the new value does not stand beside
    // the old one.
    for (char** e = environ; *e; ++e) {
        std::string entry(*e);
        std::string name = entry.substr(0, entry.find('='));
        bool replaced = false;
        for (const std::string& o : env) replaced = replaced || o.substr(0, o.find('=')) == name;
        // A child of this test must not believe it belongs to a run the test holds.
        if (!replaced && name != "PCSIM_LOCK_FD") envs.push_back(entry);
    }
    for (const std::string& o : env) {
        // "NAME=" is not added, and the loop above has already dropped the inherited NAME, so the
        // child does not see it at all.
        if (o.back() != '=') envs.push_back(o);
    }
    // These arrays only borrow the strings' characters: `argv` and `envs` must not change until
    // posix_spawn has returned. Both must end with a null pointer.
    std::vector<char*> cargv, cenv;
    for (const std::string& a : argv) cargv.push_back(const_cast<char*>(a.c_str()));
    cargv.push_back(nullptr);
    for (const std::string& e : envs) cenv.push_back(const_cast<char*>(e.c_str()));
    cenv.push_back(nullptr);

    int out = temp_file(), err = temp_file();
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&fa, out, 1);
    posix_spawn_file_actions_adddup2(&fa, err, 2);
    if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&fa, cwd.c_str());
    pid_t pid = 0;
    int rc = posix_spawn(&pid, cargv[0], &fa, nullptr, cargv.data(), cenv.data());
    posix_spawn_file_actions_destroy(&fa);
    SpawnResult r;
    // posix_spawn returns its error number and does not set errno. The exit code stays -1, as it
    // does for a child ended by a signal.
    if (rc != 0) {
        close(out);
        close(err);
        r.err = std::string("posix_spawn: ") + std::strerror(rc);
        return r;
    }
    int status = 0;
    // A signal that arrives here can interrupt the wait; the child is still running then, so the
    // wait is taken up again.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status)) r.exit_code = WEXITSTATUS(status);
    r.out = slurp_fd(out);
    r.err = slurp_fd(err);
    close(out);
    close(err);
    return r;
}

std::string read_host_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void write_host_file(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

}  // namespace pcsim::tool::testing
