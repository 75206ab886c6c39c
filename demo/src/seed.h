// The demo data: two companies (one with its own design, one with the default design),
// their branches and employees, a notice, and a few days of sample history.
#pragma once

#include "db.h"

#include <chrono>

namespace demo {

// Writes the demo companies, branches, employees and notices (replacing earlier copies) and
// rewrites the sample history relative to today. Records sent by the app are kept.
void seedDemoData(Db& db, std::chrono::year_month_day today);

} // namespace demo
