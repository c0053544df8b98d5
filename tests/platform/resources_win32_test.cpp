// What Windows reads of quillbeat.exe itself: its version information, its
// manifest and its icon, as Explorer and the loader find them.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/cli_support.h"
#include "util/platform/widetext_win32.h"

namespace {

// The query looks only in the string block 040904B0. The pointer it gets back lies inside `info`,
// so the text is copied out before returning. A missing name gives "(none)", which matches none of
// the values the test expects, so the comparison fails instead of reading through null.
std::wstring VersionText(const std::vector<unsigned char>& info, const wchar_t* szName) {
    wchar_t* pText = nullptr;
    UINT nLen = 0;
    const std::wstring strQuery = std::wstring(L"\\StringFileInfo\\040904B0\\") + szName;
    if (!::VerQueryValueW(info.data(), strQuery.c_str(), reinterpret_cast<void**>(&pText), &nLen) ||
        pText == nullptr)
        return L"(none)";
    return std::wstring(pText);
}

// Lets a unique_ptr own the module handle, so that it is freed even when an ASSERT leaves the test
// early.
struct ModuleDeleter {
    void operator()(HMODULE hModule) const { ::FreeLibrary(hModule); }
};

// The resource types, as numbers: RT_ICON, RT_GROUP_ICON, RT_MANIFEST.
constexpr WORD kIcon = 3;
constexpr WORD kGroupIcon = 14;
constexpr WORD kManifest = 24;

// The bytes of resource `nId` of type `nType`; empty when there is none.
std::string ResourceBytes(HMODULE hModule, WORD nId, WORD nType) {
    // Both the name and the type are numbers here, which MAKEINTRESOURCEW carries in the pointer
    // arguments.
    const HRSRC hFound = ::FindResourceW(hModule, MAKEINTRESOURCEW(nId), MAKEINTRESOURCEW(nType));
    if (hFound == nullptr) return std::string();
    const HGLOBAL hLoaded = ::LoadResource(hModule, hFound);
    const void* pData = hLoaded != nullptr ? ::LockResource(hLoaded) : nullptr;
    if (pData == nullptr) return std::string();
    // The length is given because resource data may hold zero bytes, and the copy stays valid
    // after the module is freed.
    return std::string(static_cast<const char*>(pData), ::SizeofResource(hModule, hFound));
}

// Low byte first: bytes 34 12 (hex) give 0x1234. Without the casts to unsigned char, a byte of
// 0x80 or more could be sign-extended and set the upper bits. The caller makes sure that nAt + 1
// is within the string.
unsigned Word(const std::string& strBytes, std::size_t nAt) {
    return static_cast<unsigned char>(strBytes[nAt]) |
           static_cast<unsigned>(static_cast<unsigned char>(strBytes[nAt + 1])) << 8;
}

// Low word first: bytes 78 56 34 12 (hex) give 0x12345678.
unsigned long Long(const std::string& strBytes, std::size_t nAt) {
    return Word(strBytes, nAt) | static_cast<unsigned long>(Word(strBytes, nAt + 2)) << 16;
}

TEST(Win32Resources, TheProgramCarriesItsVersionManifestAndIcon) {
    const std::wstring strExe = WideFromUtf8(QUILLBEAT_EXE);
    const std::wstring strVersion = WideFromUtf8(QUILLBEAT_VERSION);
    unsigned nMajor = 0, nMinor = 0, nPatch = 0;
    ASSERT_EQ(std::sscanf(QUILLBEAT_VERSION, "%u.%u.%u", &nMajor, &nMinor, &nPatch), 3);

    DWORD nHandle = 0;
    const DWORD nSize = ::GetFileVersionInfoSizeW(strExe.c_str(), &nHandle);
    ASSERT_GT(nSize, 0u) << "no version information";
    std::vector<unsigned char> info(nSize);
    ASSERT_TRUE(::GetFileVersionInfoW(strExe.c_str(), 0, nSize, info.data()));
    VS_FIXEDFILEINFO* pFixed = nullptr;
    UINT nLen = 0;
    // The query "\" gives the fixed block, again as a pointer into `info`, which must stay
    // unchanged while pFixed is used.
    ASSERT_TRUE(::VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&pFixed), &nLen));
    ASSERT_NE(pFixed, nullptr);
    EXPECT_EQ(pFixed->dwSignature, 0xFEEF04BDu);
    // Two 16-bit parts share each DWORD: version 1.2.3 gives 0x00010002 here and 0x00030000 below,
    // with the fourth part zero.
    for (const DWORD nMS : {pFixed->dwFileVersionMS, pFixed->dwProductVersionMS})
        EXPECT_EQ(nMS, (nMajor << 16) | nMinor);
    for (const DWORD nLS : {pFixed->dwFileVersionLS, pFixed->dwProductVersionLS})
        EXPECT_EQ(nLS, nPatch << 16);
    EXPECT_EQ(pFixed->dwFileType, static_cast<DWORD>(VFT_APP));
    EXPECT_TRUE(VersionText(info, L"FileVersion") == strVersion);
    EXPECT_TRUE(VersionText(info, L"ProductVersion") == strVersion);
    EXPECT_TRUE(VersionText(info, L"ProductName") == L"quillbeat");
    EXPECT_TRUE(VersionText(info, L"OriginalFilename") == L"quillbeat.exe");

    // Mapped as data, the program's resources can be read without running any of its code.
    const std::unique_ptr<std::remove_pointer_t<HMODULE>, ModuleDeleter> pModule(::LoadLibraryExW(
        strExe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE));
    ASSERT_NE(pModule, nullptr);
    // The manifest the loader reads when the program starts.
    const std::string strManifest = ResourceBytes(pModule.get(), 1, kManifest);
    for (const std::string& strPart :
         {std::string("<requestedExecutionLevel level=\"asInvoker\" uiAccess=\"false\"/>"),
          std::string(">true</longPathAware>"), std::string(">UTF-8</activeCodePage>"),
          std::string("<supportedOS Id=\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\"/>"),
          "version=\"" + std::string(QUILLBEAT_VERSION) + ".0\""}) {
        EXPECT_NE(strManifest.find(strPart), std::string::npos) << strPart << "\n" << strManifest;
    }
    // The icon's images, each the committed icon's bytes.
    const std::string strIcon =
        ReadBytes(std::filesystem::path(QUILLBEAT_SOURCE_DIR) / "packaging/windows/quillbeat.ico");
    const std::string strGroup = ResourceBytes(pModule.get(), 1, kGroupIcon);
    ASSERT_GE(strIcon.size(), 6u);
    ASSERT_GE(strGroup.size(), 6u) << "no icon";
    const unsigned nImages = Word(strIcon, 4);
    ASSERT_EQ(Word(strGroup, 4), nImages);
    // Checked before the loop, as Word and Long do not check their offsets.
    ASSERT_GE(strGroup.size(), 6u + 14u * nImages);
    for (unsigned nImage = 0; nImage < nImages; ++nImage) {
        // After the same 6-byte header, an entry takes 16 bytes in the icon file but 14 in the
        // group resource: image 1 starts at 22 and at 20. Both keep the image's size at offset 8;
        // at offset 12 the file has the image's 4-byte position, the group a 2-byte resource
        // number.
        const std::size_t nEntry = 6 + 16 * nImage;
        const std::size_t nGroupEntry = 6 + 14 * nImage;
        EXPECT_EQ(strGroup[nGroupEntry], strIcon[nEntry]) << "width of image " << nImage;
        const unsigned long nBytes = Long(strIcon, nEntry + 8);
        EXPECT_EQ(Long(strGroup, nGroupEntry + 8), nBytes);
        const std::string strImage = ResourceBytes(
            pModule.get(), static_cast<WORD>(Word(strGroup, nGroupEntry + 12)), kIcon);
        EXPECT_TRUE(strImage == strIcon.substr(Long(strIcon, nEntry + 12), nBytes))
            << "image " << nImage;
    }
}

}  // namespace
