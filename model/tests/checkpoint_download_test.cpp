/*
 * Drives HubCheckpointManager::download against a loopback hub that answers a repository listing
 * and one route per file. Each case checks what lands under a scratch HF_HOME: blobs, relative
 * links in the snapshot folder, part files and refs/main, along with the progress events. Failures
 * are checked by error kind, message and code, together with proof that nothing half-written is
 * left behind. Further cases cover cancellation while a second download is refused, BlockWriter's
 * block sizes, the origins HubSession accepts, and the JSON form and rounding of progress events.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "base/encoding/sha256.h"
#include "base/files/text_file.h"
#include "model/checkpoint/checkpoint_download.h"
#include "model/checkpoint/hub_checkpoint_cache.h"
#include "model/checkpoint/part_file.h"
#include "model/checkpoint/precision_catalogue.h"
#include "model/tessaly_svg_model.h"
#include "model/tests/loopback_hub.h"
#include "model/tensor/tests/scratch_directory.h"
#include "model/weights/tiny_checkpoint.h"

namespace qv::model {
namespace {

namespace fs = std::filesystem;
namespace hub = HubCheckpointManager;
using nlohmann::json;
using Route = testing::LoopbackHub::Route;
using Kind = HubCheckpointError::Kind;

// Every path and route in the fixture is derived from this one precision.
constexpr MLXModelPrecision kPrecision = MLXModelPrecision::q8;

// An HF_HOME under the scratch folder and a hub on 127.0.0.1 serving the q8 repository.
class CheckpointDownload : public testing::ScratchDirectory {
  protected:
    // HF_HOME is set before the repository directory is computed below, so that directory falls
    // under home_; the failure cases then check that home_ was never created.
    void SetUp() override {
        ScratchDirectory::SetUp();
        home_ = dir_ / "home";
        ::setenv("HF_HOME", home_.c_str(), 1);
        repo_ = huggingFaceRepoID(kPrecision);
        revision_ = pinnedRevision(kPrecision);
        repository_ = hub::cacheDirectoryURL(kPrecision);
        snapshot_ = repository_ / "snapshots" / revision_;
    }

    // The route key must match the request exactly, query included, or the hub answers as if the
    // listing were missing.
    std::string listingTarget() const { return "/api/models/" + repo_ + "/tree/" + revision_ + "?recursive=false"; }
    // Files are fetched by path at the pinned revision, not at a branch name.
    std::string fileTarget(const std::string& path) const { return "/" + repo_ + "/resolve/" + revision_ + "/" + path; }

    void serveListing(const json& rows) { hub_.route(listingTarget(), Route{200, rows.dump()}); }
    void serveFile(const std::string& path, const std::string& body) { hub_.route(fileTarget(path), Route{200, body}); }

    // Collects every progress event in order. A default stop token never requests a stop.
    std::vector<CheckpointDownloadProgress> download(std::stop_token stop = {}) {
        std::vector<CheckpointDownloadProgress> events;
        hub::download(kPrecision, session_, [&](const auto& e) { events.push_back(e); }, stop);
        return events;
    }

    // The error a failing download raises.
    template <class Error>
    Error failure() {
        try {
            download();
        } catch (const Error& e) {
            return e;
        }
        throw std::runtime_error("the download did not fail as expected");
    }

    // hub_ is declared before session_ because members initialise in declaration order, and
    // session_'s initialiser reads hub_.baseURL().
    testing::LoopbackHub hub_;
    HubSession session_{HubSessionSettings{hub_.baseURL()}};
    fs::path home_, repository_, snapshot_;
    std::string repo_, revision_;
};

TEST_F(CheckpointDownload, FilesLandAsBlobsWithRelativeLinksThenRefsMain) {
    const fs::path source = dir_ / "source";
    writeTinyCheckpoint(source, {kPrecision});
    const std::string config = Files::readTextFile(source / "config.json");
    const std::string tokenizer = Files::readTextFile(source / "tokenizer.json");
    const std::string weights = Files::readTextFile(source / "model.safetensors");
    // The directory row and .gitattributes are not among the downloaded files: the first event
    // names config.json as file 1 of 3, and the total excludes .gitattributes' 10 bytes.
    serveListing(json::array({
        {{"type", "directory"}, {"path", "docs"}},
        {{"type", "file"}, {"path", ".gitattributes"}, {"size", 10}},
        {{"type", "file"}, {"path", "config.json"}, {"size", config.size()}},
        {{"type", "file"}, {"path", "tokenizer.json"}, {"size", tokenizer.size()}, {"oid", "tokenizer-oid"}},
        {{"type", "file"},
         {"path", "model.safetensors"},
         {"size", weights.size()},
         {"oid", "weights-oid"},
         {"lfs", {{"oid", Sha256::hex(weights)}, {"size", weights.size()}}}},
    }));
    serveFile("config.json", config);
    serveFile("tokenizer.json", tokenizer);
    serveFile("model.safetensors", weights);

    const auto events = download();
    // The total is the sum of the three listed sizes. Percent goes from 0 at the first event to
    // 100 at the last.
    const std::int64_t total = std::int64_t(config.size() + tokenizer.size() + weights.size());
    ASSERT_GE(events.size(), 6u);
    EXPECT_EQ(events.front(), (CheckpointDownloadProgress{"q8", "config.json", 1, 3, 0, total, 0.0}));
    EXPECT_EQ(events.back(), (CheckpointDownloadProgress{"q8", "model.safetensors", 3, 3, total, total, 100.0}));
    // Blob names come from the row's own oid when there is one, and from the path otherwise. The
    // weights blob uses the row oid, not the LFS SHA-256, which is only used to check the bytes.
    for (const auto& [entry, blob] : {std::pair{"config.json", "config.json"}, {"tokenizer.json", "tokenizer-oid"},
                                      {"model.safetensors", "weights-oid"}}) {
        // The links are relative: from snapshots/<revision>/ they climb two levels to the
        // repository's blobs folder.
        EXPECT_EQ(fs::read_symlink(snapshot_ / entry), fs::path("../../blobs") / blob);
        EXPECT_TRUE(fs::is_regular_file(repository_ / "blobs" / blob));
    }
    // refs/main holds the revision and is expected only after every file is in place.
    EXPECT_EQ(Files::readTextFile(repository_ / "refs/main"), revision_);
    EXPECT_EQ(hub::modelsStatus(kPrecision, false).models[0].localPath, snapshot_.string());
    // Loading the model through the snapshot links shows that the downloaded files form a usable
    // checkpoint.
    TessalySVGModel model(TessalySVGModelConfig::load(snapshot_));
    EXPECT_NO_THROW(model.loadWeights(snapshot_, kPrecision));

    // Again: every file is in place at its listed size, so nothing is fetched.
    const auto again = download();
    // With nothing to fetch, the second run gives one event per file, and the weights route still
    // counts one request in total.
    EXPECT_EQ(again.size(), 3u);
    EXPECT_EQ(hub_.requests(fileTarget("model.safetensors")), 1);
    EXPECT_EQ(again.back().percent, 100.0);
}

TEST_F(CheckpointDownload, WithoutSizesOnlyTheEventAfterEachFileShows100Percent) {
    serveListing(json::array({{{"type", "file"}, {"path", "a.json"}}, {{"type", "file"}, {"path", "b.json"}}}));
    serveFile("a.json", "{}");
    serveFile("b.json", "[]");
    std::vector<double> percents;
    for (const auto& e : download()) percents.push_back(e.percent);
    // With no sizes the total is unknown, so each file gives a 0 % event before it and a 100 %
    // event after it.
    EXPECT_EQ(percents, (std::vector<double>{0, 100, 0, 100}));
    // A listing without sizes keeps whatever is there.
    serveFile("a.json", "{\"changed\": true}");
    download();
    EXPECT_EQ(Files::readTextFile(snapshot_ / "a.json"), "{}");
}

TEST_F(CheckpointDownload, AListingThatFailsOrLeavesTheRepositoryWritesNothing) {
    struct Case {
        const char* name;
        std::optional<json> rows;  // absent: the listing answers 404
        Kind kind;
        std::string message;
    };
    const Case cases[] = {
        {"listing not found", std::nullopt, Kind::manifestFetchFailed,
         "Failed to fetch HuggingFace manifest for " + repo_ + "."},
        {"parent folder", json::array({{{"type", "file"}, {"path", "../x"}}}), Kind::unsafeListing,
         "The hub listing names an unsafe path: ../x"},
        {"absolute path", json::array({{{"type", "file"}, {"path", "/etc/x"}}}), Kind::unsafeListing,
         "The hub listing names an unsafe path: /etc/x"},
        {"empty part", json::array({{{"type", "file"}, {"path", "a//b"}}}), Kind::unsafeListing,
         "The hub listing names an unsafe path: a//b"},
        {"object id with a folder", json::array({{{"type", "file"}, {"path", "x"}, {"oid", "../../x"}}}),
         Kind::unsafeListing, "The hub listing names an unsafe object id for x"},
    };
    // The 404 case must stay first. It registers no listing route, so a later case without rows
    // would reuse the previous case's listing.
    for (const auto& c : cases) {
        if (c.rows)
            serveListing(*c.rows);
        const auto error = failure<HubCheckpointError>();
        EXPECT_EQ(error.kind, c.kind) << c.name;
        EXPECT_EQ(error.what(), c.message) << c.name;
        // Only a failed manifest fetch carries code 1; the path and object-id refusals carry 0.
        EXPECT_EQ(error.code(), c.kind == Kind::manifestFetchFailed ? 1 : 0) << c.name;
        EXPECT_FALSE(fs::exists(home_)) << c.name;
    }
    // A body that is not JSON raises nlohmann's parse_error rather than HubCheckpointError, and
    // still writes nothing.
    hub_.route(listingTarget(), Route{200, "not json"});
    EXPECT_THROW(download(), json::parse_error);
    EXPECT_FALSE(fs::exists(home_));
}

TEST_F(CheckpointDownload, ABodyUnlikeItsListingOrRefusedNeverBecomesABlob) {
    const std::string body(1000, 'x');
    struct Case {
        const char* name;
        json row;
        Route answer;
        Kind kind;
        std::string message;
    };
    // Each Route gives status, body, extra headers and, optionally, a byte count after which the
    // hub stops sending but keeps the connection open.
    const Case cases[] = {
        {"short body", {{"size", 1000}}, Route{200, body.substr(0, 900)}, Kind::fileMismatch,
         "Downloaded w.bin does not match the hub listing: 900 bytes arrived, 1000 were listed."},
        // The hub sends 1,000 bytes of a body that would go on to 2 MB, then holds the connection:
        // the download must end at the bytes past the listing, not wait for the rest.
        {"body past its listed size", {{"size", 10}}, Route{200, std::string(2'000'000, 'x'), {}, 1000},
         Kind::fileMismatch, "Downloaded w.bin does not match the hub listing: more than 10 bytes arrived, 10 were listed."},
        {"wrong digest", {{"size", 1000}, {"lfs", {{"oid", Sha256::hex("other")}}}}, Route{200, body},
         Kind::fileMismatch, "Downloaded w.bin does not match the hub listing: its SHA-256 differs from the listed one."},
        {"not found", {{"size", 1000}}, Route{404, "gone"}, Kind::fileDownloadFailed,
         "Failed downloading w.bin from HuggingFace."},
        {"redirect to plain http", {{"size", 1000}},
         Route{302, "", {"Location: " + hub_.baseURL() + "/elsewhere"}}, Kind::transport, ""},
    };
    for (const auto& c : cases) {
        // Every case gets the same type and path, so the checks below can name w.bin.
        json row = c.row;
        row["type"] = "file";
        row["path"] = "w.bin";
        serveListing(json::array({row}));
        hub_.route("/elsewhere", Route{200, body});
        hub_.route(fileTarget("w.bin"), c.answer);
        const auto error = failure<HubCheckpointError>();
        EXPECT_EQ(error.kind, c.kind) << c.name;
        if (!c.message.empty()) {
            EXPECT_EQ(error.what(), c.message) << c.name;
        }
        // Only a failed file download carries code 2; mismatches and transport errors carry 0.
        EXPECT_EQ(error.code(), c.kind == Kind::fileDownloadFailed ? 2 : 0) << c.name;
        // After any refusal there is no blob, no part file, no snapshot link and no refs/main.
        EXPECT_FALSE(fs::exists(repository_ / "blobs/w.bin")) << c.name;
        EXPECT_FALSE(fs::exists(repository_ / "blobs/w.bin.part")) << c.name;
        EXPECT_FALSE(fs::exists(snapshot_ / "w.bin")) << c.name;
        EXPECT_FALSE(fs::exists(repository_ / "refs/main")) << c.name;
    }
    // The redirect ends in a transport error without being followed, so /elsewhere never gets a
    // request.
    EXPECT_EQ(hub_.requests("/elsewhere"), 0);
}

TEST_F(CheckpointDownload, RowsNeverShareABlobUnlessTheirBytesAreTheSame) {
    // Without object ids: a folder's "/" and a name's own "_" map to different blobs.
    serveListing(json::array({{{"type", "file"}, {"path", "sub/x.json"}},
                              {{"type", "file"}, {"path", "sub_x.json"}},
                              {{"type", "file"}, {"path", "sub%5Fx.json"}}}));
    serveFile("sub/x.json", "folder");
    serveFile("sub_x.json", "underscore");
    // The request percent-escapes the path, turning "%" into "%25", so the route uses the escaped
    // form.
    serveFile("sub%255Fx.json", "percent");
    download();
    EXPECT_EQ(Files::readTextFile(snapshot_ / "sub/x.json"), "folder");
    EXPECT_EQ(Files::readTextFile(snapshot_ / "sub_x.json"), "underscore");
    EXPECT_EQ(Files::readTextFile(snapshot_ / "sub%5Fx.json"), "percent");

    // One object id for two rows: the same bytes share the blob, different ones fail the second.
    serveListing(json::array({{{"type", "file"}, {"path", "a.bin"}, {"oid", "same"}},
                              {{"type", "file"}, {"path", "b.bin"}, {"oid", "same"}}}));
    serveFile("a.bin", "shared");
    serveFile("b.bin", "shared");
    download();
    EXPECT_EQ(Files::readTextFile(snapshot_ / "b.bin"), "shared");

    serveListing(json::array({{{"type", "file"}, {"path", "c.bin"}, {"oid", "other"}},
                              {{"type", "file"}, {"path", "d.bin"}, {"oid", "other"}}}));
    serveFile("c.bin", "first bytes");
    serveFile("d.bin", "second bytes");
    // Two rows with one oid but different bytes: the second fails with fileMismatch, and its bytes
    // never replace the first row's blob.
    const auto error = failure<HubCheckpointError>();
    EXPECT_EQ(error.kind, Kind::fileMismatch);
    EXPECT_EQ(std::string(error.what()),
              "Downloaded d.bin differs from c.bin, which the hub listing stores under the same object id.");
    EXPECT_EQ(Files::readTextFile(snapshot_ / "c.bin"), "first bytes") << "the first row's bytes are kept";
    EXPECT_FALSE(fs::exists(snapshot_ / "d.bin"));
    // No part file is left under the shared oid.
    EXPECT_FALSE(fs::exists(repository_ / "blobs/other.part"));
    // Started again, the first row's entry is kept without a request; the second still fails.
    EXPECT_EQ(std::string(failure<HubCheckpointError>().what()), error.what());
    EXPECT_EQ(Files::readTextFile(snapshot_ / "c.bin"), "first bytes") << "a restart keeps them too";
    EXPECT_EQ(hub_.requests(fileTarget("c.bin")), 1);
}

TEST_F(CheckpointDownload, ARefusedAnswerLeavesAnOlderPartFileAndADanglingLinkIsReplaced) {
    serveListing(json::array({{{"type", "file"}, {"path", "config.json"}, {"size", 2}}}));
    fs::create_directories(snapshot_);
    fs::create_directories(repository_ / "blobs");
    // A stale part file and a link to a missing blob set up the state an interrupted earlier run
    // could leave.
    std::ofstream(repository_ / "blobs/config.json.part") << "stale";
    fs::create_symlink("../../blobs/gone", snapshot_ / "config.json");
    hub_.route(fileTarget("config.json"), Route{500, ""});
    // A 500 answer fails with code 2 and leaves the older part file as it was.
    EXPECT_EQ(failure<HubCheckpointError>().code(), 2);
    EXPECT_EQ(Files::readTextFile(repository_ / "blobs/config.json.part"), "stale");

    serveFile("config.json", "{}");
    // Once the file is served, the dangling link is replaced, the link resolves to "{}" (its
    // listed 2 bytes), and the part file is gone.
    download();
    EXPECT_EQ(Files::readTextFile(snapshot_ / "config.json"), "{}");
    EXPECT_FALSE(fs::exists(repository_ / "blobs/config.json.part"));
}

TEST_F(CheckpointDownload, CancellingMidFileRemovesItsPartFileAndASecondDownloadMeanwhileIsRefused) {
    const std::string big(1'200'000, 'b');
    serveListing(json::array({{{"type", "file"}, {"path", "config.json"}, {"size", 2}},
                              {{"type", "file"}, {"path", "big.bin"}, {"size", big.size()}}}));
    serveFile("config.json", "{}");
    // The hub sends 600,000 bytes and then holds. That is one whole 524,288-byte block plus 75,712
    // bytes, which stay buffered, so the part file stops at exactly one block.
    hub_.route(fileTarget("big.bin"), Route{200, big, {}, 600'000});

    std::stop_source stop;
    // The exception is captured as an exception_ptr because it cannot cross the thread boundary;
    // it is rethrown after join.
    std::exception_ptr outcome;
    std::thread first([&] {
        try {
            download(stop.get_token());
        } catch (...) {
            outcome = std::current_exception();
        }
    });
    const fs::path part = repository_ / "blobs/big.bin.part";
    // Returns 0 until the part file exists instead of throwing.
    const auto partSize = [&] {
        std::error_code missing;
        const auto size = fs::file_size(part, missing);
        return missing ? 0 : size;
    };
    // Waits at most 500 × 10 ms = 5 s for the first block to reach disk.
    for (int i = 0; i < 500 && partSize() < BlockWriter::kBlockBytes; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(partSize(), BlockWriter::kBlockBytes);

    // While the first download is running, a second one on this thread is refused with
    // downloadInProgress.
    EXPECT_EQ(failure<HubCheckpointError>().kind, Kind::downloadInProgress);
    stop.request_stop();
    first.join();
    EXPECT_THROW(std::rethrow_exception(outcome), CheckpointDownloadCancelled);
    // Cancelling removes the part file and writes no refs/main. config.json, which was listed
    // first and already finished, keeps its entry.
    EXPECT_FALSE(fs::exists(part));
    EXPECT_FALSE(fs::exists(repository_ / "refs/main"));
    EXPECT_EQ(Files::readTextFile(snapshot_ / "config.json"), "{}");
}

TEST(BlockWriter, WritesWholeBlocksAndTheRestAtTheEnd) {
    std::vector<std::size_t> writes;
    BlockWriter writer([&](const char*, std::size_t size) { writes.push_back(size); });
    const std::string piece(16384, 'p');
    int appendsThatWrote = 0;
    // 600,000 bytes arrive in 37 appends: 36 pieces of 16,384 bytes (589,824) and one of 10,176.
    // The first 32 pieces fill one 524,288-byte block, so exactly one append writes, and finish
    // writes the remaining 75,712 bytes.
    for (std::size_t sent = 0; sent < 600'000; sent += piece.size())
        appendsThatWrote += writer.append(piece.data(), std::min(piece.size(), 600'000 - sent));
    writer.finish();
    EXPECT_EQ(writes, (std::vector<std::size_t>{524'288, 75'712}));
    EXPECT_EQ(appendsThatWrote, 1);
    EXPECT_EQ(writer.written(), 600'000u);
}

TEST(HubSession, OnlyHTTPSOriginsOrPlainHTTPOnLoopbackAreAccepted) {
    struct Case {
        const char* base;
        bool accepted;
    };
    // Accepted: https with no path, or plain http only on an IPv4 or IPv6 loopback host. https
    // with a path, even a bare "/", is rejected, as are other schemes and non-URLs, each with
    // badURL.
    const Case cases[] = {{"https://huggingface.co", true}, {"http://127.0.0.1:8080", true},
                          {"http://[::1]:9", true},         {"http://example.com", false},
                          {"ftp://127.0.0.1", false},       {"https://hub.example/mirror", false},
                          {"https://hub.example/", false},  {"not a url", false}};
    for (const auto& c : cases) {
        bool accepted = true;
        try {
            HubSession session(HubSessionSettings{c.base});
        } catch (const HubCheckpointError& e) {
            accepted = false;
            EXPECT_EQ(e.kind, Kind::badURL);
        }
        EXPECT_EQ(accepted, c.accepted) << c.base;
    }
}

TEST(CheckpointDownloadProgress, EncodesInKeyOrderAndRoundsPercentHalfAway) {
    // 5 of 8 bytes is 62.5 %.
    const CheckpointDownloadProgress p{"bf16", "model.safetensors", 2, 3, 5, 8, downloadPercent(5, 8)};
    // Keys are snake_case, in declaration order; decoding the JSON back must give an equal value.
    EXPECT_EQ(nlohmann::ordered_json(p).dump(),
              R"({"precision":"bf16","file":"model.safetensors","file_index":2,"file_count":3,)"
              R"("downloaded_bytes":5,"total_bytes":8,"percent":62.5})");
    EXPECT_EQ(json(nlohmann::ordered_json(p)).get<CheckpointDownloadProgress>(), p);
    // 1 / 2000 is 0.05 %, which rounds half away from zero at one decimal place to 0.1.
    EXPECT_EQ(downloadPercent(1, 2000), 0.1);  // 0.05 % rounds away from zero
    // A zero total gives 0 rather than a division by zero, and a count past the total is not
    // clamped: 3 / 2 gives 150 %.
    EXPECT_EQ(downloadPercent(3, 0), 0.0);
    EXPECT_EQ(downloadPercent(3, 2), 150.0);
}

}  // namespace
}  // namespace qv::model
