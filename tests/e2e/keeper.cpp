// SPDX-FileCopyrightText: 2026 The Color Configure developers
// SPDX-License-Identifier: MIT

// keeper PARENT PROGRAM [ARGUMENT]...
//
// Runs the program so that everything it starts, detached or not, ends with it, where no process
// namespace can be had to do so: what leaves the program's group and session (a daemon's double
// fork and setsid()) comes to the keeper as its parent dies, and once the program has ended, the
// keeper has been asked to end (SIGTERM, SIGINT, SIGHUP) or its parent, the test process PARENT,
// has died, the keeper kills all it holds, waits for them, and ends as the program did.

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include <dirent.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The keeper's own failures, told apart from the program's statuses as env and unshare do.
constexpr int kCannotKeep = 125;
constexpr int kCannotRun = 127;

int Refuse(const char *what)
{
    std::fprintf(stderr, "keeper: %s: %s\n", what, std::strerror(errno));
    return kCannotKeep;
}

// The parent process named in /proc/ID/stat, 0 if the process has gone. (The command name in
// parentheses may hold spaces and parentheses itself: the fields follow its last ')'.)
pid_t ParentOf(const char *id)
{
    const std::string path = std::string("/proc/") + id + "/stat";
    std::FILE *file = std::fopen(path.c_str(), "r");
    if (file == nullptr)
        return 0;
    char stat[1024];
    const std::size_t read = std::fread(stat, 1, sizeof stat - 1, file);
    std::fclose(file);
    stat[read] = '\0';
    const char *end = std::strrchr(stat, ')');
    int parent = 0;
    return end != nullptr && std::sscanf(end + 1, " %*c %d", &parent) == 1 ? pid_t(parent) : 0;
}

// Sends SIGKILL to every child the keeper has now, those that came to it among them.
void KillChildren()
{
    DIR *processes = ::opendir("/proc");
    if (processes == nullptr)
        return;
    const pid_t self = ::getpid();
    while (const dirent *entry = ::readdir(processes)) {
        // A child stays until it is reaped, so its id names no other process meanwhile.
        if (entry->d_name[0] >= '1' && entry->d_name[0] <= '9' && ParentOf(entry->d_name) == self)
            ::kill(pid_t(std::atoi(entry->d_name)), SIGKILL);
    }
    ::closedir(processes);
}

// Kills and reaps all the keeper holds until none is left: the children of a child killed come
// to the keeper as it dies, and go the next round. The program's status, if it is among them.
void EndAll(pid_t program, int &status)
{
    constexpr timespec kRound{0, 10'000'000};
    for (;;) {
        KillChildren();
        int reaped = 0;
        const pid_t id = ::waitpid(-1, &reaped, WNOHANG);
        if (id == program)
            status = reaped;
        if (id < 0 && errno == ECHILD)
            return;
        if (id <= 0)
            ::nanosleep(&kRound, nullptr);
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: keeper PARENT PROGRAM [ARGUMENT]...\n");
        return kCannotKeep;
    }
    // The signals that end it are taken in turn below, with the children's ends, rather than
    // handled whenever they come.
    sigset_t ending;
    sigemptyset(&ending);
    for (const int signal : {SIGCHLD, SIGTERM, SIGINT, SIGHUP})
        sigaddset(&ending, signal);
    sigset_t before;
    if (::sigprocmask(SIG_BLOCK, &ending, &before) != 0)
        return Refuse("cannot hold off signals");
    if (::prctl(PR_SET_CHILD_SUBREAPER, 1) != 0)
        return Refuse("cannot take in what the program leaves behind");
    // SIGTERM in place of the SIGKILL the test asked for, which would leave the program's
    // processes behind; the parent may have died before either was asked.
    if (::prctl(PR_SET_PDEATHSIG, SIGTERM) != 0)
        return Refuse("cannot hear of its parent's death");
    if (::getppid() != pid_t(std::atoi(argv[1])))
        return kCannotKeep;

    const pid_t program = ::fork();
    if (program < 0)
        return Refuse("cannot start the program");
    if (program == 0) {
        ::sigprocmask(SIG_SETMASK, &before, nullptr);
        ::execvp(argv[2], argv + 2);
        std::fprintf(stderr, "keeper: %s: %s\n", argv[2], std::strerror(errno));
        ::_exit(kCannotRun);
    }

    int status = 0;
    bool ended = false;
    while (!ended) {
        siginfo_t info;
        if (::sigwaitinfo(&ending, &info) < 0)
            continue;
        if (info.si_signo != SIGCHLD)
            break;
        // One SIGCHLD may stand for several ends.
        int reaped = 0;
        for (pid_t id; (id = ::waitpid(-1, &reaped, WNOHANG)) > 0;) {
            if (id == program) {
                status = reaped;
                ended = true;
            }
        }
    }
    EndAll(program, status);

    if (WIFSIGNALED(status)) {
        // Ended by a signal as the program was, so that its parent sees the same end.
        std::signal(WTERMSIG(status), SIG_DFL);
        ::sigprocmask(SIG_SETMASK, &before, nullptr);
        ::raise(WTERMSIG(status));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : kCannotKeep;
}
