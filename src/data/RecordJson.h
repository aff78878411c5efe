#pragma once
// Reading the JSON text of an enciphered record. A stored text is input like any other: a text nested deeper
// than any record can be is refused while it is read, before a value of that depth is built, so that nothing
// that walks the value afterwards (writing it back, comparing it) can run out of stack on it. The game's
// records and snubble-tool read through here, so both refuse the same texts.

#include <nlohmann/json.hpp>

#include <string_view>

using RecordJson = nlohmann::ordered_json;

// The deepest nesting of arrays and objects a record's text may have, the record's own object counted: the
// records need at most 3 (the skins record: its object, a kind's object, the list of ids).
inline constexpr int MAX_RECORD_DEPTH = 16;

enum class RecordTextFault {
    None,
    NotJson,  // not one well-formed JSON value
    TooDeep,  // well-formed, but nested deeper than MAX_RECORD_DEPTH
};

struct RecordText {
    RecordJson json =
        RecordJson(RecordJson::value_t::discarded);  // the value read; discarded unless fault is None
    RecordTextFault fault = RecordTextFault::NotJson;
};

// Reads the text as one JSON value of at most MAX_RECORD_DEPTH levels. The read needs no recursion and keeps
// nothing below the limit, however deep the text goes.
RecordText ParseRecordText(std::string_view text);
