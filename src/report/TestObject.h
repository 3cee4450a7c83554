// The run report's object of one ended test (ZELK_REPORT, docs/report.md), built from the records
// as the test left them: DriveResult, the identification, the clock readings, CSmart's tables,
// the error-log pages, and the Journal of the test.
#pragma once

#include <nlohmann/json.hpp>

#include "report/ReportRun.h"

class CZelk;

namespace report {

// `blocks`: the entries of the drive's bad-block list that belong to this test.
nlohmann::ordered_json TestObject(const CZelk& zelk, int slot, ReportedTest test, int exitStatus,
                                  BlockRange blocks);

// One line of JSON, bytes that are not UTF-8 (a drive's text may hold any) replaced.
std::string Line(const nlohmann::ordered_json& object);

}  // namespace report
