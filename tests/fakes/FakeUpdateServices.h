#pragma once

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fakes/ManualMainQueue.h"
#include "platform/HttpFetcher.h"
#include "platform/Installation.h"
#include "platform/UpdatePackageFiles.h"
#include "platform/UpdateWindows.h"
#include "platform/WallClock.h"

namespace kestrino::testing {

// Wall-clock time that moves with the manual main queue's virtual clock; `offline` adds time
// that passes while no process runs (between launches).
class FakeWallClock final : public platform::WallClock {
public:
    explicit FakeWallClock(const ManualMainQueue& queue) : queue_(queue) {}
    std::chrono::system_clock::time_point now() const override {
        return start + offline + queue_.now();
    }
    std::chrono::system_clock::time_point start{std::chrono::seconds(1'700'000'000)};
    std::chrono::milliseconds offline{0};

private:
    const ManualMainQueue& queue_;
};

// An installation of the chosen kind; counts how often it was looked at.
class FakeInstallationProbe final : public platform::InstallationProbe {
public:
    platform::Installation installation() override {
        ++looks;
        return kind;
    }
    platform::Installation kind = platform::Installation::debianPackage;
    int looks = 0;
};

// The cache folder as a map of paths to bytes.
class FakeUpdatePackageFiles final : public platform::UpdatePackageFiles {
public:
    std::optional<std::vector<unsigned char>> read(const std::string& path,
                                                   std::uint64_t maxBytes) override {
        const auto found = files.find(path);
        if (found == files.end() || found->second.size() > maxBytes) {
            return std::nullopt;
        }
        return found->second;
    }
    void remove(const std::string& path) override {
        removed.push_back(path);
        files.erase(path);
    }
    bool openWithInstaller(const std::string& path) override {
        opened.push_back(path);
        return installerOpens;
    }
    void removeEarlierDownloads() override { ++earlierDownloadsRemoved; }

    std::map<std::string, std::vector<unsigned char>> files;
    std::vector<std::string> removed;
    std::vector<std::string> opened;
    bool installerOpens = true;
    int earlierDownloadsRemoved = 0;
};

// Transfers that wait until the test answers them. A download's answer lands in the fake cache
// folder, as the real one writes a file.
class FakeHttpFetcher final : public platform::HttpFetcher {
public:
    struct Request {
        std::string url;
        std::uint64_t maxBytes = 0;
        std::optional<std::string> fileName;  // set for downloads
        std::function<void(platform::FetchResult)> fetched;
        std::function<void(platform::DownloadResult)> downloaded;
        std::shared_ptr<bool> cancelled = std::make_shared<bool>(false);
    };

    explicit FakeHttpFetcher(FakeUpdatePackageFiles& files) : files_(files) {}

    std::unique_ptr<Transfer> fetch(
        const std::string& url, std::size_t maxBytes,
        std::function<void(platform::FetchResult)> completion) override {
        requests.push_back(Request{url, maxBytes, std::nullopt, std::move(completion), nullptr});
        return std::make_unique<FakeTransfer>(requests.back().cancelled);
    }
    std::unique_ptr<Transfer> download(
        const std::string& url, std::uint64_t maxBytes, const std::string& fileName,
        std::function<void(platform::DownloadResult)> completion) override {
        requests.push_back(Request{url, maxBytes, fileName, nullptr, std::move(completion)});
        return std::make_unique<FakeTransfer>(requests.back().cancelled);
    }

    // Answers every waiting request whose address has an answer below, including requests that
    // the answers lead to; returns how many were answered. A body longer than the request allows
    // is answered `tooLarge`, as the real transfers do.
    int answerPending() {
        int answered = 0;
        for (bool progress = true; progress;) {
            progress = false;
            for (std::size_t index = 0; index < requests.size(); ++index) {
                if (!isWaiting(index) || !answers.count(requests[index].url)) {
                    continue;
                }
                answer(index, answers.at(requests[index].url));
                ++answered;
                progress = true;
            }
        }
        return answered;
    }

    // The body, or the failure, for one request.
    void answer(std::size_t index, const platform::FetchResult& result) {
        Request& request = requests.at(index);
        answeredIndexes.push_back(index);
        std::optional<std::string> body = result.body;
        auto failure = result.failure;
        if (body && body->size() > request.maxBytes) {
            body.reset();
            failure = platform::FetchFailure::tooLarge;
        }
        if (*request.cancelled) {
            body.reset();
            failure = platform::FetchFailure::cancelled;
        }
        if (request.fetched) {
            auto completion = std::exchange(request.fetched, nullptr);
            completion(platform::FetchResult{std::move(body), failure});
            return;
        }
        auto completion = std::exchange(request.downloaded, nullptr);
        if (!body) {
            completion(platform::DownloadResult{std::nullopt, failure});
            return;
        }
        const std::string path = "/cache/kestrino/updates/" + std::to_string(index) + "-" +
                                 request.fileName.value_or("");
        files_.files[path] = std::vector<unsigned char>(body->begin(), body->end());
        completion(platform::DownloadResult{path, platform::FetchFailure::connection});
    }

    bool isWaiting(std::size_t index) const {
        return std::find(answeredIndexes.begin(), answeredIndexes.end(), index) ==
               answeredIndexes.end();
    }
    std::vector<std::string> urls() const {
        std::vector<std::string> all;
        for (const auto& request : requests) {
            all.push_back(request.url);
        }
        return all;
    }

    std::map<std::string, platform::FetchResult> answers;
    std::vector<Request> requests;
    std::vector<std::size_t> answeredIndexes;

private:
    class FakeTransfer final : public Transfer {
    public:
        explicit FakeTransfer(std::shared_ptr<bool> cancelled) : cancelled_(std::move(cancelled)) {}
        ~FakeTransfer() override { *cancelled_ = true; }

    private:
        std::shared_ptr<bool> cancelled_;
    };

    FakeUpdatePackageFiles& files_;
};

// The updater's window as the test sees it: what it shows, and buttons the test presses.
class FakeUpdateWindows final : public platform::UpdateWindows {
public:
    void show(const platform::UpdateWindowContent& content,
              std::function<void(platform::UpdateChoice)> chosen) override {
        shown = content;
        headings.push_back(content.heading);
        chosen_ = std::move(chosen);
    }
    void close() override {
        shown.reset();
        chosen_ = nullptr;
        ++closes;
    }

    // Presses the button with this choice; it must be on show.
    bool press(platform::UpdateChoice choice) {
        if (!shown || std::none_of(shown->buttons.begin(), shown->buttons.end(),
                                   [&](const auto& button) { return button.choice == choice; })) {
            return false;
        }
        auto chosen = chosen_;
        chosen(choice);
        return true;
    }
    // The user closes the window itself.
    void dismiss() {
        auto chosen = std::exchange(chosen_, nullptr);
        shown.reset();
        if (chosen) {
            chosen(platform::UpdateChoice::dismissed);
        }
    }

    std::optional<platform::UpdateWindowContent> shown;
    std::vector<std::string> headings;
    int closes = 0;

private:
    std::function<void(platform::UpdateChoice)> chosen_;
};

}  // namespace kestrino::testing
