/*
 * Plays a download that moves no data. A test sets its address and progress directly and reaches
 * the code under test through the stored delegate.
 */
#pragma once

#include <memory>
#include <string>

#include "fakes/Journal.h"
#include "platform/Download.h"

namespace kestrino::testing {

class FakeDownload final : public platform::Download {
public:
    FakeDownload(Journal& journal, std::string name) : journal_(journal), name_(std::move(name)) {}

    void setDelegate(std::weak_ptr<platform::DownloadDelegate> newDelegate) override {
        journal_.record(name_ + ".setDelegate");
        delegate = std::move(newDelegate);
    }
    void cancel() override { journal_.record(name_ + ".cancel"); }
    std::string url() const override { return address; }
    double estimatedProgress() const override { return fraction; }

    // Held weakly, so a test has to lock it, and it is empty once the delegate's owner lets go.
    std::weak_ptr<platform::DownloadDelegate> delegate;
    std::string address = "https://workspace.kestrino.test/app/kestrino/export.csv";
    double fraction = 0.0;

private:
    Journal& journal_;
    std::string name_;
};

}  // namespace kestrino::testing
