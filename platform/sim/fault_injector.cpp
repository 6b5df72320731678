/*
 * Supplies the injector's non-template parts: the printable name of a call kind and the default
 * end of a run that exceeds its budget.
 */
#include "platform/sim/fault_injector.h"

#include <cstdio>
#include <cstdlib>

namespace korvo::sim {

const char* KindName(CallKind kind) {
  // Indexed by the enum's number, so the names must keep CallKind's order.
  static const char* const kNames[kCallKinds] = {
      "FindFirst",    "FindNext",      "CreateText",    "AppendText", "WriteText",    "CloseText",
      "CheckText",    "OpenRecords",   "Seek",          "FileSize",   "ReadRecords",  "WriteRecords",
      "CloseRecords", "CreateScratch", "RemoveScratch", "Obtain",     "MediumStatus", "CallInterrupt",
  };
  return kNames[static_cast<int>(kind)];
}

void DefaultOverBudget() {
  std::fprintf(stderr, "the simulated run went past its budget of calls: it does not end\n");
  std::abort();
}

}  // namespace korvo::sim
