// The program at the limits of the system: a file size limit (ulimit -f), a
// memory limit (ulimit -v), a score that never ends, and outputs whose path
// is too long for the temporary names beside them. Each ends with status 1
// and a message, never a signal or an abort, and every old file stays.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <iostream>

#include "tests/cli_support.h"

namespace {

namespace fs = std::filesystem;

const std::string kScore = "[Lead]\r\nt120 v20 c4&c4\r\n[Bass]\r\no3 c2\r\n";
const std::string kWarning = "warning: V20";
const std::string kOldMsd = "previous good file";
const std::string kOldMap = "previous map";

// The last line of what the program wrote to standard output.
std::string LastLine(const std::string& strOut) {
    const std::string::size_type nStart = strOut.rfind('\n');
    return nStart == std::string::npos ? strOut : strOut.substr(nStart + 1);
}

// Built with a sanitizer, the program reserves more address space than any
// memory limit of these tests leaves it, and cannot start under one.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// A launcher that runs the program under the shell's `ulimit` options.
std::vector<std::string> Limited(const std::string& strLimit) {
    return {"/bin/sh", "-c", "ulimit " + strLimit + " && exec \"$0\" \"$@\""};
}

TEST(Limits, FileSizeAndMemoryLimitsEndWithAMessage) {
    ScratchDir dir;
    const auto generate = [&](const char* szName, const char* szSize) {
        const std::string strCommand = "'" QUILLBEAT_GEN_EXE "' realistic " + std::string(szSize) +
                                       " > '" + (dir / szName).string() + "'";
        ASSERT_EQ(std::system(strCommand.c_str()), 0);
    };
    generate("mid.3mle", "300000");   // an MSD file of about 180 KB, written at the end
    generate("big.3mle", "4000000");  // one of about 2.4 MB, written on its own thread
    const std::string kMsdFailed = "MML.Close() - Error to write MSD output file [out.msd]";
    const std::string kMapFailed = "main() - Error to write source map output file [out.msd.map]";
    const std::string kNoMemory =
        "main() - Error to allocate memory for MML input file [/dev/zero]";
    const struct {
        const char* szCase;
        std::string strLimit;
        std::vector<std::string> args;
        std::vector<std::string> messages;  // any one of them
    } cases[] = {
        {"an MSD file past ulimit -f", "-f 100", {"-of", "out.msd", "mid.3mle"}, {kMsdFailed}},
        {"a large MSD file past ulimit -f",
         "-f 1000",
         {"-of", "out.msd", "big.3mle"},
         {kMsdFailed}},
        {"a pair past ulimit -f",
         "-f 100",
         {"-map", "-of", "out.msd", "mid.3mle"},
         {kMsdFailed, kMapFailed}},
        {"an endless score under ulimit -v",
         "-v 150000",
         {"-of", "out.msd", "/dev/zero"},
         {kNoMemory}},
        {"an endless score with -w under ulimit -v",
         "-v 150000",
         {"-w", "-map", "-of", "out.msd", "/dev/zero"},
         {kNoMemory}},
        {"an endless score read to its limit",
         "-v 4000000",
         {"-of", "out.msd", "/dev/zero"},
         {"MML.Compile() - Error to read MML input file [/dev/zero]"}},
    };
    for (const auto& limit : cases) {
        SCOPED_TRACE(limit.szCase);
        if (kSanitized && limit.strLimit.rfind("-v", 0) == 0) {
            std::cout << "not run in a sanitized build: " << limit.szCase << "\n";
            continue;
        }
        WriteBytes(dir / "out.msd", kOldMsd);
        WriteBytes(dir / "out.msd.map", kOldMap);
        const CliResult run = RunQuillbeat(dir, limit.args, Limited(limit.strLimit));
        EXPECT_EQ(run.nStatus, 1) << "ended by a signal when -1";
        const std::string strLast = LastLine(run.strOut);
        EXPECT_NE(std::find(limit.messages.begin(), limit.messages.end(), strLast),
                  limit.messages.end())
            << strLast;
        EXPECT_EQ(ReadBytes(dir / "out.msd"), kOldMsd);
        EXPECT_EQ(ReadBytes(dir / "out.msd.map"), kOldMap);
        EXPECT_EQ(dir.Entries(),
                  (std::vector<std::string>{"big.3mle", "mid.3mle", "out.msd", "out.msd.map"}));
    }
}

// A folder nested so deep that its absolute path has a chosen length, made
// and read through descriptors, since its path is too long for a name.
class DeepFolder {
  public:
    DeepFolder(const ScratchDir& dir, std::size_t nAbsoluteLength) {
        const std::string strTop = fs::canonical(dir.path).string();
        std::size_t nLeft = nAbsoluteLength - strTop.size();
        fds.push_back(::open(strTop.c_str(), O_RDONLY | O_DIRECTORY));
        while (nLeft > 1) {
            // "/" and a name; the last fills what is left.
            std::size_t nName = std::min<std::size_t>(200, nLeft - 1);
            if (nLeft - 1 - nName == 1) --nName;  // never leave room for "/" alone
            const std::string strName(nName, 'd');
            ::mkdirat(fds.back(), strName.c_str(), 0700);
            fds.push_back(::openat(fds.back(), strName.c_str(), O_RDONLY | O_DIRECTORY));
            names.push_back(strName);
            strRelative += (strRelative.empty() ? "" : "/") + strName;
            nLeft -= nName + 1;
        }
    }
    ~DeepFolder() {
        for (std::size_t nLevel = names.size(); nLevel > 0; --nLevel) {
            for (const std::string& strName : Entries(nLevel))
                ::unlinkat(fds[nLevel], strName.c_str(), 0);
            ::close(fds[nLevel]);
            ::unlinkat(fds[nLevel - 1], names[nLevel - 1].c_str(), AT_REMOVEDIR);
        }
        ::close(fds[0]);
    }
    DeepFolder(const DeepFolder&) = delete;
    DeepFolder& operator=(const DeepFolder&) = delete;

    bool Made() const {
        return std::find(fds.begin(), fds.end(), -1) == fds.end() && !names.empty();
    }
    /// The folder's path from the scratch directory.
    const std::string& Relative() const { return strRelative; }
    void Write(const std::string& strName, const std::string& strBytes) const {
        const int nFd = ::openat(fds.back(), strName.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        EXPECT_EQ(::write(nFd, strBytes.data(), strBytes.size()),
                  static_cast<ssize_t>(strBytes.size()));
        ::close(nFd);
    }
    std::string Read(const std::string& strName) const {
        const int nFd = ::openat(fds.back(), strName.c_str(), O_RDONLY);
        std::string strBytes;
        char szBlock[4096];
        ssize_t nRead = 0;
        while (nFd >= 0 && (nRead = ::read(nFd, szBlock, sizeof szBlock)) > 0)
            strBytes.append(szBlock, static_cast<std::size_t>(nRead));
        if (nFd >= 0) ::close(nFd);
        return strBytes;
    }
    /// The names in the deepest folder, sorted.
    std::vector<std::string> Entries() const { return Entries(names.size()); }

  private:
    std::vector<std::string> Entries(std::size_t nLevel) const {
        std::vector<std::string> entries;
        DIR* pDir = ::fdopendir(::dup(fds[nLevel]));
        if (pDir == nullptr) return entries;
        ::rewinddir(pDir);
        while (const dirent* pEntry = ::readdir(pDir)) {
            const std::string strName = pEntry->d_name;
            if (strName != "." && strName != "..") entries.push_back(strName);
        }
        ::closedir(pDir);
        std::sort(entries.begin(), entries.end());
        return entries;
    }

    std::vector<int> fds;
    std::vector<std::string> names;
    std::string strRelative;
};

// An output whose temporary names would not fit in a path is refused before
// the work (-w would report the score's warning), made or not, and the old
// files stay: a name that could be made once could never be replaced.
TEST(Limits, NamesWhoseTemporaryNamesDoNotFitAreRefusedBeforeTheWork) {
    // The temporary name beside "out.msd" is 14 bytes longer than its path,
    // the map's 18; "/out.msd" is 8 bytes.
    const struct {
        const char* szCase;
        std::size_t nFolderLength;  // of the absolute path
        bool bOldMsd;
        std::vector<std::string> args;  // before "-of FOLDER/out.msd song.3mle"
        std::string strMessage;         // with the folder and "/" before the name
        std::vector<std::string> entries;
    } cases[] = {
        {"a new MSD file",
         PATH_MAX - 8 - 10,
         false,
         {"-w"},
         "MML.Open() - Error to open MSD output file [",
         {}},
        {"an old MSD file",
         PATH_MAX - 8 - 1,
         true,
         {"-w"},
         "MML.Open() - Error to open MSD output file [",
         {"out.msd"}},
        {"an old MSD file whose map does not fit",
         PATH_MAX - 8 - 16,
         true,
         {"-w", "-map"},
         "main() - Error to open source map output file [",
         {"out.msd"}},
    };
    for (const auto& deep : cases) {
        SCOPED_TRACE(deep.szCase);
        ScratchDir dir;
        WriteBytes(dir / "song.3mle", kScore);
        const DeepFolder folder(dir, deep.nFolderLength);
        ASSERT_TRUE(folder.Made());
        if (deep.bOldMsd) folder.Write("out.msd", kOldMsd);
        std::vector<std::string> args = deep.args;
        const std::string strOut = folder.Relative() + "/out.msd";
        args.insert(args.end(), {"-of", strOut, "song.3mle"});
        const CliResult run = RunQuillbeat(dir, args);
        EXPECT_EQ(run.nStatus, 1);
        const std::string strName =
            deep.strMessage.rfind("main()", 0) == 0 ? strOut + ".map" : strOut;
        EXPECT_EQ(run.strOut, kHeader + deep.strMessage + strName + "]");
        EXPECT_EQ(run.strErr.find(kWarning), std::string::npos) << "the conversion ran";
        EXPECT_EQ(folder.Entries(), deep.entries);
        if (deep.bOldMsd) {
            EXPECT_EQ(folder.Read("out.msd"), kOldMsd);
        }
    }
    // One byte short of the limit for the map too: it is made, and replaced.
    ScratchDir dir;
    WriteBytes(dir / "song.3mle", kScore);
    const DeepFolder folder(dir, PATH_MAX - 8 - 19);
    ASSERT_TRUE(folder.Made());
    const std::vector<std::string> args = {"-map", "-of", folder.Relative() + "/out.msd",
                                           "song.3mle"};
    for (int nRun = 0; nRun < 2; ++nRun) EXPECT_EQ(RunQuillbeat(dir, args).nStatus, 0) << nRun;
    EXPECT_EQ(folder.Entries(), (std::vector<std::string>{"out.msd", "out.msd.map"}));
}

}  // namespace
