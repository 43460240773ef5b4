// The resources read back from the built zovra.exe. Wine cannot show what some of them do
// (the manifest's PerMonitorV2 awareness), so their presence and content are what is checked.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "support/programs.h"

namespace zovra::windows_test {
namespace {

// Reads the whole file byte by byte in binary mode. A file that cannot be opened gives an empty
// string, which the public-key test then reports as not configured.
std::string fileBytes(const std::wstring& path) {
  std::string bytes;
  if (FILE* in = _wfopen(path.c_str(), L"rb")) {
    for (int c = std::fgetc(in); c != EOF; c = std::fgetc(in)) bytes += static_cast<char>(c);
    std::fclose(in);
  }
  return bytes;
}

// Each test loads zovra.exe afresh. The datafile and image-resource flags map the file for
// resource lookup only, without running its code or resolving its imports.
class ExecutableResources : public testing::Test {
 protected:
  void SetUp() override {
    _module = LoadLibraryExW(_path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(_module, nullptr) << "error " << GetLastError();
  }
  void TearDown() override {
    if (_module) FreeLibrary(_module);
  }

  // Gives the raw bytes of one resource, or an empty string when none matches. A nonzero language
  // goes through FindResourceExW, which takes the type before the name; FindResourceW takes the
  // name first, so the two branches order their arguments differently on purpose.
  std::string resource(const wchar_t* type, const wchar_t* name, WORD language = 0) const {
    HRSRC found = language ? FindResourceExW(_module, type, name, language) : FindResourceW(_module, name, type);
    if (!found) return {};
    const auto* data = static_cast<const char*>(LockResource(LoadResource(_module, found)));
    return std::string(data, SizeofResource(_module, found));
  }

  std::wstring _path = programBesideTests(L"zovra.exe");
  HMODULE _module = nullptr;
};

TEST_F(ExecutableResources, TheVersionBlockNamesTheProductAndItsVersion) {
  DWORD ignored = 0;
  // The size call gives 0 when the file has no version resource, which leaves the vector empty for
  // the assertion below.
  std::vector<char> block(GetFileVersionInfoSizeW(_path.c_str(), &ignored));
  ASSERT_FALSE(block.empty());
  ASSERT_TRUE(GetFileVersionInfoW(_path.c_str(), 0, static_cast<DWORD>(block.size()), block.data()));

  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
  EXPECT_EQ(fixed->dwFileVersionMS, 0x00000003u);
  EXPECT_EQ(fixed->dwFileVersionLS, 0x00070000u);
  EXPECT_EQ(fixed->dwProductVersionMS, 0x00000003u);
  EXPECT_EQ(fixed->dwProductVersionLS, 0x00070000u);
  EXPECT_EQ(fixed->dwFileOS, static_cast<DWORD>(VOS__WINDOWS32));
  EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));

  WORD* translation = nullptr;
  ASSERT_TRUE(VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation),
                             &length));
  // Four bytes hold exactly one language and code-page pair of WORDs. 0x0409 and 0x04e4 written
  // together form the "040904e4" block that the string queries below name.
  ASSERT_EQ(length, 4u);
  EXPECT_EQ(translation[0], 0x0409);
  EXPECT_EQ(translation[1], 0x04e4);

  struct Entry {
    const wchar_t* name;
    const wchar_t* value;
  };
  const Entry entries[] = {
      {L"CompanyName", L"com.zovra"},     {L"FileDescription", L"zovra"},    {L"FileVersion", L"0.3.7+0"},
      {L"InternalName", L"zovra"},        {L"OriginalFilename", L"zovra.exe"}, {L"ProductName", L"zovra"},
      {L"ProductVersion", L"0.3.7+0"},
  };
  for (const Entry& entry : entries) {
    wchar_t* value = nullptr;
    const std::wstring query = std::wstring(L"\\StringFileInfo\\040904e4\\") + entry.name;
    ASSERT_TRUE(VerQueryValueW(block.data(), query.c_str(), reinterpret_cast<void**>(&value), &length))
        << narrow(entry.name);
    EXPECT_STREQ(value, entry.value) << narrow(entry.name);
  }
  wchar_t* legal = nullptr;
  ASSERT_TRUE(VerQueryValueW(block.data(), L"\\StringFileInfo\\040904e4\\LegalCopyright",
                             reinterpret_cast<void**>(&legal), &length));
  EXPECT_GT(std::wcslen(legal), 0u);
}

#pragma pack(push, 2)
// One entry of a group-icon directory. pack(2) keeps it at 14 bytes (1+1+1+1+2+2+4+2), so the
// entries follow the 6-byte header back to back, as the size check below assumes.
struct IconDirectoryEntry {
  BYTE width;
  BYTE height;
  BYTE colours;
  BYTE reserved;
  WORD planes;
  WORD bitCount;
  DWORD bytes;
  WORD id;
};
#pragma pack(pop)

TEST_F(ExecutableResources, TheIconHasThreeSmallImagesOf32BitsAndA256PixelPng) {
  const std::string group = resource(RT_GROUP_ICON, MAKEINTRESOURCEW(101));
  ASSERT_GE(group.size(), 6u);
  WORD count = 0;
  // The header is three WORDs, and the image count is the third, at offset 4.
  std::memcpy(&count, group.data() + 4, 2);
  ASSERT_EQ(count, 4);
  ASSERT_EQ(group.size(), 6u + count * sizeof(IconDirectoryEntry));
  std::vector<int> sizes;
  for (WORD i = 0; i < count; ++i) {
    IconDirectoryEntry entry;
    std::memcpy(&entry, group.data() + 6 + i * sizeof(entry), sizeof(entry));
    // In this format a width byte of 0 stands for 256 pixels.
    const int size = entry.width == 0 ? 256 : entry.width;
    sizes.push_back(size);
    EXPECT_EQ(entry.bitCount, 32) << size;
    const std::string image = resource(RT_ICON, MAKEINTRESOURCEW(entry.id));
    ASSERT_EQ(image.size(), entry.bytes) << size;
    // Only the 256-pixel image must start with the PNG signature; each smaller image must not.
    EXPECT_EQ(image.rfind("\x89PNG", 0) == 0, size == 256) << size;
  }
  EXPECT_EQ(sizes, (std::vector<int>{16, 32, 48, 256}));
}

TEST_F(ExecutableResources, TheManifestAsksForTheUsersRightsPerMonitorV2AndWindows10And11) {
  const std::string manifest = resource(RT_MANIFEST, MAKEINTRESOURCEW(1));
  ASSERT_FALSE(manifest.empty());
  // The manifest is checked by plain substring search, so attribute order, quoting and spacing
  // must match exactly.
  EXPECT_NE(manifest.find("<requestedExecutionLevel level=\"asInvoker\" uiAccess=\"false\"/>"), std::string::npos);
  EXPECT_NE(manifest.find(">PerMonitorV2</dpiAwareness>"), std::string::npos);
  EXPECT_NE(manifest.find("<supportedOS Id=\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\"/>"), std::string::npos);
}

TEST_F(ExecutableResources, TheUpdatePublicKeyIsTheConfiguredPemFile) {
  // The key is looked up under US English explicitly. The expected bytes come from the PEM file
  // named by the build, converted to a Windows path first.
  const std::string key = resource(L"DSAPEM", L"DSAPUB", MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
  const std::string configured = fileBytes(windowsPathOf(ZOVRA_UPDATE_PUBLIC_KEY_FILE));
  ASSERT_FALSE(configured.empty()) << ZOVRA_UPDATE_PUBLIC_KEY_FILE;
  EXPECT_EQ(key, configured);
  EXPECT_EQ(key.rfind("-----BEGIN PUBLIC KEY-----", 0), 0u);
  // The embedded text must contain no "PRIVATE" at all, not merely lack a private-key header.
  EXPECT_EQ(key.find("PRIVATE"), std::string::npos);
}

}  // namespace
}  // namespace zovra::windows_test
