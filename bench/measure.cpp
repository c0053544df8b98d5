// Runs one command and prints its wall time in seconds and its peak
// resident memory in kilobytes, read from the kernel's account of the child.
//
//   quillbeat_measure [-i INPUT] [-o OUTPUT] [-e ERRORS] -- COMMAND [ARG...]
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

int main(int argc, char** argv) {
    const char* szInput = nullptr;
    const char* szOutput = "/dev/null";
    const char* szErrors = nullptr;
    int nArg = 1;
    for (; nArg < argc && std::strcmp(argv[nArg], "--") != 0; ++nArg) {
        if (std::strcmp(argv[nArg], "-i") == 0 && nArg + 1 < argc) szInput = argv[++nArg];
        if (std::strcmp(argv[nArg], "-o") == 0 && nArg + 1 < argc) szOutput = argv[++nArg];
        if (std::strcmp(argv[nArg], "-e") == 0 && nArg + 1 < argc) szErrors = argv[++nArg];
    }
    if (nArg + 1 >= argc) {
        std::fprintf(stderr,
                     "usage: quillbeat_measure [-i IN] [-o OUT] [-e ERR] -- COMMAND [ARG...]\n");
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
    const double dSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%.6f %ld\n", dSeconds, usage.ru_maxrss);
    return WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : 1;
}
