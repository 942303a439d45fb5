/*
 * Hands out numbered fake sessions and keeps what each was made with, so a test can play the
 * browser's part. The completion stays in made, not in the session, and a test calls it there.
 */
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fakes/FakeAuthenticationSession.h"
#include "fakes/Journal.h"
#include "platform/Platform.h"

namespace kestrino::testing {

// Records every session made; a test completes one by its number.
class FakeAuthenticationSessions final : public platform::AuthenticationSessions {
public:
    explicit FakeAuthenticationSessions(Journal& journal) : journal_(journal) {}
    std::unique_ptr<platform::AuthenticationSession> makeSession(const std::string& url,
                                                                 const std::string& callbackScheme,
                                                                 Completion completion) override {
        // Numbers start at 1, so session 1 is made[0] and the journal's "session1" lines belong to
        // it.
        const int number = static_cast<int>(made.size()) + 1;
        journal_.record("authentication.makeSession" + std::to_string(number) + " " + url + " " +
                        callbackScheme);
        made.push_back(Made{url, callbackScheme, std::move(completion)});
        // sessionsStart is read here, so changing it later affects only sessions made afterwards.
        return std::make_unique<FakeAuthenticationSession>(journal_, number, sessionsStart);
    }

    struct Made {
        std::string url;
        std::string callbackScheme;
        Completion completion;
    };
    std::vector<Made> made;
    bool sessionsStart = true;

private:
    Journal& journal_;
};

}  // namespace kestrino::testing
