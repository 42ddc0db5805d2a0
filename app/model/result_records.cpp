/*
 * Turns a candidate's internal name into the two names the studio shows, and defines the JSON
 * hooks for the result records, including AccuracyMetricsDTO, whose hooks are declared in
 * result_metrics.h. Known names come from a fixed table; any other name gets a generated title and
 * is shown as it stands for its technical label.
 */
#include "app/model/result_records.h"

#include <array>
#include <string_view>

#include <QString>

#include "base/json/record_codec.h"
#include "base/json/record_families.h"

namespace qv::app {
namespace {

struct CandidateNames {
    std::string_view name;
    std::string_view title;
    std::string_view technical;
};

// Both greedy names share one title, so two such candidates in one result would show as two
// "Crisp" entries.
constexpr std::array<CandidateNames, 6> kCandidateNames{{
    {"fast_greedy", "Crisp", "Greedy (t=0)"},
    {"greedy", "Crisp", "Greedy (t=0)"},
    {"low_temp", "Precision", "Low Temp Sampling"},
    {"balanced", "Smooth", "Balanced Sampling"},
    {"loop_recovery", "Recovered", "Loop Recovery"},
    {"facetor", "Vurur Arizu", "Facetor Algorithmic"},
}};

// A linear scan that returns a pointer into the static table, valid for the program's life; null
// means the name is unknown.
const CandidateNames* knownCandidate(const std::string& name) {
    for (const auto& row : kCandidateNames)
        if (row.name == name)
            return &row;
    return nullptr;
}

// Each white-space separated word with its first letter in upper case and the rest in lower case;
// underscores are part of a word.
std::string capitalisedWords(const std::string& text) {
    // Done on QString so the case change also covers letters beyond ASCII. Example: "loop recovery
    // v2" becomes "Loop Recovery V2", while "edge_trace" becomes "Edge_trace" because the
    // underscore does not start a word.
    QString out = QString::fromStdString(text);
    bool wordStart = true;
    for (auto& c : out) {
        if (c.isSpace()) {
            wordStart = true;
            continue;
        }
        c = wordStart ? c.toUpper() : c.toLower();
        wordStart = false;
    }
    return out.toStdString();
}

}  // namespace

std::string CandidateDTO::displayTitle() const {
    if (const auto* row = knownCandidate(name))
        return std::string(row->title);
    return capitalisedWords(name);
}

std::string CandidateDTO::technicalLabel() const {
    if (const auto* row = knownCandidate(name))
        return std::string(row->technical);
    return name;
}

void to_json(nlohmann::json& json, const AccuracyMetricsDTO& value) {
    RecordJSON::write(json, value);
}
void from_json(const nlohmann::json& json, AccuracyMetricsDTO& value) {
    RecordJSON::read(json, value, recordDecoding());
}

void to_json(nlohmann::json& json, const RouteDecisionDTO& value) {
    RecordJSON::write(json, value);
}
void from_json(const nlohmann::json& json, RouteDecisionDTO& value) {
    RecordJSON::read(json, value, recordDecoding());
}

void to_json(nlohmann::json& json, const CandidateDTO& value) {
    RecordJSON::write(json, value);
}
void from_json(const nlohmann::json& json, CandidateDTO& value) {
    RecordJSON::read(json, value, recordDecoding());
}

void to_json(nlohmann::json& json, const CompleteResultDTO& value) {
    RecordJSON::write(json, value);
}
void from_json(const nlohmann::json& json, CompleteResultDTO& value) {
    RecordJSON::read(json, value, recordDecoding());
}

}  // namespace qv::app
