// The four registry calls the settings and the slide show use: one value
// read or written per call, the key opened and closed around it.
#pragma once

#include "platform/registry/registry.h"

// The longest string RegReadString returns: 260 bytes with the NUL. A
// longer one reads back empty, so callers refuse to store such paths.
constexpr size_t kMaxReadableString = 259;

// Empty when the key or value is missing or the value is over 260 bytes.
// Any value type is read; the text ends at its first NUL.
CString RegReadString(HKEY root, const CString& keyPath, const CString& valueName);

// dwMissing when missing. Any value of at most 4 bytes reads as a
// little-endian number, zero-extended; a larger one reads as dwMissing.
DWORD RegReadDword(HKEY root, const CString& keyPath, const CString& valueName, DWORD dwMissing = 0);

// Creates missing keys along keyPath and stores data as REG_SZ with its
// NUL. Returns the registry error code, 0 when the value was stored.
LONG RegWriteString(HKEY root, const CString& keyPath, const CString& valueName, const CString& data);

// Stores data as a 4-byte REG_DWORD; returns the error code as above.
LONG RegWriteDword(HKEY root, const CString& keyPath, const CString& valueName, DWORD data);
