// Runs the built quillbeat executable in a scratch directory and captures its
// exit status, standard output and standard error.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

struct CliResult {
    int nStatus = -1;
    std::string strOut;
    std::string strErr;
};

inline std::string ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

inline void WriteBytes(const std::filesystem::path& path, const std::string& strBytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << strBytes;
}

/// The names of the entries of the directory `folder`, sorted.
inline std::vector<std::string> EntriesOf(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

/// True for a name of the temporary files written beside the output `strTarget`.
inline bool IsTempName(const std::string& strName, const std::string& strTarget) {
    const std::string strPrefix = "." + strTarget + ".";
    return strName.size() == strPrefix.size() + 12 && strName.rfind(strPrefix, 0) == 0 &&
           strName.compare(strName.size() - 4, 4, ".tmp") == 0;
}

/// A directory of its own for one test, removed when the test ends.
class ScratchDir {
  public:
    ScratchDir() {
        std::string strTemplate =
            (std::filesystem::temp_directory_path() / "qbtest.XXXXXX").string();
        if (::mkdtemp(&strTemplate[0]) != nullptr) path = strTemplate;
    }
    ~ScratchDir() {
        std::error_code error;
        std::filesystem::permissions(path, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, error);
        std::filesystem::remove_all(path, error);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    std::filesystem::path operator/(const std::string& strName) const { return path / strName; }
    /// The names of the entries of the directory, sorted.
    std::vector<std::string> Entries() const { return EntriesOf(path); }

    std::filesystem::path path;
};

/// Starts quillbeat with `args` in `dir`, its output and errors going to two
/// files there; returns its process id. `launcher`, when given, is a command
/// that runs quillbeat, such as one that drops privileges. `strProgram` is
/// the executable to run: quillbeat as built, or its test copy.
inline pid_t StartQuillbeat(const ScratchDir& dir, const std::vector<std::string>& args,
                            const std::vector<std::string>& launcher = {},
                            const std::string& strProgram = QUILLBEAT_EXE) {
    const std::filesystem::path outPath = dir.path / ".stdout";
    const std::filesystem::path errPath = dir.path / ".stderr";
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::chdir(dir.path.c_str()) != 0) ::_exit(126);
        const int nOut = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int nErr = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (nOut < 0 || nErr < 0) ::_exit(126);
        ::dup2(nOut, STDOUT_FILENO);
        ::dup2(nErr, STDERR_FILENO);
        std::vector<std::string> copies = launcher;
        copies.push_back(strProgram);
        copies.insert(copies.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& strArg : copies) argv.push_back(&strArg[0]);
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    return pid;
}

/// Waits for a process that StartQuillbeat started and collects what it wrote.
/// A process ended by a signal has the status -1.
inline CliResult FinishQuillbeat(const ScratchDir& dir, pid_t pid) {
    CliResult result;
    int nWait = 0;
    ::waitpid(pid, &nWait, 0);
    result.nStatus = WIFEXITED(nWait) ? WEXITSTATUS(nWait) : -1;
    result.strOut = ReadBytes(dir.path / ".stdout");
    result.strErr = ReadBytes(dir.path / ".stderr");
    std::filesystem::remove(dir.path / ".stdout");
    std::filesystem::remove(dir.path / ".stderr");
    return result;
}

/// Runs quillbeat with `args` in `dir`.
inline CliResult RunQuillbeat(const ScratchDir& dir, const std::vector<std::string>& args,
                              const std::vector<std::string>& launcher = {},
                              const std::string& strProgram = QUILLBEAT_EXE) {
    return FinishQuillbeat(dir, StartQuillbeat(dir, args, launcher, strProgram));
}
