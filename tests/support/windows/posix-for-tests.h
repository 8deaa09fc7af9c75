#pragma once
// The Windows build of the tests: the few POSIX calls of the tests that start, signal and kill
// other processes, so that those files compile. There is no fork on Windows: fork() fails, and the
// test functions that need it are left out of the Windows runs (tools/windows-tests names them).

#include <cerrno>
#include <csignal>
#include <io.h>
#include <process.h>
#include <sys/types.h>

#define SIGKILL 9 // the number Linux gives it; nothing on Windows sends it

inline pid_t fork() {
    errno = ENOSYS;
    return -1;
}
inline int kill(pid_t, int) {
    errno = ENOSYS;
    return -1;
}
inline int pipe(int fd[2]) {
    return _pipe(fd, 4096, 0x8000 /* _O_BINARY */);
}
inline pid_t waitpid(pid_t, int* status, int) {
    if (status) *status = 0;
    errno = ECHILD;
    return -1;
}
#define WIFSIGNALED(status) false
#define WTERMSIG(status) 0
#define WIFEXITED(status) true
#define WEXITSTATUS(status) ((status)&0xff)
