// What pixsav-import shows without changing anything: the list with the
// photo of each picture, and what a run would change.
#pragma once

#include "tools/import/options.h"
#include "tools/import/scan.h"

#include <vector>

int ListPictures();
// Judged from the file status alone: nothing is read or written. The exit
// status, 1 when the search for photos had failures.
int DryRun(const COptions& options, const std::vector<CPhotoTask>& tasks, int nScanFailures);
