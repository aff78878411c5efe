// A 20 MB body from a server on 127.0.0.1 streamed into a file: the game's web client against the curl
// program (`curl -s -o`, when installed) and a bare libcurl easy transfer, all in the same run, interleaved
// per iteration. The ratios should be at least 0.9, and the client's peak resident memory should grow by
// less than 2 MB (the body is streamed, never held). Argument: 1 flushes the file to the disk before its
// rename (the game's default), 0 does not (as curl does not).

#include "engine/net/WebClient.h"

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <httplib.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr size_t BODY_BYTES = 20u << 20;
constexpr size_t CHUNK = 64 * 1024;

// The kB of a line of /proc/self/status ("VmRSS", "VmHWM").
long StatusKb(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(field) + ":";
    while (std::getline(status, line)) {
        if (line.rfind(prefix, 0) == 0) return std::strtol(line.c_str() + prefix.size(), nullptr, 10);
    }
    return -1;
}

// Starts a new peak of resident memory at the current size; false where the kernel does not offer it.
bool ResetPeakRss() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    return static_cast<bool>(clear.flush());
}

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

class BodyServer {
public:
    BodyServer() : m_body(BODY_BYTES, '\0') {
        for (size_t i = 0; i < m_body.size(); ++i) m_body[i] = static_cast<char>(i * 7 + i / 4096);
        m_server.Get("/body", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(m_body.size(), "application/octet-stream",
                                     [this](size_t offset, size_t length, httplib::DataSink& sink) {
                                         return sink.write(m_body.data() + offset, std::min(length, CHUNK));
                                     });
        });
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        while (!m_server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~BodyServer() {
        m_server.stop();
        m_thread.join();
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(m_port) + "/body"; }

private:
    std::string m_body;
    httplib::Server m_server;
    int m_port = -1;
    std::thread m_thread;
};

// The curl program's path, or "" when it is not installed.
std::string CurlProgram() {
    for (const char* dir : {"/usr/bin", "/usr/local/bin", "/bin"}) {
        const fs::path candidate = fs::path(dir) / "curl";
        if (access(candidate.c_str(), X_OK) == 0) return candidate.string();
    }
    return "";
}

bool RunCurlProgram(const std::string& program, const std::string& url, const fs::path& file) {
    const std::string out = file.string();
    char* argv[] = {
        const_cast<char*>(program.c_str()), const_cast<char*>("-s"),        const_cast<char*>("-o"),
        const_cast<char*>(out.c_str()),     const_cast<char*>(url.c_str()), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0) return false;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

size_t WriteToFile(char* data, size_t size, size_t count, void* user) {
    return std::fwrite(data, size, count, static_cast<FILE*>(user)) * size;
}

bool RunEasyTransfer(const std::string& url, const fs::path& file) {
    FILE* out = std::fopen(file.c_str(), "wb");
    if (!out) return false;
    CURL* easy = curl_easy_init();
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, WriteToFile);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, out);
    const CURLcode code = curl_easy_perform(easy);
    curl_easy_cleanup(easy);
    return std::fclose(out) == 0 && code == CURLE_OK;
}

void BM_WebDownload20MB(benchmark::State& state) {
    const bool sync = state.range(0) != 0;
    char pattern[] = "/tmp/snubble-bench-XXXXXX";
    if (!mkdtemp(pattern)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const fs::path folder = pattern;
    BodyServer server;
    const std::string url = server.Url();
    const std::string curlProgram = CurlProgram();

    setenv("no_proxy", "127.0.0.1", 1);  // a proxy named in the environment is never asked
    setenv("NO_PROXY", "127.0.0.1", 1);
    engine::WebClient::Config config;
    config.userAgent = "Snubble-Bench/1";
    config.isOnline = [] { return true; };
    config.attachToEngine = false;
    config.defaults.syncToDisk = sync;
    engine::WebClient client(config);
    const fs::path target = folder / "promo.mp4";
    const auto download = [&] {
        const engine::WebClient::RequestPtr request = client.Download(url, target);
        client.Wait(*request, std::chrono::seconds(60));
        return request->Succeeded() && fs::file_size(target) == BODY_BYTES;
    };
    // Warm up every path once: the server's threads, the client's worker, the page cache of the file.
    if (!download() || !RunEasyTransfer(url, folder / "easy.bin")) {
        state.SkipWithError("the warm-up download failed");
        fs::remove_all(folder);
        return;
    }

    double clientSeconds = 0, curlSeconds = 0, easySeconds = 0;
    long rssGrowthKb = 0;
    const bool peakKnown = ResetPeakRss();
    for (auto _ : state) {
        fs::remove(target);
        ResetPeakRss();
        const long before = StatusKb("VmRSS");
        const auto start = Clock::now();
        const bool ok = download();
        const double took = Seconds(Clock::now() - start);
        rssGrowthKb = std::max(rssGrowthKb, StatusKb("VmHWM") - before);
        if (!ok) {
            state.SkipWithError("a download failed");
            break;
        }
        state.SetIterationTime(took);
        clientSeconds += took;

        if (!curlProgram.empty()) {
            const auto curlStart = Clock::now();
            if (!RunCurlProgram(curlProgram, url, folder / "curl.bin")) {
                state.SkipWithError("curl -o failed");
                break;
            }
            curlSeconds += Seconds(Clock::now() - curlStart);
        }
        const auto easyStart = Clock::now();
        RunEasyTransfer(url, folder / "easy.bin");
        easySeconds += Seconds(Clock::now() - easyStart);
    }
    const double n = static_cast<double>(state.iterations());
    const double mb = static_cast<double>(BODY_BYTES) / (1 << 20);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(BODY_BYTES));
    if (clientSeconds > 0) {
        state.counters["client_MBps"] = mb * n / clientSeconds;
        state.counters["vs_easy"] = easySeconds / clientSeconds;
        if (curlSeconds > 0) {
            state.counters["curl_o_MBps"] = mb * n / curlSeconds;
            state.counters["vs_curl_o"] = curlSeconds / clientSeconds;
        }
    }
    if (peakKnown) state.counters["peak_rss_growth_kB"] = static_cast<double>(rssGrowthKb);
    if (curlProgram.empty()) state.SetLabel("no curl program: compared with the easy transfer only");
    fs::remove_all(folder);
}
BENCHMARK(BM_WebDownload20MB)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
