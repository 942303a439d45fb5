/*
 * Plays the HTTP fetcher without a network. fetch() and download() queue a Request and return a
 * transfer that shares its cancelled flag; the completion runs only when a test calls answer() or
 * answerPending(). A successful download stores its bytes in FakeUpdatePackageFiles, where the
 * code under test can read them by the path it receives.
 */
#pragma once

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "fakes/FakeUpdatePackageFiles.h"
#include "fakes/Journal.h"
#include "platform/HttpFetcher.h"

namespace kestrino::testing {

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
        // Shared with the transfer, so cancellation still reaches the request after the vector has
        // moved its elements.
        std::shared_ptr<bool> cancelled = std::make_shared<bool>(false);
    };

    FakeHttpFetcher(Journal& journal, FakeUpdatePackageFiles& files)
        : journal_(journal), files_(files) {}

    std::unique_ptr<Transfer> fetch(
        const std::string& url, std::size_t maxBytes,
        std::function<void(platform::FetchResult)> completion) override {
        journal_.record("fetch " + url + " at most " + std::to_string(maxBytes));
        requests.push_back(Request{url, maxBytes, std::nullopt, std::move(completion), nullptr});
        return std::make_unique<FakeTransfer>(requests.back().cancelled);
    }
    std::unique_ptr<Transfer> download(
        const std::string& url, std::uint64_t maxBytes, const std::string& fileName,
        std::function<void(platform::DownloadResult)> completion) override {
        journal_.record("download " + url + " as " + fileName + " at most " +
                        std::to_string(maxBytes));
        requests.push_back(Request{url, maxBytes, fileName, nullptr, std::move(completion)});
        return std::make_unique<FakeTransfer>(requests.back().cancelled);
    }

    // Answers every waiting request whose address has an answer below, including requests that
    // the answers lead to; returns how many were answered. A body longer than the request allows
    // is answered `tooLarge`, as the real transfers do.
    int answerPending() {
        // Counts cancelled requests too, as their completions are also called.
        int answered = 0;
        // Passes repeat until one answers nothing, which catches an earlier request whose answer
        // was added by a later completion. Completions that keep asking for an answered address
        // would keep this going.
        for (bool progress = true; progress;) {
            progress = false;
            // Loops by index and reads the size afresh each time, because a completion may append
            // requests and so invalidate iterators.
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
        // A body of exactly maxBytes passes: with a limit of 10, 10 bytes are delivered and 11
        // become tooLarge.
        if (body && body->size() > request.maxBytes) {
            body.reset();
            failure = platform::FetchFailure::tooLarge;
        }
        // Checked after the size, so a cancelled request reports cancelled even when its body was
        // also too long.
        if (*request.cancelled) {
            body.reset();
            failure = platform::FetchFailure::cancelled;
        }
        if (request.fetched) {
            // Moved out before the call, because the completion may start another request, and the
            // growing vector would leave `request` dangling.
            auto completion = std::exchange(request.fetched, nullptr);
            completion(platform::FetchResult{std::move(body), failure});
            return;
        }
        auto completion = std::exchange(request.downloaded, nullptr);
        if (!body) {
            completion(platform::DownloadResult{std::nullopt, failure});
            return;
        }
        // The index keeps paths apart when two downloads share a file name: request 2 for "a.deb"
        // lands at "/cache/kestrino/updates/2-a.deb".
        const std::string path = "/cache/kestrino/updates/" + std::to_string(index) + "-" +
                                 request.fileName.value_or("");
        // Stored before the completion runs, so the completion can read the file at once.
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

    // Keyed by the full address; one entry answers as many requests for it as are made.
    std::map<std::string, platform::FetchResult> answers;
    std::vector<Request> requests;
    std::vector<std::size_t> answeredIndexes;

private:
    class FakeTransfer final : public Transfer {
    public:
        explicit FakeTransfer(std::shared_ptr<bool> cancelled) : cancelled_(std::move(cancelled)) {}
        // Dropping the transfer is what cancels it. After the answer this has no further effect on
        // the request.
        ~FakeTransfer() override { *cancelled_ = true; }

    private:
        std::shared_ptr<bool> cancelled_;
    };

    Journal& journal_;
    FakeUpdatePackageFiles& files_;
};

}  // namespace kestrino::testing
