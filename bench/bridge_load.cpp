// The bridge under load on loopback, every phase bounded in count and time.
//
// BM_BridgeHealthUnderLoad: GET /health latency while 64 light clients (cancel, pre-flight and
// unknown-route requests), 100 slow-loris connections, clients sending oversized bodies and 4
// streamed conversions run at once, against the idle latency of the same run. Goal: p99 under
// load at most 10 x the idle p99, and every stalled connection closed by its deadline.
//
// BM_BridgeStreamMemory: the peak memory a burst of 12 streamed 4-megapixel facetor conversions
// adds, against the same burst of unary conversions in the same run (which the heavy lane has
// always bounded), the job store filled with finished streams beforehand. Goal: streams at most
// 1.5 x the unary peak, and once the burst is over the process gives back at least half of what
// the streams' peak added.
//
// BM_BridgeTokenlessBodies: clients without a token announcing 256 MB bodies and sending them.
// Goal: every one refused with 401, the memory they add at most 64 MB (they would hold 256 MB
// each if their bodies were read before the check).
//
// BM_BridgeHealthPastTheConnectionLimit: more silent connections than the bridge has slots, then
// health probes. Goal: probe p99 under the 1.5 s that clients allow a probe.

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "services/bridge/local_bridge_server.h"
#include "base/encoding/base64.h"
#include "base/imaging/image_codec.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Enough probes that the p99 is not just the few worst of a handful.
constexpr int kProbes = 1000;
constexpr int kLightClients = 64;
constexpr int kSlowLoris = 100;
constexpr int kOversizedSenders = 4;
constexpr int kStreams = 4;
// Shortened from the server's defaults so that the stalled connections' fate shows within the run.
constexpr auto kDeadline = 2s;

// The load generators share the machine with the server they load; at a lower priority they add
// requests without also taking the CPU time the server needs to answer them.
void lowerThisThreadsPriority() {
    ::setpriority(PRIO_PROCESS, 0, 10);
}

// A bridge with its default limits that converts with the tracer alone.
qv::LocalBridgeServerConfig tracerBridge() {
    qv::LocalBridgeServerConfig config;
    config.orchestrator = std::make_shared<qv::NativePipelineOrchestrator>(nullptr, "q8");
    return config;
}

int connectTo(std::uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    timeval timeout{10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    return fd;
}

// One request, read to the server's close; the answer's bytes, empty on failure.
std::string roundTrip(std::uint16_t port, const std::string& request) {
    const int fd = connectTo(port);
    if (fd < 0)
        return {};
    std::string answer;
    if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == ssize_t(request.size())) {
        char buffer[65536];
        ssize_t got;
        while ((got = ::recv(fd, buffer, sizeof buffer, 0)) > 0) answer.append(buffer, std::size_t(got));
    }
    ::close(fd);
    return answer;
}

std::string request(const std::string& method, const std::string& path, std::uint16_t port,
                    const std::string& extraHeaders = "", const std::string& body = "") {
    return method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n" + extraHeaders +
           (body.empty() ? "" : "Content-Length: " + std::to_string(body.size()) + "\r\n") + "\r\n" + body;
}

struct Percentiles {
    double p50Ms = 0;
    double p99Ms = 0;
};

Percentiles probeHealth(std::uint16_t port) {
    const std::string probe = request("GET", "/health", port);
    std::vector<double> ms;
    for (int i = 0; i < kProbes; ++i) {
        const auto start = Clock::now();
        roundTrip(port, probe);
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms[std::size_t(double(ms.size()) * 0.99)]};
}

std::string streamBody() {
    qv::RGBAImage image{std::vector<std::uint8_t>(256 * 256 * 4), 256, 256};
    for (std::size_t i = 0; i < image.pixels.size(); i += 4) {
        const std::size_t pixel = i / 4, x = pixel % 256, y = pixel / 256;
        const bool inside = (x - 128) * (x - 128) + (y - 128) * (y - 128) < 80 * 80;
        image.pixels[i] = inside ? 200 : 30, image.pixels[i + 1] = std::uint8_t(x), image.pixels[i + 2] = 90;
        image.pixels[i + 3] = 255;
    }
    return R"({"mode": "facetor", "image_b64": ")" + qv::Base64::encode(qv::ImageCodec::encodePNG(image)) + "\"}";
}

// Opens every slow-loris connection, trickles a header byte now and then, and notes when the
// server closes each one; returns the latest close, measured from the connection's opening.
double slowLoris(std::uint16_t port, std::atomic<int>& closedInTime) {
    std::vector<pollfd> fds;
    std::vector<Clock::time_point> opened;
    const std::string opening = "GET /health HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\nX-Slow: ";
    for (int i = 0; i < kSlowLoris; ++i) {
        const int fd = connectTo(port);
        if (fd < 0)
            continue;
        ::send(fd, opening.data(), opening.size(), MSG_NOSIGNAL);
        fds.push_back({fd, POLLIN, 0});
        opened.push_back(Clock::now());
    }
    double latestClose = 0;
    std::size_t open = fds.size();
    const auto giveUp = Clock::now() + 3 * kDeadline;
    while (open > 0 && Clock::now() < giveUp) {
        ::poll(fds.data(), fds.size(), 100);
        for (std::size_t i = 0; i < fds.size(); ++i) {
            if (fds[i].fd < 0)
                continue;
            char byte;
            if (fds[i].revents && ::recv(fds[i].fd, &byte, 1, MSG_DONTWAIT) <= 0) {
                const double seconds = std::chrono::duration<double>(Clock::now() - opened[i]).count();
                latestClose = std::max(latestClose, seconds);
                if (seconds <= std::chrono::duration<double>(kDeadline).count() + 0.5)
                    ++closedInTime;
                ::close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            } else {
                ::send(fds[i].fd, "a", 1, MSG_NOSIGNAL);
            }
        }
    }
    for (const auto& entry : fds) {
        if (entry.fd >= 0)
            ::close(entry.fd);
    }
    return latestClose;
}

void BM_BridgeHealthUnderLoad(benchmark::State& state) {
    qv::LocalBridgeServerConfig config = tracerBridge();
    config.limits.headerDeadline = kDeadline;
    config.limits.bodyStallDeadline = kDeadline;
    qv::LocalBridgeServer server(std::move(config));
    const std::uint16_t port = server.start(0);
    const std::string token = "X-Quorvel-Token: " + server.bridgeToken() + "\r\n";
    const std::string stream = request("POST", "/convert/stream", port, token, streamBody());
    const std::string oversized = request("POST", "/jobs/x/cancel", port, token + "Content-Length: 314572800\r\n");
    // Other clients' light traffic; the probes measure what health checks see beside it.
    const std::vector<std::string> light = {request("POST", "/jobs/x/cancel", port, token),
                                            request("OPTIONS", "/x", port), request("GET", "/nope", port)};

    for (auto _ : state) {
        const Percentiles idle = probeHealth(port);

        std::atomic<bool> running{true};
        std::atomic<long> lightAnswers{0}, streamsCompleted{0}, refusedBodies{0};
        std::atomic<int> closedInTime{0};
        double latestClose = 0;
        std::vector<std::jthread> load;
        for (int i = 0; i < kLightClients; ++i) {
            load.emplace_back([&, i] {
                lowerThisThreadsPriority();
                for (std::size_t n = std::size_t(i); running; ++n) {
                    if (!roundTrip(port, light[n % light.size()]).empty())
                        ++lightAnswers;
                }
            });
        }
        for (int i = 0; i < kOversizedSenders; ++i) {
            load.emplace_back([&] {
                lowerThisThreadsPriority();
                while (running) {
                    if (roundTrip(port, oversized).rfind("HTTP/1.1 413", 0) == 0)
                        ++refusedBodies;
                }
            });
        }
        for (int i = 0; i < kStreams; ++i) {
            load.emplace_back([&] {
                lowerThisThreadsPriority();
                while (running) {
                    if (roundTrip(port, stream).find("event: complete") != std::string::npos)
                        ++streamsCompleted;
                }
            });
        }
        load.emplace_back([&] {
            lowerThisThreadsPriority();
            latestClose = slowLoris(port, closedInTime);
        });
        std::this_thread::sleep_for(500ms);
        const Percentiles loaded = probeHealth(port);
        std::this_thread::sleep_for(3 * kDeadline);  // the slow-loris connections meet their deadline
        running = false;
        load.clear();

        state.counters["idle_p50_ms"] = idle.p50Ms;
        state.counters["idle_p99_ms"] = idle.p99Ms;
        state.counters["load_p50_ms"] = loaded.p50Ms;
        state.counters["load_p99_ms"] = loaded.p99Ms;
        state.counters["p99_ratio"] = loaded.p99Ms / idle.p99Ms;
        state.counters["p99_goal_met"] = loaded.p99Ms <= 10 * idle.p99Ms;
        state.counters["stalled_closed_in_time"] = closedInTime.load();
        state.counters["stalled_latest_close_s"] = latestClose;
        state.counters["deadline_s"] = std::chrono::duration<double>(kDeadline).count();
        state.counters["light_answers"] = double(lightAnswers.load());
        state.counters["bodies_refused_413"] = double(refusedBodies.load());
        state.counters["streams_completed"] = double(streamsCompleted.load());
    }
    server.stop();
}
BENCHMARK(BM_BridgeHealthUnderLoad)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// ---- memory ----------------------------------------------------------------------------------

// A line of /proc/self/status in MiB ("VmRSS", "VmHWM").
double statusMiB(const std::string& key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(key + ":", 0) == 0)
            return std::stod(line.substr(key.size() + 1)) / 1024.0;
    }
    return 0;
}

// The peak (VmHWM) starts again from the present resident size.
void resetPeakMemory() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

// Sends one request and reads the answer to the close, keeping only a window of it, so the
// client's own memory stays out of the figures; true when `marker` was in the answer.
bool answerContains(std::uint16_t port, const std::string& bytes, const std::string& marker) {
    const int fd = connectTo(port);
    if (fd < 0)
        return false;
    timeval timeout{120, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    bool found = false;
    if (::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == ssize_t(bytes.size())) {
        std::string window;
        char buffer[65536];
        ssize_t got;
        while ((got = ::recv(fd, buffer, sizeof buffer, 0)) > 0) {
            window.append(buffer, std::size_t(got));
            found = found || window.find(marker) != std::string::npos;
            if (window.size() > 4096)
                window.erase(0, window.size() - 4096);
        }
    }
    ::close(fd);
    return found;
}

std::string facetorBody(int side) {
    qv::RGBAImage image{std::vector<std::uint8_t>(std::size_t(side) * side * 4), side, side};
    for (std::size_t i = 0; i < image.pixels.size(); i += 4) {
        const std::size_t pixel = i / 4, x = pixel % std::size_t(side), y = pixel / std::size_t(side);
        const std::size_t cell = (x / 64 + y / 64) % 3;
        image.pixels[i] = std::uint8_t(cell * 100), image.pixels[i + 1] = std::uint8_t(200 - cell * 60);
        image.pixels[i + 2] = std::uint8_t((x * 255) / std::size_t(side)), image.pixels[i + 3] = 255;
    }
    return R"({"mode": "facetor", "image_b64": ")" + qv::Base64::encode(qv::ImageCodec::encodePNG(image)) + "\"}";
}

struct BurstFigures {
    double peakGrowthMiB = 0;
    double settledGrowthMiB = 0;
    int answered = 0;
};

// `count` clients at once, each answering whether it got what it came for; the memory the burst
// added at its peak and a second after its end, both against the resident size before it.
BurstFigures burst(int count, const std::function<bool()>& client) {
    ::malloc_trim(0);
    const double before = statusMiB("VmRSS");
    resetPeakMemory();
    std::atomic<int> answered{0};
    {
        std::vector<std::jthread> clients;
        for (int i = 0; i < count; ++i)
            clients.emplace_back([&] {
                if (client())
                    ++answered;
            });
    }
    const double peak = statusMiB("VmHWM");
    std::this_thread::sleep_for(1s);
    return {peak - before, statusMiB("VmRSS") - before, answered.load()};
}

constexpr int kBurstClients = 12;
constexpr int kStoredJobs = int(qv::BridgeJobStore::kCapacity);
constexpr int kBurstSide = 2048;  // 4 megapixels

void BM_BridgeStreamMemory(benchmark::State& state) {
    qv::LocalBridgeServer server(tracerBridge());
    const std::uint16_t port = server.start(0);
    const std::string token = "X-Quorvel-Token: " + server.bridgeToken() + "\r\n";
    const std::string body = facetorBody(kBurstSide);
    const std::string unary = request("POST", "/bridge/convert", port, token, body);
    const std::string stream = request("POST", "/convert/stream", port, token, body);
    for (auto _ : state) {
        // Finished streams are kept in the job store (the last ten): filled first, it holds as
        // much after the measured burst as before it, so the figures show only what runs.
        const auto streamed = [&] { return answerContains(port, stream, "event: complete"); };
        burst(kStoredJobs, streamed);
        const BurstFigures unaryBurst = burst(kBurstClients, [&] { return answerContains(port, unary, "\"svg_text\""); });
        const BurstFigures streamBurst = burst(kBurstClients, streamed);
        state.counters["unary_peak_mib"] = unaryBurst.peakGrowthMiB;
        state.counters["stream_peak_mib"] = streamBurst.peakGrowthMiB;
        state.counters["stream_settled_mib"] = streamBurst.settledGrowthMiB;
        state.counters["peak_ratio"] = streamBurst.peakGrowthMiB / std::max(1.0, unaryBurst.peakGrowthMiB);
        state.counters["peak_goal_met"] = streamBurst.peakGrowthMiB <= 1.5 * std::max(1.0, unaryBurst.peakGrowthMiB);
        state.counters["settled_goal_met"] = streamBurst.settledGrowthMiB <= 0.5 * streamBurst.peakGrowthMiB;
        state.counters["unary_answered"] = unaryBurst.answered;
        state.counters["streams_completed"] = streamBurst.answered;
    }
    server.stop();
}
BENCHMARK(BM_BridgeStreamMemory)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

constexpr int kTokenlessClients = 24;
constexpr std::size_t kTokenlessChunk = 1 << 20;
constexpr int kTokenlessChunks = 16;

void BM_BridgeTokenlessBodies(benchmark::State& state) {
    qv::LocalBridgeServer server(tracerBridge());
    const std::uint16_t port = server.start(0);
    const std::string head = request("POST", "/bridge/convert", port, "Content-Length: 268435456\r\n");
    const std::string chunk(kTokenlessChunk, 'a');
    for (auto _ : state) {
        const BurstFigures figures = burst(kTokenlessClients, [&] {
            const int fd = connectTo(port);
            if (fd < 0)
                return false;
            timeval timeout{5, 0};
            ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
            ::send(fd, head.data(), head.size(), MSG_NOSIGNAL);
            // As much body as the server takes; a refused client is cut off early.
            for (int n = 0; n < kTokenlessChunks; ++n)
                if (::send(fd, chunk.data(), chunk.size(), MSG_NOSIGNAL) <= 0)
                    break;
            char answer[64] = {};
            const bool refused =
                ::recv(fd, answer, sizeof answer - 1, 0) > 0 && std::string(answer).rfind("HTTP/1.1 401", 0) == 0;
            ::close(fd);
            return refused;
        });
        const double peak = figures.peakGrowthMiB;
        const int refused = figures.answered;
        state.counters["clients"] = kTokenlessClients;
        state.counters["refused_401"] = refused;
        state.counters["peak_growth_mib"] = peak;
        state.counters["goal_met"] = refused == kTokenlessClients && peak <= 64;
    }
    server.stop();
}
BENCHMARK(BM_BridgeTokenlessBodies)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// ---- connection slots ------------------------------------------------------------------------

constexpr int kSilentBeyondLimit = 300;  // the bridge has 256 slots
constexpr int kProbesPastLimit = 100;
constexpr double kProbeTimeoutMs = 1500;

void BM_BridgeHealthPastTheConnectionLimit(benchmark::State& state) {
    qv::LocalBridgeServer server(tracerBridge());
    const std::uint16_t port = server.start(0);
    const std::string probe = request("GET", "/health", port);
    const std::string opening = "POST /bridge/convert HTTP/1.1\r\n";
    for (auto _ : state) {
        std::vector<int> silent;
        for (int i = 0; i < kSilentBeyondLimit; ++i) {
            const int fd = connectTo(port);
            if (fd >= 0) {
                ::send(fd, opening.data(), opening.size(), MSG_NOSIGNAL);
                silent.push_back(fd);
            }
        }
        std::this_thread::sleep_for(200ms);
        std::vector<double> ms;
        int answered = 0;
        for (int i = 0; i < kProbesPastLimit; ++i) {
            const auto start = Clock::now();
            if (roundTrip(port, probe).rfind("HTTP/1.1 200", 0) == 0)
                ++answered;
            ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
            // Each probe's place goes to a new silent client, so the slots stay taken.
            const int fd = connectTo(port);
            if (fd >= 0) {
                ::send(fd, opening.data(), opening.size(), MSG_NOSIGNAL);
                silent.push_back(fd);
            }
        }
        for (const int fd : silent) ::close(fd);
        std::sort(ms.begin(), ms.end());
        const double p99 = ms[std::size_t(double(ms.size()) * 0.99)];
        state.counters["silent_clients"] = double(silent.size());
        state.counters["probes_answered"] = answered;
        state.counters["probe_p50_ms"] = ms[ms.size() / 2];
        state.counters["probe_p99_ms"] = p99;
        state.counters["p99_over_timeout"] = p99 / kProbeTimeoutMs;
        state.counters["goal_met"] = answered == kProbesPastLimit && p99 < kProbeTimeoutMs;
    }
    server.stop();
}
BENCHMARK(BM_BridgeHealthPastTheConnectionLimit)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
