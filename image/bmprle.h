// Run-length coded bitmap rows (4 and 8 bits per pixel) decoded into plain
// rows, every run and delta kept inside the picture.
#pragma once

#include "platform/types/wintypes.h"

#include <cstddef>

// Rows are counted from the bottom, as the coded data stores them. Pixels
// the data does not name keep what pBits holds. TRUE when the data reaches
// its end-of-bitmap code or fills the last row; FALSE when it ends sooner.
// rnRowsReached: rows from the bottom that may have been written.
BOOL DecodeRle(const BYTE* pData, size_t nSize, int nBitCount, BYTE* pBits, int nWidth, int nRows, int nRowBytes,
               int& rnRowsReached);
