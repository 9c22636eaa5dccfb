// Output files written whole or not at all: the bytes go to a new temporary
// file in the output's folder, which replaces the output only once complete,
// so a full disk or an interrupted run never leaves a partial file and never
// touches an existing one.
#pragma once

#include "platform/files/file.h"

#include <functional>

// write fills the file (FALSE: failed). FALSE and strWhy (the system's reason)
// when the output could not be made; nothing is then left behind.
BOOL WriteWholeFile(const CString& strPath, const std::function<BOOL(CFile&)>& write, CString& strWhy);
