/*
 * Runs update checks as one session at a time: fetch the feed and its signature, verify, parse,
 * check dates and version, announce, download the package, verify it and hand it to an installer.
 * A background check stays silent unless it finds an update that was not skipped, while a user's
 * check shows its result in a window. FeedUpdater forwards to a shared StateMachine, whose
 * transfer and window callbacks carry a weak pointer and a session id, so late reports are
 * dropped. Background checks and the timer need start() first; a user's check does not.
 */
#include "updater/FeedUpdater.h"

#include <sodium.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "updater/Signature.h"
#include "updater/UpdateDownloads.h"
#include "updater/UpdateFeed.h"
#include "updater/UpdateWindowTexts.h"
#include "updater/Version.h"

namespace kestrino::update {

namespace {

constexpr std::string_view settingsGroup = "Updates";
// The same key as earlier builds, so that a user's choice carries over.
constexpr std::string_view automaticKey = "automatic-checks";
// Seconds since the Unix epoch of the last check's start.
constexpr std::string_view lastCheckKey = "last-check";
// Holds one version text, so skipping a later version replaces the earlier choice.
constexpr std::string_view skippedVersionKey = "skipped-version";
// The publication time (seconds since the Unix epoch) of the newest feed read so far.
constexpr std::string_view newestFeedKey = "newest-feed";
// Appended to the whole feed address: one that ends in /feed has its signature at /feed.sig.
constexpr std::string_view signatureSuffix = ".sig";
// How every Debian package begins: an ar archive whose first member is debian-binary.
constexpr std::string_view packageMagic = "!<arch>\ndebian-binary";

using platform::FetchFailure;
using platform::Installation;
using platform::UpdateChoice;
using Clock = std::chrono::system_clock;

// Sorts transport failures into what the user is told. An error status means the feed is missing,
// and an oversized body counts as invalid; the rest are reported as a connection problem.
CheckFailure checkFailureOf(FetchFailure failure) {
    switch (failure) {
        case FetchFailure::status:
            return CheckFailure::missing;
        case FetchFailure::tooLarge:
            return CheckFailure::invalid;
        case FetchFailure::connection:
        case FetchFailure::storage:
        case FetchFailure::cancelled:
            break;
    }
    return CheckFailure::connection;
}

std::optional<std::int64_t> storedSeconds(const std::optional<std::string>& stored) {
    if (!stored || stored->empty()) {
        return std::nullopt;
    }
    std::int64_t seconds = 0;
    const auto* end = stored->data() + stored->size();
    // The number has to reach the end of the text: "12x" stops at the x and " 12" at the space,
    // and both count as nothing stored.
    if (std::from_chars(stored->data(), end, seconds).ptr != end) {
        return std::nullopt;
    }
    return seconds;
}

bool beginsAsPackage(const std::vector<unsigned char>& bytes) {
    // The length is compared first, because std::equal reads as many bytes as the 21 of the magic
    // and would run past a shorter file.
    return bytes.size() >= packageMagic.size() &&
           std::equal(packageMagic.begin(), packageMagic.end(), bytes.begin(),
                      [](char expected, unsigned char byte) {
                          return static_cast<unsigned char>(expected) == byte;
                      });
}

std::string describe(FetchFailure failure) {
    switch (failure) {
        case FetchFailure::connection:
            return "no answer over a verified https connection";
        case FetchFailure::status:
            return "the server answered with an error status";
        case FetchFailure::tooLarge:
            return "larger than allowed";
        case FetchFailure::storage:
            return "it could not be stored";
        case FetchFailure::cancelled:
            return "cancelled";
    }
    return "unknown";
}

}  // namespace

// Lives in a shared_ptr so that callbacks can hold weak pointers to it. A callback that has locked
// one keeps the machine alive until it returns, even if the FeedUpdater goes meanwhile.
class FeedUpdater::StateMachine : public std::enable_shared_from_this<StateMachine> {
public:
    StateMachine(UpdaterConfiguration configuration, UpdaterServices services)
        : configuration_(std::move(configuration)), services_(services) {
        // Validated once here, and the error is kept rather than thrown: start() returns it, and a
        // user's check shows it.
        configurationError_ = validate();
    }

    ~StateMachine() {
        // Only the window needs closing by hand; the session's transfer is dropped with the
        // member.
        if (session_ && session_->windowShown) {
            services_.windows.close();
        }
    }

    bool automatic() const {
        // With nothing stored, automatic checks are on; any stored text other than "true" turns
        // them off.
        return services_.settings.string(settingsGroup, automaticKey).value_or("true") == "true";
    }

    void setAutomatic(bool checks) {
        services_.settings.setString(settingsGroup, automaticKey, checks ? "true" : "false");
        // Turning checks on sets the timer. Turning them off leaves a pending one in place, and
        // timerFired then does nothing.
        armTimer();
    }

    bool busy() const { return session_.has_value(); }

    std::optional<platform::UpdaterError> start() {
        // A configuration error leaves started_ false, so neither background checks nor the timer
        // run, and a later call returns the same error.
        if (configurationError_) {
            return platform::UpdaterError{*configurationError_};
        }
        // Calling start() again posts nothing more, so earlier downloads are removed once per
        // machine.
        if (!started_) {
            started_ = true;
            // Off the launch path: the window shows before any disk work of the updater's, and
            // the look at the installation is some of it. Until then a check waits.
            services_.mainQueue.post([weak = weak_from_this()] {
                if (auto self = weak.lock()) {
                    self->services_.packages.removeEarlierDownloads();
                    self->installationKnown();
                }
            });
        }
        return std::nullopt;
    }

    void checkInBackground() {
        if (!started_ || session_) {
            return;
        }
        // The look at the installation is still queued. The request is remembered, and
        // installationKnown() begins the check; several requests before then become one.
        if (!installation_) {
            quietCheckWaiting_ = true;
            return;
        }
        if (packaged()) {
            beginCheck(false);
        }
    }

    void checkForUser() {
        if (!session_) {
            beginCheck(true);
            return;
        }
        // A quiet check under way becomes visible; any other session's window comes to the front.
        session_->visible = true;
        // A quiet session has no window while checking, so the progress text appears now, and the
        // result will be shown as well because visible is set.
        if (session_->stage == Stage::checking && !session_->windowShown) {
            showWindow(texts::checking());
        } else if (session_->windowShown) {
            // Shows the same content again, which leaves the stage and any running transfer as
            // they are.
            showWindow(session_->content);
        }
    }

private:
    // The stage decides what a button does and whether a finished download is still wanted.
    // Reporting is the final stage, left only by ending the session.
    enum class Stage { checking, announcing, downloading, reporting };

    struct Session {
        std::uint64_t id = 0;
        // Set when the user asked for the check. It decides whether "up to date" and check
        // failures are shown or only end the session; later install failures are shown either way.
        bool visible = false;
        Stage stage = Stage::checking;
        bool windowShown = false;
        // Kept so that checkForUser() can show the window again without knowing the stage.
        platform::UpdateWindowContent content;
        // Owned by the session, so ending the session cancels whatever is in flight.
        std::unique_ptr<platform::HttpFetcher::Transfer> transfer;
        // The exact bytes received, held until the signature arrives, because the signature covers
        // them and not the parsed feed.
        std::string feedBody;
        // Filled only when an update is announced; install() and the download steps rely on it.
        std::optional<UpdateFeed> feed;
    };

    // Returns the first problem found, and fills key_ and currentVersion_ on the way. When it
    // returns nothing both are set, which is why the checking code dereferences them without a
    // test.
    std::optional<std::string> validate() {
        if (configuration_.feedURL.empty()) {
            return "this build names no update feed";
        }
        if (configuration_.feedURL.rfind("https://", 0) != 0) {
            return "the update feed address is not https";
        }
        if (configuration_.publicKey.empty()) {
            return "this build carries no update public key";
        }
        key_ = decodePublicKey(configuration_.publicKey);
        if (!key_) {
            return "the update public key is not the base64 of a 32-byte Ed25519 key";
        }
        if (configuration_.currentVersion) {
            currentVersion_ = Version::parse(*configuration_.currentVersion);
        }
        // Covers both a version that was not given and one that does not parse.
        if (!currentVersion_) {
            return "this build carries no numeric version to compare with";
        }
        return std::nullopt;
    }

    // --- The installation -------------------------------------------------------------------

    bool packaged() {
        // Looked up once and cached, so the log line about standing aside is written at most once.
        if (!installation_) {
            installation_ = services_.installation.installation();
            if (*installation_ == Installation::flatpak) {
                services_.log.write(
                    "Kestrino's updater stands aside: it runs inside a Flatpak, which updates it.");
            } else if (*installation_ == Installation::unpackaged) {
                services_.log.write(
                    "Kestrino's updater stands aside: it runs from a path no Debian package owns.");
            }
        }
        return *installation_ == Installation::debianPackage;
    }

    void installationKnown() {
        // The flag is cleared before anything else, so the remembered request is used up even when
        // this installation takes no updates.
        const bool waiting = std::exchange(quietCheckWaiting_, false);
        if (!packaged()) {
            return;
        }
        // A user's check may have begun while the request waited; it does the same work, so no
        // second session replaces it.
        if (waiting && !session_) {
            beginCheck(false);
        }
        armTimer();
    }

    // --- The daily timer --------------------------------------------------------------------

    std::optional<Clock::time_point> lastCheck() {
        // Reading can also write: a time in the future is replaced in the settings by the present
        // one.
        const auto seconds = storedSeconds(services_.settings.string(settingsGroup, lastCheckKey));
        if (!seconds) {
            return std::nullopt;
        }
        const auto now = services_.clock.now();
        const Clock::time_point when{std::chrono::seconds(*seconds)};
        if (when > now) {
            // The clock was set back: count from now, or no check would come until it caught up.
            recordCheck(now);
            return now;
        }
        return when;
    }

    void recordCheck(Clock::time_point when) {
        const auto seconds =
            std::chrono::duration_cast<std::chrono::seconds>(when.time_since_epoch()).count();
        services_.settings.setString(settingsGroup, lastCheckKey, std::to_string(seconds));
    }

    // Sets the one timer, unless it is already set: it then fires no later than the new due time
    // (the last check only moves forward) and sets itself again for the rest.
    void armTimer() {
        // The test of installation_ comes before packaged(), which would otherwise do the lookup
        // here. With automatic checks off or on an installation that takes no updates, no timer is
        // set.
        if (!started_ || timerPending_ || !automatic() || !installation_ || !packaged()) {
            return;
        }
        const auto now = services_.clock.now();
        const auto last = lastCheck();
        // Without a recorded check one is due at once.
        const auto due = last ? *last + checkInterval : now;
        // With an interval of 24 hours, a last check 20 hours ago gives a wait of 4 hours. An
        // overdue check gives a negative difference, which becomes 0.
        const auto wait =
            std::clamp(std::chrono::duration_cast<std::chrono::milliseconds>(due - now),
                       std::chrono::milliseconds(0), std::chrono::milliseconds(checkInterval));
        timerPending_ = true;
        services_.mainQueue.postAfter(wait, [weak = weak_from_this()] {
            if (auto self = weak.lock()) {
                self->timerFired();
            }
        });
    }

    void timerFired() {
        // Cleared first, or the armTimer() calls below and at the session's end would find a timer
        // still pending and set none.
        timerPending_ = false;
        if (!automatic()) {
            return;  // setting automatic checks on again sets a new timer
        }
        // Looked up again because a check may have run since the timer was set; the timer then
        // waits only for the remaining time.
        const auto last = lastCheck();
        if (last && *last + checkInterval > services_.clock.now()) {
            armTimer();
            return;
        }
        if (session_) {
            return;  // the session's end sets the timer again
        }
        beginCheck(false);
    }

    // --- Checking ---------------------------------------------------------------------------

    void beginCheck(bool visible) {
        // Built, then moved in: clang cannot yet see that a Session can be made from nothing
        // while the class that holds it is being defined.
        session_.emplace(Session{});
        // Numbers are not reused within a machine, so a callback of an earlier session fails
        // isCurrent() even when a new session is running.
        session_->id = ++lastSessionID_;
        session_->visible = visible;
        if (configurationError_) {
            fail(CheckFailure::unconfigured, *configurationError_);
            return;
        }
        // A user's check can arrive before the look queued by start(); the lookup then happens
        // here.
        if (!packaged()) {
            fail(*installation_ == Installation::flatpak ? CheckFailure::flatpak
                                                         : CheckFailure::unpackaged,
                 "the updater stands aside for this installation");
            return;
        }
        // Recorded at the start, so a check that fails also counts, and the next automatic one
        // waits a full interval instead of retrying at once.
        recordCheck(services_.clock.now());
        armTimer();
        if (visible) {
            showWindow(texts::checking());
        }
        // The body is limited to maxFeedBytes. The callback compares the session id because the
        // user may have closed the window and begun another check before the answer comes.
        session_->transfer = services_.fetcher.fetch(
            configuration_.feedURL, maxFeedBytes,
            [weak = weak_from_this(), id = session_->id](platform::FetchResult result) {
                if (auto self = weak.lock(); self && self->isCurrent(id)) {
                    self->feedFetched(std::move(result));
                }
            });
    }

    bool isCurrent(std::uint64_t id) const { return session_ && session_->id == id; }

    void feedFetched(platform::FetchResult result) {
        // Without a body, failure says why, and the signature is not requested.
        if (!result.body) {
            fail(checkFailureOf(result.failure), "the feed: " + describe(result.failure));
            return;
        }
        session_->feedBody = std::move(*result.body);
        // Assigning the new transfer lets go of the finished one for the feed.
        session_->transfer = services_.fetcher.fetch(
            configuration_.feedURL + std::string(signatureSuffix), maxFeedSignatureBytes,
            [weak = weak_from_this(), id = session_->id](platform::FetchResult signature) {
                if (auto self = weak.lock(); self && self->isCurrent(id)) {
                    self->signatureFetched(std::move(signature));
                }
            });
    }

    void signatureFetched(platform::FetchResult result) {
        session_->transfer.reset();
        if (!result.body) {
            // A feed without its signature is unsigned: never read it.
            fail(result.failure == FetchFailure::connection ? CheckFailure::connection
                                                            : CheckFailure::invalid,
                 "the feed's signature: " + describe(result.failure));
            return;
        }
        const auto signature = decodeSignature(*result.body);
        // Verification runs over the raw body and comes before parsing, so the parser sees only
        // bytes signed with the configured key. An undecodable signature fails in the same way as
        // a wrong one.
        if (!signature || !verifySignature(session_->feedBody, *signature, *key_)) {
            fail(CheckFailure::invalid, "the feed's signature does not verify");
            return;
        }
        auto parsed = parseUpdateFeed(session_->feedBody);
        session_->feedBody.clear();
        if (!parsed.feed) {
            fail(CheckFailure::invalid, "the feed is malformed (" + parsed.error + ")");
            return;
        }
        // Refers into parsed, which is moved from further down; after that move the code reads
        // session_->feed instead.
        const UpdateFeed& feed = *parsed.feed;
        const std::int64_t now = std::chrono::duration_cast<std::chrono::seconds>(
                                     services_.clock.now().time_since_epoch())
                                     .count();
        // Checked before anything of the feed is kept (UpdateFeed.h).
        if (feed.published > now + feedDateSlack.count()) {
            fail(CheckFailure::invalid, "the feed is dated more than a day ahead");
            return;
        }
        // Limits how long a signed feed stays usable: one published 31 days ago is refused even if
        // this machine has never read a newer one.
        if (feed.published < now - longestFeedAge.count()) {
            fail(CheckFailure::outdated, "the feed was published more than 30 days ago");
            return;
        }
        // An unreadable or absent value means no feed has been seen, and the comparison below is
        // skipped.
        auto newestSeen = storedSeconds(services_.settings.string(settingsGroup, newestFeedKey));
        if (newestSeen && *newestSeen > now + feedDateSlack.count()) {
            // Kept by a build that took feeds dated ahead: it would refuse every feed until then.
            newestSeen.reset();
        }
        // An equal time passes, since the same feed is read again at each check until a new one is
        // published: with 1000 stored, 1000 is accepted and 999 refused.
        if (newestSeen && feed.published < *newestSeen) {
            // Signed once, an old feed could be served for ever in place of newer ones.
            fail(CheckFailure::stale, "the feed was published before one read earlier");
            return;
        }
        // Also taken when the stored value was dropped above, which replaces it with this feed's
        // time. It comes before the version comparison, so a feed without an update still counts
        // as seen.
        if (!newestSeen || feed.published > *newestSeen) {
            services_.settings.setString(settingsGroup, newestFeedKey,
                                         std::to_string(feed.published));
        }
        // An equal or older version counts as up to date, so an update never leads to a downgrade.
        const bool newer = feed.version > *currentVersion_;
        if (!newer) {
            if (session_->visible) {
                report(texts::upToDate(*configuration_.currentVersion));
            } else {
                endSession();
            }
            return;
        }
        // A skipped version silences only quiet checks; a user who asks is offered it again.
        if (!session_->visible && isSkipped(feed.version)) {
            endSession();
            return;
        }
        session_->feed = std::move(*parsed.feed);
        session_->stage = Stage::announcing;
        showWindow(texts::available(session_->feed->versionText, *configuration_.currentVersion,
                                    session_->feed->releaseNotes));
    }

    bool isSkipped(const Version& version) const {
        const auto skipped = services_.settings.string(settingsGroup, skippedVersionKey);
        const auto parsed = skipped ? Version::parse(*skipped) : std::nullopt;
        // Compares for equality, so a version newer than the skipped one is announced. Text that
        // does not parse skips nothing.
        return parsed && *parsed == version;
    }

    // Ends the check in either case: with a report that waits for the user, or by dropping the
    // session at once. The reason itself goes only to the log.
    void fail(CheckFailure failure, const std::string& why) {
        services_.log.write("Kestrino's update check failed: " + why + ".");
        if (session_->visible) {
            report(texts::checkFailed(failure));
        } else {
            endSession();
        }
    }

    // --- Installing -------------------------------------------------------------------------

    void install() {
        const UpdatePackage& package = session_->feed->package;
        // Tested before any download, so a feed that names another kind of file costs no transfer
        // and leaves nothing on disk.
        if (!package.fileName.ends_with(packageSuffix)) {
            services_.log.write(
                "Kestrino refused an update whose address does not name a Debian package.");
            report(texts::installFailed(InstallFailure::notPackage));
            return;
        }
        // Set before the download begins, because downloaded() and the deadline act only in this
        // stage.
        session_->stage = Stage::downloading;
        showWindow(texts::downloading(session_->feed->versionText));
        session_->transfer = services_.fetcher.download(
            package.url, package.size, package.fileName,
            [weak = weak_from_this(), id = session_->id](platform::DownloadResult result) {
                if (auto self = weak.lock(); self && self->isCurrent(id)) {
                    self->downloaded(std::move(result));
                }
            });
        // The deadline is not cancelled when the download ends. The id and the stage make it do
        // nothing once the session is over or has moved on to a report.
        services_.mainQueue.postAfter(
            downloadDeadline(package.size), [weak = weak_from_this(), id = session_->id] {
                if (auto self = weak.lock();
                    self && self->isCurrent(id) && self->session_->stage == Stage::downloading) {
                    self->downloadTimedOut();
                }
            });
    }

    void downloadTimedOut() {
        // Dropping the transfer cancels it, and a cancelled download leaves no file behind.
        session_->transfer.reset();
        services_.log.write("Kestrino stopped downloading an update: it took longer than the " +
                            std::to_string(downloadDeadline(session_->feed->package.size).count()) +
                            " seconds allowed for its size.");
        // Moves the stage to reporting, which tells downloaded() that a file arriving later is
        // unwanted.
        report(texts::installFailed(InstallFailure::tooSlow));
    }

    void downloaded(platform::DownloadResult result) {
        if (session_->stage != Stage::downloading) {
            // Stopped at its deadline; a file that was finished meanwhile goes too.
            if (result.path) {
                services_.packages.remove(*result.path);
            }
            return;
        }
        session_->transfer.reset();
        if (!result.path) {
            services_.log.write(
                "Kestrino could not download an update: " + describe(result.failure) + ".");
            report(texts::installFailed(InstallFailure::download));
            return;
        }
        // Refers into the by-value parameter, so it stays valid when the session ends below.
        const std::string& path = *result.path;
        const UpdatePackage& package = session_->feed->package;
        // The signed feed gives the size. Reading is bounded by it, and the length must match it
        // exactly before the content is examined.
        const auto bytes = services_.packages.read(path, package.size);
        if (!bytes || bytes->size() != package.size) {
            services_.packages.remove(path);
            services_.log.write("Kestrino could not download an update: it is cut short.");
            report(texts::installFailed(InstallFailure::download));
            return;
        }
        if (!beginsAsPackage(*bytes)) {
            services_.packages.remove(path);
            services_.log.write(
                "Kestrino deleted a downloaded update that is not a Debian package.");
            report(texts::installFailed(InstallFailure::notPackageFile));
            return;
        }
        // The signature covers the whole file and comes from the feed, itself verified with the
        // same key. This has to precede openWithInstaller(), so that a file that fails is deleted
        // without reaching an installer.
        if (!verifySignature(*bytes, package.signature, *key_)) {
            services_.packages.remove(path);
            services_.log.write(
                "Kestrino deleted a downloaded update whose signature does not verify.");
            report(texts::installFailed(InstallFailure::verification));
            return;
        }
        // On failure the file is removed, as nothing will use it; on success it has to stay,
        // because the installer still needs it.
        if (!services_.packages.openWithInstaller(path)) {
            services_.packages.remove(path);
            services_.log.write("Kestrino could not open an installer for its update.");
            report(texts::installFailed(InstallFailure::handOff));
            return;
        }
        // The installer has the package now; the file goes at a later launch.
        endSession();
    }

    // --- The window -------------------------------------------------------------------------

    void showWindow(platform::UpdateWindowContent content) {
        session_->windowShown = true;
        // Stored before it is shown, since show() is given the session's copy.
        session_->content = std::move(content);
        services_.windows.show(session_->content,
                               [weak = weak_from_this(), id = session_->id](UpdateChoice choice) {
                                   if (auto self = weak.lock(); self && self->isCurrent(id)) {
                                       self->chosen(choice);
                                   }
                               });
    }

    void report(platform::UpdateWindowContent content) {
        session_->stage = Stage::reporting;
        showWindow(std::move(content));
    }

    void chosen(UpdateChoice choice) {
        if (choice == UpdateChoice::dismissed) {
            // The window is already gone, so endSession() must not close it again.
            session_->windowShown = false;
            endSession();
            return;
        }
        // Install counts only while an update is announced; in another stage the same choice falls
        // through and ends the session.
        if (session_->stage == Stage::announcing && choice == UpdateChoice::install) {
            install();
            return;
        }
        if (session_->stage == Stage::announcing && choice == UpdateChoice::skipVersion) {
            // Keeps the text from the feed, which isSkipped() parses again at a later check.
            services_.settings.setString(settingsGroup, skippedVersionKey,
                                         session_->feed->versionText);
        }
        // Every other button ends the session: later, skip, cancel, close.
        endSession();
    }

    void endSession() {
        // Copied out because the session is gone by the time the window is closed.
        const bool windowShown = session_->windowShown;
        // Dropping the session drops its transfer, which cancels it.
        session_.reset();
        if (windowShown) {
            services_.windows.close();
        }
        // A timer that fired during this session set no successor, so without this call automatic
        // checks would stop. If one is already pending, nothing changes.
        armTimer();
    }

    UpdaterConfiguration configuration_;
    UpdaterServices services_;
    // Set once in the constructor; while it holds a text, every check fails as unconfigured before
    // anything is fetched.
    std::optional<std::string> configurationError_;
    std::optional<PublicKey> key_;
    std::optional<Version> currentVersion_;
    // Empty until the first lookup, which is different from a known installation that takes no
    // updates.
    std::optional<Installation> installation_;
    bool quietCheckWaiting_ = false;
    bool started_ = false;
    // True from posting the timer until it fires, which keeps at most one queued.
    bool timerPending_ = false;
    std::uint64_t lastSessionID_ = 0;
    // Empty means idle. Code that dereferences it runs only after a check for a session, or inside
    // one just begun.
    std::optional<Session> session_;
};

FeedUpdater::FeedUpdater(UpdaterConfiguration configuration, UpdaterServices services)
    : machine_(std::make_shared<StateMachine>(std::move(configuration), services)) {}

// Defined here, where StateMachine is a complete type. Callbacks still queued hold only weak
// pointers and find nothing to call.
FeedUpdater::~FeedUpdater() = default;

bool FeedUpdater::automaticallyChecksForUpdates() const {
    return machine_->automatic();
}

void FeedUpdater::setAutomaticallyChecksForUpdates(bool checks) {
    machine_->setAutomatic(checks);
}

bool FeedUpdater::sessionInProgress() const {
    return machine_->busy();
}

std::optional<platform::UpdaterError> FeedUpdater::start() {
    return machine_->start();
}

void FeedUpdater::checkForUpdatesInBackground() {
    machine_->checkInBackground();
}

void FeedUpdater::checkForUpdates() {
    machine_->checkForUser();
}

std::string FeedUpdater::credit() const {
    // The library's version is asked for at run time, so the text names the libsodium actually
    // loaded.
    return std::string("Kestrino Updater 1.0 (libsodium ") + sodium_version_string() +
           ", ISC License)";
}

}  // namespace kestrino::update
