// The names given to the Windows calls: the long "\\?\" form, whole and
// worked out, whatever form the user wrote; and a score deeper than 260
// characters converted through it.
#include "util/platform/longpath_win32.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <sstream>

#include "frontend/driver.h"
#include "tests/cli_support.h"
#include "util/platform/wholename.h"
#include "util/platform/widetext_win32.h"

namespace {

namespace fs = std::filesystem;

// The current folder, set for the time of a test and put back after.
class InFolder {
  public:
    explicit InFolder(const wchar_t* szFolder) {
        wchar_t szOld[MAX_PATH * 4];
        const DWORD nLen = ::GetCurrentDirectoryW(MAX_PATH * 4, szOld);
        if (nLen > 0 && nLen < MAX_PATH * 4) strOld.assign(szOld, nLen);
        bSet = ::SetCurrentDirectoryW(szFolder) != 0;
    }
    ~InFolder() {
        if (!strOld.empty()) ::SetCurrentDirectoryW(strOld.c_str());
    }
    InFolder(const InFolder&) = delete;
    InFolder& operator=(const InFolder&) = delete;
    bool bSet = false;

  private:
    std::wstring strOld;
};

TEST(LongPath, EveryFormIsMadeWholeAndLong) {
    const InFolder folder(L"C:\\windows");
    ASSERT_TRUE(folder.bSet);
    const std::wstring strDeep = L"C:\\" + std::wstring(300, L'd') + L"\\song.3mle";
    const struct {
        std::wstring strGiven;
        std::wstring strLong;
    } cases[] = {
        {L"C:\\windows\\song.3mle", L"\\\\?\\C:\\windows\\song.3mle"},
        {L"song.3mle", L"\\\\?\\C:\\windows\\song.3mle"},
        {L"..\\scores\\song.3mle", L"\\\\?\\C:\\scores\\song.3mle"},
        {L"C:/scores/old/../new/./song.3mle", L"\\\\?\\C:\\scores\\new\\song.3mle"},
        {L"\\scores\\song.3mle", L"\\\\?\\C:\\scores\\song.3mle"},
        // Windows drops trailing dots and spaces; the long form would keep them.
        {L"C:\\scores\\song.3mle. .", L"\\\\?\\C:\\scores\\song.3mle"},
        {L"\\\\server\\share\\dir\\song.3mle", L"\\\\?\\UNC\\server\\share\\dir\\song.3mle"},
        {L"//server/share/song.3mle", L"\\\\?\\UNC\\server\\share\\song.3mle"},
        // Taken literally, as the system takes them.
        {L"\\\\?\\C:\\a\\..\\song.3mle", L"\\\\?\\C:\\a\\..\\song.3mle"},
        {L"\\\\?\\UNC\\server\\share\\song.3mle", L"\\\\?\\UNC\\server\\share\\song.3mle"},
        {L"\\\\.\\pipe\\quillbeat", L"\\\\.\\pipe\\quillbeat"},
        {L"nul", L"\\\\.\\nul"},
        {strDeep, L"\\\\?\\" + strDeep},
        {L"", L""},
    };
    for (const auto& c : cases) {
        const std::wstring strGot = LongPathForm(c.strGiven);
        EXPECT_EQ(strGot, c.strLong) << Utf8FromWide(c.strGiven.data(), c.strGiven.size())
                                     << " gave " << Utf8FromWide(strGot.data(), strGot.size());
    }
    // The name in messages: whole, without the prefix.
    EXPECT_EQ(WholeNameOf("..\\scores/song.3mle"), "C:\\scores\\song.3mle");
    EXPECT_EQ(WholeNameOf("song.3mle"), "C:\\windows\\song.3mle");
}

TEST(LongPath, AScoreDeeperThan260CharactersIsConverted) {
    ScratchDir dir;
    fs::path deep = dir.path;
    for (int nLevel = 0; nLevel < 6; ++nLevel)
        deep /= std::wstring(60, static_cast<wchar_t>(L'a' + nLevel));
    std::error_code error;
    fs::create_directories(L"\\\\?\\" + deep.wstring(), error);
    ASSERT_FALSE(error) << error.message();
    const std::string strScore = (deep / "song.3mle").u8string();
    ASSERT_GT(strScore.size(), 400u);
    WriteBytes(L"\\\\?\\" + (deep / "song.3mle").wstring(), "[A]\r\nv20 c\r\n");
    std::ostringstream out;
    std::ostringstream errors;
    EXPECT_EQ(RunProgram({"-map", strScore}, out, &errors), EXIT_STATUS_OK) << out.str();
    EXPECT_NE(ReadBytes(L"\\\\?\\" + (deep / "song.3mle.msd").wstring()).find("V15"),
              std::string::npos);
    EXPECT_TRUE(fs::exists(L"\\\\?\\" + (deep / "song.3mle.msd.map").wstring()));
    fs::remove_all(L"\\\\?\\" + dir.path.wstring(), error);
}

}  // namespace
