// Runs one command and prints its wall time in seconds, its peak resident
// memory in kilobytes and its processor time (user and system) in seconds,
// read from the kernel's account of the child. With -s the output file is
// synced to disk after the command ends, inside the wall time. With -r FINAL
// it is then put in place the way a safe replacement puts a file: renamed
// over FINAL and the folder synced, inside the wall time too, and without a
// process of its own.
//
//   quillbeat_measure [-i INPUT] [-o OUTPUT] [-e ERRORS] [-s] [-r FINAL] -- COMMAND [ARG...]
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    const char* szInput = nullptr;
    const char* szOutput = "/dev/null";
    const char* szErrors = nullptr;
    const char* szFinal = nullptr;
    bool bSync = false;
    int nArg = 1;
    for (; nArg < argc && std::strcmp(argv[nArg], "--") != 0; ++nArg) {
        if (std::strcmp(argv[nArg], "-i") == 0 && nArg + 1 < argc) szInput = argv[++nArg];
        if (std::strcmp(argv[nArg], "-o") == 0 && nArg + 1 < argc) szOutput = argv[++nArg];
        if (std::strcmp(argv[nArg], "-e") == 0 && nArg + 1 < argc) szErrors = argv[++nArg];
        if (std::strcmp(argv[nArg], "-s") == 0) bSync = true;
        if (std::strcmp(argv[nArg], "-r") == 0 && nArg + 1 < argc) {
            szFinal = argv[++nArg];
            bSync = true;
        }
    }
    if (nArg + 1 >= argc) {
        std::fprintf(
            stderr,
            "usage: quillbeat_measure [-i IN] [-o OUT] [-e ERR] [-s] [-r FINAL] -- COMMAND "
            "[ARG...]\n");
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        if (szInput != nullptr) {
            const int nIn = open(szInput, O_RDONLY);
            if (nIn < 0 || dup2(nIn, STDIN_FILENO) < 0) _exit(126);
        }
        const int nOut = open(szOutput, O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (nOut < 0 || dup2(nOut, STDOUT_FILENO) < 0) _exit(126);
        if (szErrors != nullptr) {
            const int nErr = open(szErrors, O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (nErr < 0 || dup2(nErr, STDERR_FILENO) < 0) _exit(126);
        }
        execvp(argv[nArg + 1], argv + nArg + 1);
        _exit(127);
    }
    int nStatus = 0;
    struct rusage usage {};
    wait4(pid, &nStatus, 0, &usage);
    if (bSync) {
        const int nOut = open(szOutput, O_WRONLY);
        if (nOut < 0 || fsync(nOut) != 0) return 1;
        close(nOut);
    }
    if (szFinal != nullptr) {
        if (rename(szOutput, szFinal) != 0) return 1;
        const std::string strFinal(szFinal);
        const std::string::size_type nSlash = strFinal.rfind('/');
        const std::string strFolder =
            nSlash == std::string::npos ? "." : strFinal.substr(0, nSlash + 1);
        const int nFolder = open(strFolder.c_str(), O_RDONLY | O_DIRECTORY);
        if (nFolder < 0 || fsync(nFolder) != 0) return 1;
        close(nFolder);
    }
    const double dSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    auto seconds = [](const struct timeval& time) {
        return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
    };
    std::printf("%.6f %ld %.6f\n", dSeconds, usage.ru_maxrss,
                seconds(usage.ru_utime) + seconds(usage.ru_stime));
    return WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : 1;
}
