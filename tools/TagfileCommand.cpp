// snubble-tool tagfile: placeholder until its subcommands are written.

#include "ToolCommon.h"

int RunTagfileCommand(ToolContext& context) { return BadInput(context, "tagfile: not available yet"); }
