#pragma once

namespace qv {

// What writing a record does with a number that is not finite, and so what reading takes back.
enum class NonFinite {
    kept,     // written as it is; the strict writer of the text (pretty_json.h) refuses it later
    refused,  // RecordEncodingError naming the record, before the record is written
    // Null, which reads back as not a number; the member is still required. For scores that
    // could not be computed, so that one of them never makes a whole report unwritable.
    writtenAsNull,
};

}  // namespace qv
