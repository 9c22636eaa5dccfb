// Test helper: runs a program in a folder with the current environment and
// collects its exit status and both output streams.
#pragma once

#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

struct CRunResult {
    int m_nStatus = -1; // the exit status; 128 + N when killed by signal N
    std::string m_strOut;
    std::string m_strErr;
};

// Starts strProgram in folder cwd with its output on outFd and errFd;
// pfnInChild runs in the child just before the program starts.
inline pid_t StartProgram(const std::string& strProgram, const std::vector<std::string>& args, const std::string& cwd,
                          int outFd, int errFd, const std::function<void()>& pfnInChild = {})
{
    pid_t pid = ::fork();
    if (pid != 0)
        return pid;
    if (pfnInChild)
        pfnInChild();
    if (::chdir(cwd.c_str()) != 0)
        ::_exit(127);
    ::dup2(outFd, 1);
    ::dup2(errFd, 2);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(strProgram.c_str()));
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    ::execv(strProgram.c_str(), argv.data());
    ::_exit(127);
}

// Drains both pipes until the program closes them, then waits for it.
inline CRunResult CollectProgram(pid_t pid, int outFd, int errFd)
{
    CRunResult result;
    pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
    std::string* sinks[2] = {&result.m_strOut, &result.m_strErr};
    int nOpen = 2;
    while (nOpen > 0 && ::poll(fds, 2, -1) >= 0) {
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0)
                continue;
            char buf[4096];
            ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
            if (n > 0) {
                sinks[i]->append(buf, static_cast<size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                ::close(fds[i].fd);
                fds[i].fd = -1;
                --nOpen;
            }
        }
    }
    int status = 0;
    if (pid > 0 && ::waitpid(pid, &status, 0) == pid) {
        if (WIFEXITED(status))
            result.m_nStatus = WEXITSTATUS(status);
        else if (WIFSIGNALED(status))
            result.m_nStatus = 128 + WTERMSIG(status);
    }
    return result;
}

inline CRunResult RunProgram(const std::string& strProgram, const std::vector<std::string>& args,
                             const std::string& cwd = "/", const std::function<void()>& pfnInChild = {})
{
    int out[2], err[2];
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0)
        return CRunResult();
    pid_t pid = StartProgram(strProgram, args, cwd, out[1], err[1], pfnInChild);
    ::close(out[1]);
    ::close(err[1]);
    return CollectProgram(pid, out[0], err[0]);
}
