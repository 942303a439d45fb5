/*
 * Plays one authentication session by journalling its start and cancel under its number, as in
 * "session2.start". The result of start() is fixed at construction. Cancelling runs no completion;
 * that is held by FakeAuthenticationSessions.
 */
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fakes/Journal.h"
#include "platform/Platform.h"

namespace kestrino::testing {

class FakeAuthenticationSession final : public platform::AuthenticationSession {
public:
    FakeAuthenticationSession(Journal& journal, int number, bool starts)
        : journal_(journal), number_(number), starts_(starts) {}
    bool start() override {
        journal_.record("session" + std::to_string(number_) + ".start");
        return starts_;
    }
    void cancel() override { journal_.record("session" + std::to_string(number_) + ".cancel"); }

private:
    Journal& journal_;
    int number_;
    bool starts_;
};

}  // namespace kestrino::testing
