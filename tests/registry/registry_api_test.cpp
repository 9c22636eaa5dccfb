// The registry calls as callers rely on them: keys created along a path,
// names compared without case, queries into the caller's buffer, and the
// files each root is kept in.
#include "platform/registry/reg_text.h"
#include "platform/registry/registry.h"
#include "platform/registry/registry_store.h"
#include "tests/registry/temp_config.h"

#include <gtest/gtest.h>
#include <cstring>
#include <sys/stat.h>
#include <sys/wait.h>

namespace {

// Runs the registry calls against configuration files from CTempConfig and checks both the
// returned codes and the text on disk. Most tests write through SetString and read through
// GetString, which open and close their own handle on each use, so nothing carries over between
// calls but the stored data. Other tests hold a handle to probe buffer sizes, enumeration and bad
// arguments. The last ones change environment variables, file modes or the files themselves to see
// which file is used and what happens when it can't be written.
const char kKey[] = "SOFTWARE\\Corvale Software\\PixSav\\Config";

// Creates the key if needed, then sets the value. The size passed is value.size() + 1, so the NUL
// is stored too. A null name sets the default value. Errors come back as codes, so tests can
// expect a failure.
LONG SetString(HKEY root, const char* keyPath, const char* name, const std::string& value)
{
    HKEY hKey;
    LONG result = RegCreateKeyEx(root, keyPath, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &hKey,
                                 nullptr);
    if (result != ERROR_SUCCESS)
        return result;
    result = RegSetValueEx(hKey, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                           static_cast<DWORD>(value.size() + 1));
    EXPECT_EQ(RegCloseKey(hKey), ERROR_SUCCESS);
    return result;
}

// The string value, or the error as text.
std::string GetString(HKEY root, const char* keyPath, const char* name)
{
    HKEY hKey;
    LONG result = RegOpenKeyEx(root, keyPath, 0, KEY_READ, &hKey);
    if (result != ERROR_SUCCESS)
        return "error " + std::to_string(result);
    // A value that doesn't fit in 512 bytes with its NUL comes back as error text, not cut short.
    char buffer[512];
    DWORD cb = sizeof buffer;
    DWORD dwType = 0;
    result = RegQueryValueEx(hKey, name, nullptr, &dwType, reinterpret_cast<BYTE*>(buffer), &cb);
    RegCloseKey(hKey);
    if (result != ERROR_SUCCESS)
        return "error " + std::to_string(result);
    // cb counts the stored NUL, which is dropped here: "ours" is stored as 5 bytes and returned as
    // 4. A value with no data gives an empty string instead of letting cb - 1 wrap.
    return std::string(buffer, cb > 0 ? cb - 1 : 0);
}

// GoogleTest builds a new fixture object for each test, so m_config is set up before each body and
// destroyed after it.
class RegistryApiTest : public ::testing::Test {
protected:
    CTempConfig m_config;
};

TEST_F(RegistryApiTest, KeysAreCreatedAlongThePathAndOpenedAfterwards)
{
    HKEY hKey;
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &hKey), ERROR_FILE_NOT_FOUND);
    DWORD dwDisposition = 0;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &hKey, &dwDisposition),
              ERROR_SUCCESS);
    EXPECT_EQ(dwDisposition, REG_CREATED_NEW_KEY);
    EXPECT_EQ(RegCloseKey(hKey), ERROR_SUCCESS);
    // The handle value is still in hKey, but closing it a second time must be refused.
    EXPECT_EQ(RegCloseKey(hKey), ERROR_INVALID_HANDLE);

    // Names only the upper part of the path, in other case. It has to find the existing keys and
    // report that it opened them.
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "software\\CORVALE SOFTWARE", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                             &hKey, &dwDisposition),
              ERROR_SUCCESS);
    EXPECT_EQ(dwDisposition, REG_OPENED_EXISTING_KEY);
    // A subkey opened relative to an open key.
    HKEY hSub;
    EXPECT_EQ(RegOpenKeyEx(hKey, "pixsav\\config", 0, KEY_READ, &hSub), ERROR_SUCCESS);
    RegCloseKey(hSub);
    RegCloseKey(hKey);

    // The empty key persists in the file, with the case it was created with.
    std::vector<CRegTextProblem> problems;
    // Parses the file itself instead of asking the API, which shows that a key without values
    // reaches the disk.
    auto pRoot = ParseRegistryText(CTempConfig::ReadText(m_config.UserFile()), "HKEY_CURRENT_USER", problems);
    EXPECT_TRUE(problems.empty());
    const CRegKeyNode* pKey = pRoot->FindPath({"Software", "Corvale Software", "PixSav", "Config"});
    ASSERT_NE(pKey, nullptr);
    EXPECT_EQ(pRoot->GetSubkeys().front()->GetName(), "SOFTWARE");
}

TEST_F(RegistryApiTest, BadArgumentsAreRefused)
{
    HKEY hKey;
    EXPECT_EQ(RegOpenKeyEx(reinterpret_cast<HKEY>(0x1234), "x", 0, KEY_READ, &hKey), ERROR_INVALID_HANDLE);
    // An empty name between two backslashes is refused, and so is a line break in a key name,
    // which would split the key's line in the text file.
    EXPECT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "a\\\\b", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &hKey, nullptr),
              ERROR_BAD_PATHNAME);
    EXPECT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "a\nb", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &hKey, nullptr),
              ERROR_BAD_PATHNAME);
    // SetString creates the key before the value name is refused, so the key exists for the open
    // that follows.
    EXPECT_EQ(SetString(HKEY_CURRENT_USER, kKey, "two\nlines", "x"), ERROR_INVALID_PARAMETER);
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &hKey), ERROR_SUCCESS);
    BYTE b = 0;
    // A data buffer without a size can't be filled within bounds, and four bytes can't be read
    // from a null pointer; both are argument errors.
    EXPECT_EQ(RegQueryValueEx(hKey, "x", nullptr, nullptr, &b, nullptr), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegSetValueEx(hKey, "x", 0, REG_BINARY, nullptr, 4), ERROR_INVALID_PARAMETER);
    RegCloseKey(hKey);
}

TEST_F(RegistryApiTest, ValueNamesCompareWithoutCaseAndKeepTheirFirstSpelling)
{
    ASSERT_EQ(SetString(HKEY_CURRENT_USER, kKey, "MidiFileName", "/a.mid"), ERROR_SUCCESS);
    // The second write differs in case in both key and value name. It must replace the data of the
    // existing value, not add a second one, and the file keeps the spelling "MidiFileName".
    ASSERT_EQ(SetString(HKEY_CURRENT_USER, "software\\corvale software\\pixsav\\CONFIG", "MIDIFILENAME", "/b.mid"),
              ERROR_SUCCESS);
    EXPECT_EQ(GetString(HKEY_CURRENT_USER, kKey, "midifilename"), "/b.mid");
    std::string text = CTempConfig::ReadText(m_config.UserFile());
    EXPECT_NE(text.find("\"MidiFileName\"=\"/b.mid\""), std::string::npos) << text;
    EXPECT_EQ(text.find("MIDIFILENAME"), std::string::npos) << text;
}

TEST_F(RegistryApiTest, QueryFillsTheCallersBufferOrReportsTheSizeNeeded)
{
    ASSERT_EQ(SetString(HKEY_CURRENT_USER, kKey, "Name", "hello"), ERROR_SUCCESS);
    ASSERT_EQ(SetString(HKEY_CURRENT_USER, kKey, nullptr, "default"), ERROR_SUCCESS);
    HKEY hKey;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, kKey, 0, KEY_ALL_ACCESS, &hKey), ERROR_SUCCESS);

    DWORD dwType = 0;
    DWORD cb = 0;
    // With a null buffer the call only reports type and size: "hello" is 5 characters plus the
    // NUL, so 6.
    EXPECT_EQ(RegQueryValueEx(hKey, "Name", nullptr, &dwType, nullptr, &cb), ERROR_SUCCESS);
    EXPECT_EQ(cb, 6u);
    EXPECT_EQ(dwType, REG_SZ);

    BYTE buffer[8];
    // The filler byte shows whether a call wrote anything, both on failure and beyond the end of
    // the data.
    std::memset(buffer, 0xEE, sizeof buffer);
    // One byte too few: the call fails, yet cb is raised to the 6 bytes needed so that the caller
    // can try again.
    cb = 5;
    EXPECT_EQ(RegQueryValueEx(hKey, "Name", nullptr, &dwType, buffer, &cb), ERROR_MORE_DATA);
    EXPECT_EQ(cb, 6u);
    for (BYTE b : buffer)
        EXPECT_EQ(b, 0xEE); // nothing returned on failure

    cb = 6;
    EXPECT_EQ(RegQueryValueEx(hKey, "Name", nullptr, &dwType, buffer, &cb), ERROR_SUCCESS);
    // The explicit length 6 makes the expected string include the NUL. The next check shows that
    // the byte after it was left alone.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 6), std::string("hello", 6));
    EXPECT_EQ(buffer[6], 0xEE);

    cb = sizeof buffer;
    // An empty name reads the value that was set with a null name. "default" and its NUL take
    // exactly the 8 bytes of the buffer.
    EXPECT_EQ(RegQueryValueEx(hKey, "", nullptr, nullptr, buffer, &cb), ERROR_SUCCESS);
    EXPECT_EQ(cb, 8u);
    EXPECT_EQ(RegQueryValueEx(hKey, "Missing", nullptr, nullptr, buffer, &cb), ERROR_FILE_NOT_FOUND);

    const BYTE dword[4] = {0x2a, 0, 0, 0};
    EXPECT_EQ(RegSetValueEx(hKey, "Speed", 0, REG_DWORD, dword, 4), ERROR_SUCCESS);
    RegCloseKey(hKey);
    EXPECT_NE(CTempConfig::ReadText(m_config.UserFile()).find("\"Speed\"=dword:0000002a"), std::string::npos);
}

TEST_F(RegistryApiTest, EnumerationListsValuesInStoredOrder)
{
    // The names are out of alphabetical order on purpose, so sorted output would give "abc" and
    // fail.
    for (const char* name : {"b", "a", "c"})
        ASSERT_EQ(SetString(HKEY_CURRENT_USER, kKey, name, name), ERROR_SUCCESS);
    HKEY hKey;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &hKey), ERROR_SUCCESS);
    std::string names;
    char name[4];
    DWORD cch;
    for (DWORD i = 0;; ++i) {
        // cch goes in as the buffer size and comes out as the name length without the NUL, here 1.
        // Without the reset, the second pass would offer room for one character and fail.
        cch = sizeof name;
        if (RegEnumValue(hKey, i, name, &cch, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        EXPECT_EQ(cch, 1u);
        names += name;
    }
    EXPECT_EQ(names, "bac");
    cch = 1; // no room for the NUL
    EXPECT_EQ(RegEnumValue(hKey, 0, name, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
    cch = sizeof name;
    // Three values have indexes 0 to 2, so 3 is the first index past the end.
    EXPECT_EQ(RegEnumValue(hKey, 3, name, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
    RegCloseKey(hKey);
}

TEST_F(RegistryApiTest, ChangesMadeByOtherProgramsAreSeen)
{
    ASSERT_EQ(SetString(HKEY_CURRENT_USER, kKey, "Name", "ours"), ERROR_SUCCESS);
    EXPECT_EQ(GetString(HKEY_CURRENT_USER, kKey, "Name"), "ours");
    // The API has already read this value once. Rewriting the file behind its back shows that a
    // copy kept in memory is not served when the file has changed.
    CTempConfig::WriteText(m_config.UserFile(),
                           "REGEDIT4\n\n[HKEY_CURRENT_USER\\" + std::string(kKey) + "]\n\"Name\"=\"edited by hand\"\n");
    EXPECT_EQ(GetString(HKEY_CURRENT_USER, kKey, "Name"), "edited by hand");
}

TEST_F(RegistryApiTest, FilesAndFoldersArePrivateToTheUser)
{
    // With the mask cleared, the modes seen below are the ones the registry code asks for, not
    // ones narrowed by the environment. The old mask is put back before the first ASSERT, which
    // could leave the test early.
    mode_t old = ::umask(0);
    LONG result = SetString(HKEY_CURRENT_USER, kKey, "Name", "x");
    ::umask(old);
    ASSERT_EQ(result, ERROR_SUCCESS);
    struct stat st;
    ASSERT_EQ(::stat(m_config.UserFile().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(m_config.UserFile().parent_path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(RegistryApiTest, UserFileFollowsXdgConfigHome)
{
    EXPECT_EQ(GetRegistryFilePath(HKEY_CURRENT_USER), m_config.UserFile().string());
    std::string home = (m_config.Root() / "h").string();
    // Keeps an unset HOME apart from an empty one, so the end of the test can restore either
    // state. The checks in between are EXPECTs, so a failure still reaches the restoring code.
    std::optional<std::string> oldHome;
    if (const char* h = std::getenv("HOME"))
        oldHome = h;
    ::setenv("HOME", home.c_str(), 1);
    // An empty or relative XDG_CONFIG_HOME must be treated as if it were unset, which leads to
    // .config below HOME.
    for (const char* value : {"", "relative/dir"}) {
        ::setenv("XDG_CONFIG_HOME", value, 1);
        EXPECT_EQ(GetRegistryFilePath(HKEY_CURRENT_USER), home + "/.config/pixsav/registry.reg") << value;
    }
    ::unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(GetRegistryFilePath(HKEY_CURRENT_USER), home + "/.config/pixsav/registry.reg");
    if (oldHome)
        ::setenv("HOME", oldHome->c_str(), 1);
    else
        ::unsetenv("HOME");
}

TEST_F(RegistryApiTest, MachineFileIsTheFirstFoundAlongXdgConfigDirs)
{
    std::filesystem::path a = m_config.Root() / "a", b = m_config.Root() / "b";
    // The relative entry comes first and must be skipped, which leaves a ahead of b.
    std::string dirs = "relative:" + a.string() + ":" + b.string();
    ::setenv("XDG_CONFIG_DIRS", dirs.c_str(), 1);
    // None exists yet: a write would go to the first absolute folder.
    EXPECT_EQ(GetRegistryFilePath(HKEY_LOCAL_MACHINE), (a / "pixsav/registry.reg").string());

    const char* kStudio = "Software\\Corvale Software\\PixStudio";
    CTempConfig::WriteText(b / "pixsav/registry.reg",
                           "REGEDIT4\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Corvale Software\\PixStudio]\n"
                           "\"InstallDir\"=\"/opt/pixstudio\"\n");
    // Only b has a file now, so it is chosen although a comes earlier in the list.
    EXPECT_EQ(GetRegistryFilePath(HKEY_LOCAL_MACHINE), (b / "pixsav/registry.reg").string());
    EXPECT_EQ(GetString(HKEY_LOCAL_MACHINE, kStudio, "InstallDir"), "/opt/pixstudio");
    // The machine root never reads the user's file, nor the other way round.
    EXPECT_EQ(GetString(HKEY_CURRENT_USER, kStudio, "InstallDir"), "error 2");

    CTempConfig::WriteText(a / "pixsav/registry.reg",
                           "REGEDIT4\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Corvale Software\\PixStudio]\n"
                           "\"InstallDir\"=\"/first\"\n");
    // As soon as a has a file too it takes over, and the value in b is no longer seen.
    EXPECT_EQ(GetString(HKEY_LOCAL_MACHINE, kStudio, "InstallDir"), "/first");

    // Writable here, as the folder is ours; the file keeps a machine file's mode.
    ASSERT_EQ(SetString(HKEY_LOCAL_MACHINE, kStudio, "Version", "2"), ERROR_SUCCESS);
    EXPECT_EQ(GetString(HKEY_LOCAL_MACHINE, kStudio, "Version"), "2");
    // The value written by hand must survive the write of "Version": the new value is added to the
    // existing content.
    EXPECT_EQ(GetString(HKEY_LOCAL_MACHINE, kStudio, "InstallDir"), "/first");
}

TEST_F(RegistryApiTest, UnwritableMachineRootFailsWritesButStillReads)
{
    const char* kStudio = "Software\\Corvale Software\\PixStudio";
    CTempConfig::WriteText(m_config.MachineFile(),
                           "REGEDIT4\n[HKEY_LOCAL_MACHINE\\Software\\Corvale Software\\PixStudio]\n"
                           "\"InstallDir\"=\"/opt\"\n");
    std::filesystem::path folder = m_config.MachineFile().parent_path();
    // The upper folders stay open for reading and passing through, so the child can reach the file
    // as another user. The folder and file modes set next take away only the right to write.
    ASSERT_EQ(::chmod(m_config.Root().c_str(), 0755), 0);
    ASSERT_EQ(::chmod(folder.parent_path().c_str(), 0755), 0);
    ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
    ASSERT_EQ(::chmod(m_config.MachineFile().c_str(), 0444), 0);
    // As an ordinary user: the superuser would pass every permission check.
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The group is changed first, because a process that has given up the superuser's id may
        // no longer change its group. If either call fails, the child exits with 10.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(10);
        // The child can't report through GoogleTest to the parent, so each failed step has its own
        // exit code. _exit also keeps the child from running destructors and exit handlers for
        // state that it shares with the parent's test.
        if (SetString(HKEY_LOCAL_MACHINE, kStudio, "Other", "x") != ERROR_ACCESS_DENIED)
            ::_exit(11);
        if (GetString(HKEY_LOCAL_MACHINE, kStudio, "InstallDir") != "/opt")
            ::_exit(12);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    ::chmod(folder.c_str(), 0755);
    // The refused write must not have left a trace in the file.
    EXPECT_EQ(CTempConfig::ReadText(m_config.MachineFile()).find("Other"), std::string::npos);
}

TEST_F(RegistryApiTest, WritesFailWhenTheFileCannotBeStored)
{
    // The configuration home is a regular file: no folder can be made there.
    CTempConfig::WriteText(m_config.Root() / "home", "not a folder");
    EXPECT_NE(SetString(HKEY_CURRENT_USER, kKey, "Name", "x"), ERROR_SUCCESS);
    // The failed write must also leave the obstructing file as it was, not replace it with a
    // folder.
    EXPECT_EQ(CTempConfig::ReadText(m_config.Root() / "home"), "not a folder");
}

} // namespace
