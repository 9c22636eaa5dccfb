// Bringing one photo in: read it whole, check it did not change meanwhile,
// name it by its bytes and box, decode and write its BMP unless that picture
// exists already.
#pragma once

#include "tools/import/pictures.h"
#include "tools/import/scan.h"
#include "tools/import/sources.h"

#include <atomic>
#include <string>

struct CImportJob {
    int m_nBoxWidth = 1920;
    int m_nBoxHeight = 1080;
    std::string m_strFolder;                // the pictures folder
    const CSourceIndex* m_pIndex = nullptr; // photos imported before
    CWrittenFiles* m_pFiles = nullptr;
    const std::atomic<bool>* m_pStop = nullptr; // set: give up at the next step
};

enum class EImportState { Imported, Unchanged, Failed, DiskFull, Stopped };

struct CImportResult {
    EImportState m_state = EImportState::Failed;
    std::string m_strName;   // the picture file in the pictures folder
    bool m_bStamped = false; // a regular file, whose stamp tells it unchanged
    CSourceStamp m_stamp;
    std::string m_strError; // why it failed, without the photo's name
};

// Photo files larger than this are refused before they are read; from a
// pipe or device named on the command line, whose size is not known, no
// more than kMaxStreamSize bytes are taken.
constexpr long long kMaxPhotoFileSize = 1LL << 30;
constexpr long long kMaxStreamSize = 256LL << 20;

CImportResult ImportPhoto(const CPhotoTask& task, const CImportJob& job);
