// Feeds arbitrary arguments to every value getter of a tag line; vectors that read back must survive a
// write and a second read unchanged.

#include "text/TagFile.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    TagLine line;
    line.ParseFromLine(TagNode::CleanString(text));  // the input's tokens as arguments
    line.m_tags.emplace_back(text);                  // and the whole input as one more

    for (int index = -1; index <= line.GetArgCount(); ++index) {
        std::string string;
        int32_t int32 = 0;
        uint32_t dword = 0;
        int64_t int64 = 0;
        float real = 0;
        bool flag = false;
        engine::Vector2 vector2;
        engine::Vector3 vector3;
        engine::Quaternion quaternion;
        engine::Color color;
        line.GetArgString(index, string);
        line.GetArgInt(index, int32);
        line.GetArgDword(index, dword);
        line.GetArgInt64(index, int64);
        line.GetArgFloat(index, real);
        line.GetArgBool(index, flag);
        line.GetArgQuaternion(index, quaternion, true);
        line.GetArgQuaternion(index, quaternion, false);
        line.GetArgColor(index, color, true);
        line.GetArgRawFloatColor(index, color);
        line.GetArgVector2(index, vector2);
        if (line.GetArgVector3(index, vector3)) {
            TagLine copy("COPY");
            copy.AddTagVector3(vector3);
            engine::Vector3 again;
            if (!copy.GetArgVector3(0, again) || again != vector3) std::abort();
        }
    }
    return 0;
}
