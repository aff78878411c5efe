// snubble-tool prefs: placeholder until its subcommands are written.

#include "ToolCommon.h"

int RunPrefsCommand(ToolContext& context) { return BadInput(context, "prefs: not available yet"); }
