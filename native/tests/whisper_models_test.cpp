// Speech model downloads against a loopback file host.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <mutex>
#include <thread>

#include "test_support.h"
#include "transcription/whisper_models.h"

using namespace std::chrono_literals;
namespace fs = std::filesystem;
namespace wm = quarn::transcription::whisper_models;

namespace {

// An HTTP server on a free loopback port, run by its own thread. Routes are added through `->`
// once it is running, so a test must add them before it starts the download that asks for them.
class Server {
public:
    Server() {
        // Binding before the thread starts means `port_` is final before anything reads it. The
        // wait below then keeps the constructor from returning until the server is accepting.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(5ms);
    }
    ~Server() {
        // Stopping makes `listen_after_bind` return, which lets the join finish. The order cannot
        // be swapped.
        server_.stop();
        thread_.join();
    }
    httplib::Server* operator->() { return &server_; }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(port_) + "/models"; }

private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
};

// A body that starts like a real ggml whisper model, padded to `size` bytes.
std::string model_body(std::size_t size) {
    // `size` must be at least 48: 4 bytes of magic and 11 header values of 4 bytes are copied over
    // the start. The smallest body used here is 2048.
    std::string body(size, '\x5a');
    const std::uint32_t magic = 0x67676d6c;
    const std::int32_t h[11] = {51865, 1500, 384, 6, 4, 448, 384, 6, 4, 80, 1};
    std::memcpy(body.data(), &magic, 4);
    std::memcpy(body.data() + 4, h, sizeof h);
    return body;
}

// Serves `body` in pieces of `piece` bytes with `pause` between them.
void serve(Server& server, const std::string& file, std::string body, std::size_t piece,
           std::chrono::milliseconds pause = 0ms) {
    server->Get("/models/" + file, [body = std::move(body), piece, pause](const httplib::Request&,
                                                                          httplib::Response& res) {
        // A chunked answer carries no Content-Length, so a body that is too short still ends as a
        // complete HTTP response. The damaged-file tests need this, because the downloader has to
        // notice the size itself.
        res.set_chunked_content_provider("application/octet-stream",
                                         [body, piece, pause, sent = std::size_t{0}](std::size_t,
                                                                                      httplib::DataSink& sink) mutable {
                                             // `sent` belongs to one response and starts at zero
                                             // for each request, so a route can be downloaded
                                             // again from the beginning.
                                             if (sent >= body.size()) {
                                                 sink.done();
                                                 return true;
                                             }
                                             if (pause > 0ms) std::this_thread::sleep_for(pause);
                                             std::size_t n = std::min(piece, body.size() - sent);
                                             // The write fails once the client has gone, and
                                             // returning false then ends the response. That is how
                                             // a cancelled download releases the server's worker.
                                             if (!sink.write(body.data() + sent, n)) return false;
                                             sent += n;
                                             return true;
                                         });
    });
}

// Serves the first `sent` bytes of `body`, then nothing until `release` is set.
void serve_stalling(Server& server, const std::string& file, std::string body, std::size_t sent,
                    std::shared_ptr<std::atomic<bool>> release) {
    server->Get("/models/" + file, [body = std::move(body), sent, release](const httplib::Request&,
                                                                           httplib::Response& res) {
        // Here the full length is announced, so after `sent` bytes the client still expects more
        // and sees a stall, not an end.
        res.set_content_provider(body.size(), "application/octet-stream",
                                 [body, sent, release](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                     // The first call has offset 0 and sends everything up to
                                     // `sent`. The next one arrives with offset equal to `sent`
                                     // and waits below.
                                     if (offset < sent) return sink.write(body.data() + offset, sent - offset);
                                     while (!release->load()) std::this_thread::sleep_for(10ms);
                                     // Ends the response unfinished. The worker stays in the loop
                                     // until `release` is set, so set it before the Server is
                                     // destroyed, whose shutdown waits for its workers.
                                     return false;
                                 });
    });
}

// Collects progress events. The lock is needed because some tests run the download on another
// thread. The reporter keeps a pointer to this object, so it must outlive the download.
struct Events {
    std::mutex mutex;
    std::vector<wm::WhisperDownloadProgress> list;
    wm::ProgressReporter reporter() {
        return [this](const wm::WhisperDownloadProgress& p) {
            std::lock_guard g(mutex);
            list.push_back(p);
        };
    }
    std::vector<wm::WhisperDownloadProgress> copy() {
        std::lock_guard g(mutex);
        return list;
    }
};

class WhisperModels : public ::testing::Test {
protected:
    // 3145851 bytes. The odd 123 make the last piece a partial one: in 64 KiB pieces the body is
    // 48 full ones and one of 123 bytes.
    static constexpr std::uint64_t kSize = 3 * 1024 * 1024 + 123;

    wm::ModelCatalog catalog() {
        fs::path folder = home.path() / "models";
        // Tests index the rows from `whisper_models` by this order: 0 is small and 1 is tiny. The
        // folder is captured by value, so a catalog does not point back into the fixture.
        return wm::ModelCatalog{{{"small", "ggml-small.bin", kSize}, {"tiny", "ggml-tiny.bin", 2048}},
                                server.base(),
                                [folder]() -> quarn::Result<fs::path> { return folder; }};
    }
    fs::path folder() { return home.path() / "models"; }

    quarn::test::TempHome home;
    Server server;
    wm::WhisperModelDownload download;
    Events events;
};

TEST(WhisperModelTable, FreshInstallationListsThreeModelsNotDownloaded) {
    // Not read until the last check, but it must exist first: it moves the home folder, so the
    // models folder resolves inside an empty temporary one.
    quarn::test::TempHome home;
    auto rows = wm::whisper_models(wm::installed_catalog());
    ASSERT_EQ(rows.size(), 3u);
    // Comparing the dumped text fixes the field names and their order as well as the values.
    EXPECT_EQ(quarn::json(rows).dump(),
              R"([{"name":"small","bytes":190085487,"downloaded":false},)"
              R"({"name":"large-v3-turbo","bytes":574041195,"downloaded":false},)"
              R"({"name":"large-v3","bytes":1081140203,"downloaded":false}])");
    EXPECT_EQ(*wm::models_folder(), home.path() / ".local/share/app.quarn.desktop/models/whisper");
}

TEST(WhisperModelTable, AFileOneByteShortIsNotDownloaded) {
    quarn::test::TempHome home;
    auto folder = *wm::models_folder();
    fs::create_directories(folder);
    {
        std::FILE* f = std::fopen((folder / "ggml-small-q5_1.bin").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        // Sets the length without writing 190 MB of data.
        ASSERT_EQ(::ftruncate(fileno(f), 190085486), 0);
        std::fclose(f);
    }
    EXPECT_FALSE(wm::downloaded_whisper_model(wm::installed_catalog(), "small"));
    // The file grows by one byte to the listed size and now counts as downloaded, though it holds
    // only zeros. This lookup goes by size and does not read the header.
    ASSERT_EQ(::truncate((folder / "ggml-small-q5_1.bin").c_str(), 190085487), 0);
    auto found = wm::downloaded_whisper_model(wm::installed_catalog(), "small");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->path, folder / "ggml-small-q5_1.bin");
    // Model names are matched with case.
    EXPECT_FALSE(wm::downloaded_whisper_model(wm::installed_catalog(), "Small"));
}

TEST_F(WhisperModels, ACompleteDownloadIsPutInPlaceWithOneFinalEvent) {
    serve(server, "ggml-small.bin", model_body(kSize), 64 * 1024);
    auto done = wm::download_whisper_model(catalog(), download, "small", events.reporter());
    ASSERT_TRUE(done.ok()) << done.error();
    EXPECT_EQ(fs::file_size(folder() / "ggml-small.bin"), kSize);
    EXPECT_FALSE(fs::exists(folder() / "ggml-small.bin.part"));
    auto list = events.copy();
    ASSERT_FALSE(list.empty());
    // The closing event reports 0 received bytes even after a full download, so a listener must go
    // by `finished` and not by the count.
    EXPECT_EQ(quarn::json(list.back()).dump(),
              R"({"name":"small","receivedBytes":0,"totalBytes":3145851,"finished":true})");
    // No earlier event may be marked finished, which leaves exactly one closing event.
    for (std::size_t i = 0; i + 1 < list.size(); ++i) EXPECT_FALSE(list[i].finished);
    EXPECT_TRUE(wm::whisper_models(catalog())[0].downloaded);
}

TEST_F(WhisperModels, ASlowBodyGivesAtMostOneEventPer200Milliseconds) {
    // 3 MiB over about 3 seconds, in 64 KiB pieces.
    serve(server, "ggml-small.bin", model_body(kSize), 64 * 1024, 60ms);
    auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(wm::download_whisper_model(catalog(), download, "small", events.reporter()).ok());
    auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    auto list = events.copy();
    ASSERT_GE(list.size(), 2u);
    std::size_t running = list.size() - 1;
    // The last event is left out because it is not held to the interval. The extra 1 allows for a
    // first event sent at once: 49 pieces at 60 ms take about 2.94 s, so 14 + 1 = 15 events are
    // allowed.
    EXPECT_LE(running, static_cast<std::size_t>(seconds / 0.2) + 1);
    std::uint64_t last = 0;
    for (std::size_t i = 0; i < running; ++i) {
        EXPECT_FALSE(list[i].finished);
        // Counts must rise strictly, and with `last` starting at 0 the first one must already be
        // above zero.
        EXPECT_GT(list[i].receivedBytes, last);
        last = list[i].receivedBytes;
    }
    EXPECT_TRUE(list.back().finished);
}

TEST_F(WhisperModels, CancellingMidBodyStopsAndLeavesNoPartFile) {
    serve(server, "ggml-small.bin", model_body(kSize), 64 * 1024, 40ms);
    // The future from std::async waits in its destructor, so even a failed assertion cannot leave
    // the download running on a destroyed fixture.
    auto run = std::async(std::launch::async,
                          [&] { return wm::download_whisper_model(catalog(), download, "small", events.reporter()); });
    while (!fs::exists(folder() / "ggml-small.bin.part")) std::this_thread::sleep_for(5ms);
    // The part file seen above proves the download has begun. A cancel sent earlier would be
    // ignored, as ACancelBeforeTheDownloadDoesNotStopIt shows.
    wm::cancel_whisper_download(download);
    auto result = run.get();
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), "Download stopped.");
    EXPECT_FALSE(fs::exists(folder() / "ggml-small.bin.part"));
    EXPECT_FALSE(fs::exists(folder() / "ggml-small.bin"));
    auto list = events.copy();
    ASSERT_FALSE(list.empty());
    EXPECT_TRUE(list.back().finished);
    // A stopped download also sends its closing event, so a listener is not left waiting.
    EXPECT_EQ(list.back().receivedBytes, 0u);
}

TEST_F(WhisperModels, CancellingASlowTransferStopsWithinASecond) {
    // About 64 KiB a second.
    serve(server, "ggml-small.bin", model_body(kSize), 16 * 1024, 250ms);
    auto run = std::async(std::launch::async,
                          [&] { return wm::download_whisper_model(catalog(), download, "small", events.reporter()); });
    while (!fs::exists(folder() / "ggml-small.bin.part")) std::this_thread::sleep_for(5ms);
    auto asked = std::chrono::steady_clock::now();
    wm::cancel_whisper_download(download);
    auto result = run.get();
    EXPECT_LT(std::chrono::steady_clock::now() - asked, 1500ms);
    EXPECT_EQ(result.error(), "Download stopped.");
    EXPECT_FALSE(fs::exists(folder() / "ggml-small.bin.part"));
}

TEST_F(WhisperModels, AStalledTransferEndsAndFreesTheSlot) {
    // Shared with the route handlers, which may still be reading it when this function's own copy
    // goes away.
    auto release = std::make_shared<std::atomic<bool>>(false);
    serve_stalling(server, "ggml-small.bin", model_body(kSize), 100 * 1024, release);
    serve(server, "ggml-tiny.bin", model_body(2048), 1024);
    auto stalling = catalog();
    // Short enough for a test, and set on a copy of the catalog so that the last download here
    // uses the default.
    stalling.stall_after = std::chrono::seconds(2);

    // Stopped while stalled: the stop is taken without any byte arriving.
    auto run = std::async(std::launch::async,
                          [&] { return wm::download_whisper_model(stalling, download, "small", events.reporter()); });
    while (!fs::exists(folder() / "ggml-small.bin.part")) std::this_thread::sleep_for(5ms);
    wm::cancel_whisper_download(download);
    EXPECT_EQ(run.get().error(), "Download stopped.");

    // Left alone, it ends after the stall time with its sentence.
    auto stalled = wm::download_whisper_model(stalling, download, "small", events.reporter());
    EXPECT_EQ(stalled.error(), "The model couldn't be downloaded. Check your connection.");
    EXPECT_FALSE(fs::exists(folder() / "ggml-small.bin.part"));
    // `events` holds both runs so far, so the last entry belongs to the one that timed out.
    auto list = events.copy();
    ASSERT_FALSE(list.empty());
    EXPECT_TRUE(list.back().finished);

    // The slot is free for the next download.
    auto next = wm::download_whisper_model(catalog(), download, "tiny", events.reporter());
    EXPECT_TRUE(next.ok()) << next.error();
    // Lets the waiting handlers return, so that the server can shut down when the fixture is
    // destroyed.
    release->store(true);
}

TEST_F(WhisperModels, ACancelBeforeTheDownloadDoesNotStopIt) {
    serve(server, "ggml-small.bin", model_body(kSize), 256 * 1024);
    // With nothing running, the request is dropped and not kept for the next download.
    wm::cancel_whisper_download(download);
    EXPECT_TRUE(wm::download_whisper_model(catalog(), download, "small", events.reporter()).ok());
}

TEST_F(WhisperModels, ANotFoundAnswerCreatesNothingAndStillSendsTheFinalEvent) {
    // No route is registered, so the server answers 404. That gives the same sentence as a lost
    // connection, and the closing event is the only one sent.
    auto result = wm::download_whisper_model(catalog(), download, "small", events.reporter());
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), "The model couldn't be downloaded. Check your connection.");
    EXPECT_FALSE(fs::exists(folder() / "ggml-small.bin.part"));
    auto list = events.copy();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_TRUE(list[0].finished);
}

TEST_F(WhisperModels, NothingListeningIsAConnectionFailure) {
    int port = 0;
    // Listening once finds a port, and closing it leaves nobody there, so the connection is
    // refused.
    int fd = quarn::test::listen_on_loopback(&port);
    ::close(fd);
    auto c = catalog();
    c.base_url = "http://127.0.0.1:" + std::to_string(port);
    auto result = wm::download_whisper_model(c, download, "small", events.reporter());
    EXPECT_EQ(result.error(), "The model couldn't be downloaded. Check your connection.");
}

TEST_F(WhisperModels, ABodyTenBytesShortArrivesDamaged) {
    // The transfer itself ends cleanly, so only the comparison with the catalog size can reject
    // it.
    serve(server, "ggml-small.bin", model_body(kSize - 10), 64 * 1024);
    auto result = wm::download_whisper_model(catalog(), download, "small", events.reporter());
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), "The model arrived damaged. Try again.");
    EXPECT_FALSE(fs::exists(folder() / "ggml-small.bin.part"));
    EXPECT_FALSE(fs::exists(folder() / "ggml-small.bin"));
}

TEST_F(WhisperModels, ARightSizedFileWithABadHeaderIsRefusedAndTheOldFileKept) {
    fs::create_directories(folder());
    quarn::test::write_file(folder() / "ggml-tiny.bin", model_body(2048));
    std::string bad = model_body(2048);
    // Only the first byte of the magic is changed. The size still matches the catalog, so the
    // header check has to refuse the file, and it must do so before the old model is replaced.
    bad[0] = 'X';
    serve(server, "ggml-tiny.bin", bad, 512);
    auto result = wm::download_whisper_model(catalog(), download, "tiny", events.reporter());
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), "The model arrived damaged. Try again.");
    EXPECT_EQ(quarn::test::read_file(folder() / "ggml-tiny.bin"), model_body(2048));
    EXPECT_FALSE(fs::exists(folder() / "ggml-tiny.bin.part"));
}

TEST_F(WhisperModels, AFileOfTheWrongSizeIsReplacedByTheNextDownload) {
    fs::create_directories(folder());
    quarn::test::write_file(folder() / "ggml-tiny.bin", "short");
    // The 5 bytes on disk do not match the listed 2048, so the row counts as absent and the next
    // download may overwrite the file.
    EXPECT_FALSE(wm::whisper_models(catalog())[1].downloaded);
    serve(server, "ggml-tiny.bin", model_body(2048), 512);
    ASSERT_TRUE(wm::download_whisper_model(catalog(), download, "tiny", events.reporter()).ok());
    EXPECT_TRUE(wm::whisper_models(catalog())[1].downloaded);
}

TEST_F(WhisperModels, ASecondDownloadFailsAtOnceWhileTheFirstGoesOn) {
    serve(server, "ggml-small.bin", model_body(kSize), 64 * 1024, 20ms);
    auto first = std::async(std::launch::async,
                            [&] { return wm::download_whisper_model(catalog(), download, "small", events.reporter()); });
    while (!fs::exists(folder() / "ggml-small.bin.part")) std::this_thread::sleep_for(5ms);
    // Separate from the first run's events, to show that a refused start sends nothing, not even a
    // closing event.
    Events second_events;
    auto started = std::chrono::steady_clock::now();
    // A different model is asked for, so the limit is one download per WhisperModelDownload and
    // not per model. The first one needs about a second for its 49 pieces and is still running.
    auto second = wm::download_whisper_model(catalog(), download, "tiny", second_events.reporter());
    EXPECT_LT(std::chrono::steady_clock::now() - started, 500ms);
    EXPECT_EQ(second.error(), "A model is already downloading.");
    EXPECT_TRUE(second_events.copy().empty());
    EXPECT_TRUE(first.get().ok());
}

TEST_F(WhisperModels, UnknownNamesAreRefused) {
    EXPECT_EQ(wm::download_whisper_model(catalog(), download, "base", events.reporter()).error(),
              "Quarn doesn't offer a model called base.");
    EXPECT_EQ(wm::remove_whisper_model(catalog(), "base").error(), "Quarn doesn't offer a model called base.");
    // An unknown name is refused before any event, unlike a 404, which still sends the closing
    // one.
    EXPECT_TRUE(events.copy().empty());
}

TEST_F(WhisperModels, RemovingDeletesOnlyTheModelFile) {
    // Removing a model that isn't there succeeds, even before the folder exists.
    EXPECT_TRUE(wm::remove_whisper_model(catalog(), "tiny").ok());  // not downloaded
    fs::create_directories(folder());
    quarn::test::write_file(folder() / "ggml-tiny.bin", model_body(2048));
    quarn::test::write_file(folder() / "ggml-tiny.bin.part", "left");
    EXPECT_TRUE(wm::remove_whisper_model(catalog(), "tiny").ok());
    EXPECT_FALSE(fs::exists(folder() / "ggml-tiny.bin"));
    EXPECT_TRUE(fs::exists(folder() / "ggml-tiny.bin.part"));
}

}  // namespace
