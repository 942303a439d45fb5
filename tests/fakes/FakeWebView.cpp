/*
 * Each observation is an entry in a map owned by the web view, and the token handed out erases
 * that entry when it is destroyed. So liveObservations counts the tokens that still exist.
 */
#include "fakes/FakeWebView.h"

namespace kestrino::testing {

class FakeObservation final : public platform::ObservationToken {
public:
    FakeObservation(std::weak_ptr<std::map<int, platform::WebView::ProgressObserver>> observers,
                    int id)
        : observers_(std::move(observers)), id_(id) {}
    ~FakeObservation() override {
        // The map is held weakly, so a token that outlives the web view has nothing to erase.
        if (auto observers = observers_.lock()) {
            observers->erase(id_);
        }
    }

private:
    std::weak_ptr<std::map<int, platform::WebView::ProgressObserver>> observers_;
    int id_;
};

std::unique_ptr<platform::ObservationToken> FakeWebView::observeEstimatedProgress(
    ProgressObserver observer) {
    journal_.record("webView.observeEstimatedProgress");
    const int id = nextObserver_++;
    observers_->emplace(id, std::move(observer));
    return std::make_unique<FakeObservation>(observers_, id);
}

void FakeWebView::reportProgress(double value) {
    progress = value;
    // Copied first: an observer may end its own observation.
    auto observers = *observers_;
    // An observer removed during this loop is still called once from the copy.
    for (auto& [id, observer] : observers) {
        observer();
    }
}

std::size_t FakeWebView::liveObservations() const {
    return observers_->size();
}

}  // namespace kestrino::testing
