// Test helper: writes a picture to a BMP file, for tests that need pictures
// on disc (slides load their pictures by path).
#pragma once

#include "image/image.h"
#include "platform/files/file.h"

#include <gtest/gtest.h>

#include <string>

// A picture of one colour.
inline void FillPicture(CImage& image, int nWidth, int nHeight, COLORREF cr)
{
    image.Create(nWidth, nHeight, 0);
    for (int y = 0; y < nHeight; ++y)
        for (int x = 0; x < nWidth; ++x)
            image.SetPixel(x, y, cr);
}

inline std::string WritePictureFile(const std::string& strPath, CImage& image)
{
    CFile file;
    EXPECT_TRUE(file.Open(strPath.c_str(), CFile::modeCreate | CFile::modeWrite)) << strPath;
    EXPECT_TRUE(image.Write(file)) << strPath;
    file.Close();
    return strPath;
}
