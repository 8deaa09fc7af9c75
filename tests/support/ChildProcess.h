#pragma once
// Forked child processes for the tests of sharing between programs: another program is another
// process, with its own descriptors and locks.

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fx::test {

// A child process running f; it ends with _exit (f's result, 3 when f threw) and never returns.
template <typename F> pid_t spawn(F f) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        int code = 0;
        try {
            code = f();
        } catch (...) {
            code = 3;
        }
        ::_exit(code);
    }
    return pid;
}

// A one-way signal between a test and its children: signal() in one, wait() in the other.
struct Pipe {
    int fd[2] = {-1, -1};
    Pipe() {
        if (::pipe(fd) != 0) fd[0] = fd[1] = -1;
    }
    ~Pipe() {
        ::close(fd[0]);
        ::close(fd[1]);
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;
    void signal() { (void)!::write(fd[1], "x", 1); }
    bool wait() {
        char c;
        return ::read(fd[0], &c, 1) == 1;
    }
};

// The child's exit code; 1000 + the signal when a signal ended it.
inline int waitFor(pid_t pid) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (WIFSIGNALED(status)) return 1000 + WTERMSIG(status);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace fx::test
