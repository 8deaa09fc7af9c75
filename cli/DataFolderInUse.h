#pragma once
// The data folder a command works in, chosen as the program chooses it at start-up.

#include "cli/CliCommand.h"
#include "store/DataFolders.h"

namespace fx::cli {

// --data when given; otherwise the server folder of the machine settings file (key SERVER) when
// it holds each core table, else the program folder's Data (created when missing). A restore
// that was stopped half-way in it is settled first (DataSetSwap::recover).
DataFolderChoice dataFolderInUse(const Env& env);

} // namespace fx::cli
