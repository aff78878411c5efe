// snubble-tool cipher: placeholder until its subcommands are written.

#include "ToolCommon.h"

int RunCipherCommand(ToolContext& context) { return BadInput(context, "cipher: not available yet"); }
