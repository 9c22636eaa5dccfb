// What pixsav-import prints: the list with the photo of each copy, and the
// counts of a run, real or dry.
#pragma once

#include "tools/import/listplan.h"

int ListPictures();
void PrintSummary(const CListPlan& plan, bool bSync, int nFailures);
// The same counts, with what would change; the exit status.
int PrintDryRun(const CListPlan& plan, bool bSync, int nFailures);
