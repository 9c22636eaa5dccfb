// A throw-away configuration home for tests: XDG_CONFIG_HOME and
// XDG_CONFIG_DIRS point into a fresh temporary folder while it lives, so no
// test touches the real ~/.config.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <unistd.h>

// Creates a unique temporary folder, points the two configuration variables into it, and on
// destruction restores them and deletes the folder. The environment belongs to the whole process,
// so an object must exist before the tested code looks up its paths, and overlapping objects must
// end in reverse order.
class CTempConfig {
public:
    CTempConfig()
    {
        std::filesystem::path base = std::filesystem::temp_directory_path();
        // mkdtemp overwrites the six X in place, so it needs a writable string.
        std::string templ = (base / "pixsav-test-XXXXXX").string();
        if (::mkdtemp(templ.data()) == nullptr)
            std::abort();
        m_root = templ;
        // The old values must be taken before setenv replaces them.
        Save("XDG_CONFIG_HOME", m_oldHome);
        Save("XDG_CONFIG_DIRS", m_oldDirs);
        ::setenv("XDG_CONFIG_HOME", (m_root / "home").c_str(), 1);
        ::setenv("XDG_CONFIG_DIRS", (m_root / "machine").c_str(), 1);
    }
    ~CTempConfig()
    {
        Restore("XDG_CONFIG_HOME", m_oldHome);
        Restore("XDG_CONFIG_DIRS", m_oldDirs);
        // The error_code form does not throw on a failed removal, which would end the process from
        // a destructor.
        std::error_code error;
        std::filesystem::remove_all(m_root, error);
    }
    CTempConfig(const CTempConfig&) = delete;
    CTempConfig& operator=(const CTempConfig&) = delete;

    const std::filesystem::path& Root() const { return m_root; }
    std::filesystem::path UserFile() const { return m_root / "home/pixsav/registry.reg"; }
    std::filesystem::path MachineFile() const { return m_root / "machine/pixsav/registry.reg"; }

    // A file that cannot be opened reads as an empty string.
    static std::string ReadText(const std::filesystem::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static void WriteText(const std::filesystem::path& path, const std::string& text)
    {
        std::filesystem::create_directories(path.parent_path());
        // The temporary stream closes at the end of the statement, so the text is written out on
        // return.
        std::ofstream(path, std::ios::binary) << text;
    }

private:
    static void Save(const char* name, std::optional<std::string>& slot)
    {
        if (const char* value = std::getenv(name))
            slot = value;
    }
    static void Restore(const char* name, const std::optional<std::string>& slot)
    {
        // A variable that was unset is removed again, not left empty.
        if (slot)
            ::setenv(name, slot->c_str(), 1);
        else
            ::unsetenv(name);
    }

    std::filesystem::path m_root;
    std::optional<std::string> m_oldHome;
    std::optional<std::string> m_oldDirs;
};
