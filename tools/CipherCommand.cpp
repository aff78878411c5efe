// snubble-tool cipher: the record cipher on its own, with the game's password setting.

#include "ToolCommon.h"
#include "data/TavSaver.h"

#include <engine/core/Log.h>

#include <optional>
#include <string>

// Both forms take exactly two arguments, so a text with spaces has to arrive quoted as one.
// Anything else gets the usage line.
int RunCipherCommand(ToolContext& context) {
    const std::vector<std::string>& args = context.args;
    QuietLog quiet;
    if (args.size() == 2 && args[0] == "encrypt") {
        // Checked before enciphering, so unsuitable input is reported as bad input and only a
        // failure of the cipher itself gives TOOL_FAILED.
        if (!IsValidUtf8(args[1])) return BadInput(context, "cipher encrypt: the text is not UTF-8");
        const std::optional<std::string> cipherText = TavSaver::Encrypt(args[1], TavSaver::Password());
        if (!cipherText) {
            context.err << "snubble-tool: cipher encrypt: the text could not be enciphered\n";
            return TOOL_FAILED;
        }
        context.out << *cipherText << "\n";
        return TOOL_OK;
    }
    if (args.size() == 2 && args[0] == "decrypt") {
        std::string plainText;
        // plainText is written out only after success; a failed attempt prints no part of it.
        if (!TavSaver::TryDecrypt(args[1], TavSaver::Password(), plainText)) {
            return BadInput(context,
                            "cipher decrypt: the text cannot be deciphered with the password setting");
        }
        WriteValue(context, plainText);
        return TOOL_OK;
    }
    return BadInput(context, "usage: cipher encrypt TEXT | cipher decrypt TEXT");
}
