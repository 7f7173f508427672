#pragma once

#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/MathTypes.h"
#include "platform/core/Ref.h"
#include "platform/core/Reflect.h"
#include "platform/ui/Text.h"

/// The rating prompt: shown when the remote "RateGame" rule allows it for the counted sessions and days,
/// until the player rates (four stars or more open the store page, fewer send the comment) or declines.
class GameRating : public eng::Component {
public:
    /// The prompt panel.
    eng::Ref<eng::GameObject> rateObj;
    /// The comment area, shown for ratings of three or fewer.
    eng::Ref<eng::GameObject> textTab;
    /// The apply button, shown once a rating is chosen.
    eng::Ref<eng::GameObject> applyBut;
    /// Shown once the prompt has been offered or answered (optional).
    eng::Ref<eng::GameObject> prize;
    /// Shown with the prompt the first time only.
    eng::Ref<eng::GameObject> prizeD;
    /// The star buttons in order, each with an Image; index k stands for rating k + 1.
    std::vector<eng::Ref<eng::GameObject>> stars;
    /// Entry r − 1 colours the chosen stars of rating r.
    std::vector<eng::Vec4> colors;
    /// Colour of unchosen stars, taken from the first star when the prompt opens.
    eng::Vec4 defC{1.0f};
    /// The comment typed by the player.
    eng::Ref<eng::Text> revTxt;
    /// The chosen rating.
    int rank = 0;
    /// Start of the store page address (company, "." and product name follow).
    std::string storePrefix;

    /// Preference keys.
    static constexpr const char* kRated = "Rated";
    static constexpr const char* kShowed = "Showed";
    static constexpr const char* kSessionNum = "SessionNum";
    static constexpr const char* kDaysPlay = "DaysPlay";
    /// Remote setting that decides when the prompt appears.
    static constexpr const char* kRateGame = "RateGame";

    GameRating();
    void Start() override;
    /// Shows the prompt when it is due.
    void RateTheGame();
    /// Chooses `rate` stars (1 to the number of stars).
    void SetRating(int rate);
    /// Stores the rating and sends the player to the store page (4+) or sends the comment.
    void ApplyRating();
    /// Declines for good.
    void NeverRate();

    static void Reflect(eng::TypeBuilder<GameRating>& t) {
        t.Field("rateObj", &GameRating::rateObj)
            .Field("textTab", &GameRating::textTab)
            .Field("applyBut", &GameRating::applyBut)
            .Field("prize", &GameRating::prize)
            .Field("prizeD", &GameRating::prizeD)
            .Field("stars", &GameRating::stars)
            .Field("colors", &GameRating::colors)
            .Field("defC", &GameRating::defC)
            .Field("revTxt", &GameRating::revTxt)
            .Field("rank", &GameRating::rank)
            .Field("storePrefix", &GameRating::storePrefix)
            .Op("RateTheGame", &GameRating::RateTheGame)
            .Op("SetRating", &GameRating::SetRating)
            .Op("ApplyRating", &GameRating::ApplyRating)
            .Op("NeverRate", &GameRating::NeverRate);
    }

private:
    void Rated();
    void StarColor(size_t index, const eng::Vec4& c);
};
