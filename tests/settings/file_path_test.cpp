// Drive and extension of Windows-style and POSIX paths.
#include "settings/file_path.h"

#include <gtest/gtest.h>

namespace {

// Checks how CFilePath splits a path and how HasBmpExtension judges it, with tables of inputs. The
// extension is what follows the last dot of the last component, and both slashes separate
// components, so C:\a.b\pic has none while mixed.tar.bmp gives bmp. Letter case is kept, and a
// share path has no drive.
TEST(FilePathTest, DriveAndExtension)
{
    const struct {
        const char* path;
        const char* drive;
        const char* extension;
    } cases[] = {
        {"C:\\pictures\\a.bmp", "C:", "bmp"},
        {"C:\\pics\\a.BmP", "C:", "BmP"},
        {"C:\\a.b\\pic", "C:", ""},
        {"pic.", "", ""},
        {"pic", "", ""},
        {"\\\\server\\share\\x.bmp", "", "bmp"},
        {"/home/ann/photos/beach.jpg", "", "jpg"},
        {"/home/ann/photos.d/beach", "", ""},
        {"/home/ann/.hidden", "", "hidden"},
        {"relative/dir\\mixed.tar.bmp", "", "bmp"},
        {"C:a.bmp", "C:", "bmp"},
        {"C:", "C:", ""},
        {"", "", ""},
        {"x", "", ""},
    };
    for (const auto& c : cases) {
        CFilePath path(c.path);
        EXPECT_EQ(path.GetDrive(), c.drive) << c.path;
        EXPECT_EQ(path.GetExtension(), c.extension) << c.path;
    }
}

TEST(FilePathTest, LongComponentsKeepTheirExtension)
{
    std::string name = "/pictures/" + std::string(400, 'a') + ".bmp";
    EXPECT_EQ(CFilePath(name).GetExtension(), "bmp");
}

TEST(FilePathTest, BmpExtensionInAnyCase)
{
    for (const char* path : {"a.bmp", "a.BMP", "/x/a.BmP", "C:\\a.bMp"})
        EXPECT_TRUE(HasBmpExtension(path)) << path;
    // The last extension has to match whole: a.bmp.jpg counts as jpg, a.bmpx is one letter too
    // long, and in /x.bmp/pic the dot belongs to the folder.
    for (const char* path : {"a.jpg", "readme", "a.bmp.jpg", "a.bmpx", "bmp", "a.", "/x.bmp/pic"})
        EXPECT_FALSE(HasBmpExtension(path)) << path;
}

} // namespace
