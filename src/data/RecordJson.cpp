#include "data/RecordJson.h"

RecordText ParseRecordText(std::string_view text) {
    bool tooDeep = false;
    // The depth handed to the callback at the start of an array or object counts the ones already open
    // around it. Refusing to keep the new one also drops everything inside it while the read goes on.
    const RecordJson::parser_callback_t limit = [&tooDeep](int depth, RecordJson::parse_event_t event,
                                                           RecordJson&) {
        const bool opens = event == RecordJson::parse_event_t::object_start ||
                           event == RecordJson::parse_event_t::array_start;
        if (!opens || depth < MAX_RECORD_DEPTH) return true;
        tooDeep = true;
        return false;
    };
    RecordText result;
    RecordJson parsed = RecordJson::parse(text.begin(), text.end(), limit, false);
    if (parsed.is_discarded()) return result;
    if (tooDeep) {
        result.fault = RecordTextFault::TooDeep;
        return result;
    }
    result.json = std::move(parsed);
    result.fault = RecordTextFault::None;
    return result;
}
