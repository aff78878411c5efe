#pragma once
// A scripted ad network and a headless engine with a fresh preference store, for the ad facade's tests.

#include "services/TavAdsEntity.h"
#include "services/TavAdsHandler.h"
#include "support/EngineFixture.h"
#include "support/RunProgram.h"

#include <engine/storage/PreferenceStore.h>

#include <memory>
#include <string>
#include <vector>

namespace adstest {

// An adapter whose loaded ads and answers the test sets, and which records what it was asked.
class FakeAds : public Tav::TavAdsEntity {
public:
    explicit FakeAds(Ads type, std::vector<std::string>* journal = nullptr) : m_journal(journal) {
        m_adsType = type;
    }

    void RequestInterstitial() override { Note("requestI"); }
    void RequestRewardBasedVideo() override { Note("requestRV"); }
    bool ShowInterstitial(bool) override {
        Note("showI");
        return interstitialStarts;
    }
    bool ShowRewardBasedVideo(bool) override {
        Note("showRV");
        return videoStarts;
    }
    bool IsInterstitialLoaded() const override { return interstitialLoaded; }
    bool IsInterstitialShowing() const override { return interstitialShowing; }
    bool IsRewardedVideoLoaded() const override { return videoLoaded; }
    void OnApplicationPause(bool isPaused) override { Note(isPaused ? "pause" : "resume"); }
    bool ShowBanner() override {
        Note("showBanner");
        return takesBanner;
    }
    void HideBanner() override { Note("hideBanner"); }
    void Start() override { Note("start"); }

    int Count(const std::string& call) const {
        int n = 0;
        for (const std::string& c : calls) n += c == call;
        return n;
    }

    bool interstitialLoaded = false;
    bool interstitialShowing = false;
    bool interstitialStarts = true;
    bool videoLoaded = false;
    bool videoStarts = true;
    bool takesBanner = true;
    std::vector<std::string> calls;  // every call to this adapter, in order

private:
    void Note(const std::string& call) {
        calls.push_back(call);
        if (m_journal) m_journal->push_back(std::to_string(static_cast<int>(m_adsType)) + ":" + call);
    }
    std::vector<std::string>* m_journal;
};

// A headless engine with an installed store and the handler's shared placement state put back afterwards.
class AdsTest : public testsupport::EngineTest {
protected:
    AdsTest() {
        m_store = engine::PreferenceStore::Open(m_folder.Path() / "prefs.db").store;
        engine::Prefs::Install(m_store.get());
    }
    ~AdsTest() override {
        engine::Prefs::Install(nullptr);
        Tav::TavAdsHandler::SHOW_I_TYPE = Tav::TavAdsEntity::Ads::Google;
        Tav::TavAdsHandler::SHOW_RV_TYPE = Tav::TavAdsEntity::Ads::Google;
        Tav::TavAdsHandler::InterstitialName = "default";
        Tav::TavAdsHandler::RewardedVideoName = "default";
    }

    // The handler, created as start-up does; adapters added here are in place before its first frame.
    Tav::TavAdsHandler& Handler() { return *Tav::TavAdsHandler::Instance(); }

    FakeAds& AddAds(Tav::TavAdsEntity::Ads type = Tav::TavAdsEntity::Ads::Google) {
        auto ads = std::make_unique<FakeAds>(type, &journal);
        FakeAds& added = *ads;
        Handler().m_adsList.push_back(std::move(ads));
        return added;
    }

    // Runs quarter-second frames until the game clock has reached the given time.
    void RunUntil(double gameSeconds) {
        while (engine::Time::GameTimePrecise() < gameSeconds) engine.RunFrame(0.25f);
    }

    std::vector<std::string> journal;  // calls to every adapter, tagged by network number

private:
    testsupport::TempDir m_folder;
    std::unique_ptr<engine::PreferenceStore> m_store;
};

}  // namespace adstest
