// Which photo each copy an earlier pixsav-import made came from: a small
// text file in the pictures folder, one line per photo and box size, read so
// that those copies' list entries become their photos' paths again.
#pragma once

#include <set>
#include <string>
#include <sys/stat.h>
#include <vector>

// The photo's file as it was recorded: device, inode, size and time.
struct CSourceStamp {
    unsigned long long m_nDev = 0;
    unsigned long long m_nIno = 0;
    long long m_nSize = 0;
    long long m_nMtimeNs = 0;
    bool operator==(const CSourceStamp&) const = default;
};

// Whether strName in strFolder is a regular file, as a picture must be.
bool IsPictureFile(const std::string& strFolder, const std::string& strName);

struct CSourceRecord {
    std::string m_strName; // the picture file in the pictures folder
    int m_nBoxWidth = 0;
    int m_nBoxHeight = 0;
    CSourceStamp m_stamp;
    std::string m_strSource; // absolute path of the photo
};

class CSourceIndex {
public:
    static constexpr const char* kFileName = "sources.txt";

    // Reads strText; lines that do not parse are skipped.
    void Parse(const std::string& strText);
    std::string Format() const;

    // The first record whose picture is strName, or null.
    const CSourceRecord* FindByName(const std::string& strName) const;
    // Every record whose picture is strName, in the file's order.
    std::vector<const CSourceRecord*> FindAllByName(const std::string& strName) const;
    // The pictures recorded, each once.
    std::set<std::string> GetNames() const;
    // Drops the records of these pictures.
    void Remove(const std::set<std::string>& names);
    // Adds or replaces the record of the same photo and box.
    void Put(const CSourceRecord& record);

private:
    std::vector<CSourceRecord> m_records;
};
