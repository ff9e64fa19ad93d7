// ffmpeg as a child process: raw frames in through a pipe, an MP4 or MKV out. Started with
// execv and an argument list, so no shell ever sees the file names.

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include "capture/capture.h"

// ---------------------------------------------------------------------------------------
// Functions

std::string find_on_path(const char* name)
{
    const char* path = std::getenv("PATH");
    if (!path) return "";
    std::string dirs = path;
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        std::string dir = dirs.substr(start, end - start);
        if (dir.empty()) dir = ".";
        std::string candidate = dir + "/" + name;
        struct stat st;
        if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
            access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return "";
}

bool start_ffmpeg(const std::vector<std::string>& args, FfmpegPipe* pipe_out)
{
    std::vector<std::string> owned = args;
    std::vector<char*> argv;
    for (std::string& a : owned) argv.push_back(&a[0]);
    argv.push_back(nullptr);

    int fds[2];
    if (pipe(fds) != 0) return false;
    pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return false;
    }
    if (pid == 0) {
        dup2(fds[0], 0);
        close(fds[0]);
        close(fds[1]);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(fds[0]);
    std::signal(SIGPIPE, SIG_IGN); // a dead ffmpeg shows as a failed write, not a kill
    pipe_out->pid = pid;
    pipe_out->input = fdopen(fds[1], "wb");
    if (!pipe_out->input) {
        close(fds[1]);
        finish_ffmpeg(pipe_out);
        return false;
    }
    return true;
}

bool finish_ffmpeg(FfmpegPipe* pipe)
{
    if (pipe->input) std::fclose(pipe->input);
    pipe->input = nullptr;
    if (pipe->pid < 0) return false;
    int status = 0;
    pid_t done;
    do
        done = waitpid(pipe->pid, &status, 0);
    while (done < 0 && errno == EINTR);
    if (done < 0) status = -1;
    pipe->pid = -1;
    return status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
