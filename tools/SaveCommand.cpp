// snubble-tool save: placeholder until its subcommands are written.

#include "ToolCommon.h"

int RunSaveCommand(ToolContext& context) { return BadInput(context, "save: not available yet"); }
