/*
 * Plays starting at login by both routes: an autostart entry held in memory, and background
 * requests that wait for a test to answer. The public fields set what the code under test sees,
 * such as being in a sandbox or the program's path.
 */
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "fakes/Journal.h"
#include "platform/LoginStart.h"

namespace kestrino::testing {

// The user's autostart folder as one optional file, and the Background portal as a list of
// requests a test answers.
class FakeLoginStart final : public platform::LoginStart {
public:
    explicit FakeLoginStart(Journal& journal) : journal_(journal) {}
    bool insideSandbox() const override { return sandboxed; }
    std::string executable() const override { return program; }
    bool hasAutostartEntry() const override { return entry.has_value(); }
    bool writeAutostartEntry(const std::string& contents) override {
        // Journalled before the check, so a refused write also leaves a line, while the earlier
        // entry stays as it was.
        journal_.record("loginStart.writeAutostartEntry");
        if (!writable) {
            return false;
        }
        entry = contents;
        return true;
    }
    bool removeAutostartEntry() override {
        journal_.record("loginStart.removeAutostartEntry");
        // Succeeds when there is no entry as well, and does not look at writable.
        entry.reset();
        return true;
    }
    void requestBackground(const platform::BackgroundRequest& request,
                           platform::CompletionHandler<bool> granted) override {
        journal_.record(std::string("loginStart.requestBackground autostart ") +
                        (request.autostart ? "true" : "false"));
        requests.push_back(request);
        // answers[i] belongs to requests[i]. A test calls the handler itself; nothing here runs or
        // removes it.
        answers.push_back(std::move(granted));
    }

    bool sandboxed = false;
    bool writable = true;
    std::string program = "/usr/bin/kestrino";
    std::optional<std::string> entry;
    std::vector<platform::BackgroundRequest> requests;
    std::vector<platform::CompletionHandler<bool>> answers;

private:
    Journal& journal_;
};

}  // namespace kestrino::testing
