/*
 * Builds the pitch with its two teams, nets, score labels and panels, and links them to the two
 * components that run the round. The nets report to GoalsHandler, which has the score labels;
 * SoccerHandler has the ball, the sticks and the result panels. Both refer to the same TeamCreator
 * and to each other. The ball and sticks are given by template name, so their templates have to be
 * registered and added to the network manager elsewhere. Objects are created before whatever
 * refers to them, which fixes much of the order below.
 */
#include "content/minigames/SoccerMode.h"

#include "content/minigames/ModeKit.h"
#include "content/minigames/PushableBall.h"
#include "content/minigames/items/ItemTemplates.h"
#include "content/ui/UiKit.h"
#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/SceneManager.h"
#include "engine/physics/BoxCollider.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/app/Utils.h"
#include "game/match/MapManager.h"
#include "game/match/SpawnRange.h"
#include "game/minigames/soccer/GoalsHandler.h"
#include "game/minigames/soccer/SoccerHandler.h"
#include "game/minigames/soccer/TriggerChecker.h"
#include "game/minigames/teams/TeamCreator.h"
#include "net/NetworkObject.h"

namespace content::minigames {
namespace {

using engine::GameObject;
using engine::Vector3;

constexpr float kNetZ = 20;  // the nets stand at either end of the pitch, on its long axis

// The two points are opposite corners, set in world coordinates. The box object itself is never
// moved, so its own position says nothing about where the team starts.
SpawnRange& TeamBox(engine::App& app, const char* name, const Vector3& lower, const Vector3& upper) {
    GameObject& box = app.CreateGameObject(name);
    GameObject& p1 = app.CreateGameObject("Point 1", &box.transform());
    GameObject& p2 = app.CreateGameObject("Point 2", &box.transform());
    p1.transform().SetPosition(lower);
    p2.transform().SetPosition(upper);
    auto& range = box.AddComponent<SpawnRange>();
    range.point1 = engine::Ref<GameObject>(p1);
    range.point2 = engine::Ref<GameObject>(p2);
    return range;
}

// The volume is 6 wide, 3 high and 2 deep. With z at 20 it covers 19 to 21, which leaves 2 metres
// of the 46-metre ground behind it.
TriggerChecker& Net(engine::App& app, const char* name, float z) {
    GameObject& net = app.CreateGameObject(name);
    net.transform().SetPosition(Vector3(0, 1.5f, z));
    auto& volume = net.AddComponent<engine::BoxCollider>();
    volume.SetSize(Vector3(6, 3, 2));
    volume.SetIsTrigger(true);
    auto& checker = net.AddComponent<TriggerChecker>();
    // This is the tag BuildBall puts on the ball, and it is how the checker tells the ball from
    // other bodies.
    checker.tagOrName = Utils::RB_ENTITY;
    checker.checkForPlayer = true;
    return checker;
}

MatchScene Pitch(engine::App& app) {
    MatchScene scene = ModeMap(app, Vector3(30, 1, 46), Vector3(-4, 5, -4), Vector3(4, 5, 4));
    // Each team has a spawn box of its own, so the map's common spawning is turned off. ModeMap
    // still makes its box in the middle, because the returned MatchScene needs one.
    if (auto* map = app.FindObjectOfType<MapManager>()) map->dontSpawnPlayers = true;

    GameObject& teamsObject = app.CreateGameObject("Teams");
    teamsObject.AddComponent<net::NetworkObject>();
    auto& creator = teamsObject.AddComponent<TeamCreator>();
    // Yellow starts on the negative half, between its net at -20 and the centre, with a rotation
    // of 0. Blue mirrors it on the positive half and is turned by 180 degrees, so the teams face
    // each other.
    const TeamCreator::Team yellow{
        "Yellow",
        engine::Color(1, 0.92156863f, 0.015686275f, 1),
        engine::Ref<SpawnRange>(TeamBox(app, "Yellow Box", Vector3(-6, 5, -14), Vector3(6, 5, -10))),
        Vector3(0, 0, 0),
        {}};
    const TeamCreator::Team blue{
        "Blue",
        engine::Color(0, 0, 1, 1),
        engine::Ref<SpawnRange>(TeamBox(app, "Blue Box", Vector3(-6, 5, 10), Vector3(6, 5, 14))),
        Vector3(0, 180, 0),
        {}};
    // The list takes copies, so later changes to the local yellow or blue would not reach the
    // creator.
    creator.teams = {yellow, blue};

    GameObject& kickOff = app.CreateGameObject("Kick Off");
    // The ball's radius is 0.5, so spawned here at height 1 its underside is half a metre above
    // zero and it drops a little.
    kickOff.transform().SetPosition(Vector3(0, 1, 0));

    GameObject& canvas = ui::Canvas(app, "Soccer Canvas");
    GameObject& scoreBar = ui::Element(app, canvas, "Score", {400, 60});
    View& indicator = ui::Panel(app, canvas, "Goal Indicator", View::Animations::NONE, false);
    View& overtime = ui::Panel(app, canvas, "Overtime Panel", View::Animations::POPUP, false);
    ui::Label(app, ui::Content(overtime), "Overtime Text", "OVERTIME!");
    View& result = ui::Panel(app, canvas, "Team Win Panel", View::Animations::POPUP, false);
    GameObject& resultContent = ui::Content(result);

    GameObject& goalsObject = app.CreateGameObject("Goals");
    goalsObject.AddComponent<net::NetworkObject>();
    auto& goals = goalsObject.AddComponent<GoalsHandler>();
    // The signs must agree with the team boxes: yellow's net and box are both on the negative
    // side, blue's both on the positive.
    goals.yellowGoalTrigger = engine::Ref<TriggerChecker>(Net(app, "Yellow Goal", -kNetZ));
    goals.blueGoalTrigger = engine::Ref<TriggerChecker>(Net(app, "Blue Goal", kNetZ));
    goals.yellowGoalsUIText = engine::Ref<engine::Text>(ui::Label(app, scoreBar, "Yellow Goals", "0"));
    goals.blueGoalsUIText = engine::Ref<engine::Text>(ui::Label(app, scoreBar, "Blue Goals", "0"));
    goals.yellowGoalsScreenText = engine::Ref<engine::Text>(
        ui::Label(app, ui::Content(indicator), "Yellow Screen Goals", "0 <sprite=0>"));
    goals.blueGoalsScreenText = engine::Ref<engine::Text>(
        ui::Label(app, ui::Content(indicator), "Blue Screen Goals", "0 <sprite=0>"));
    // The same creator is given to the soccer handler below, so scoring and the round work from
    // one set of teams.
    goals.teamCreator = engine::Ref<TeamCreator>(creator);

    GameObject& handlerObject = app.CreateGameObject("Soccer Handler");
    handlerObject.AddComponent<net::NetworkObject>();
    auto& handler = handlerObject.AddComponent<SoccerHandler>();
    handler.soccerBallPrefab = kSoccerBallTemplate;
    handler.soccerBallSpawnPoint = TransformRef(kickOff.transform());
    handler.yellowTeamSoccerStick = kYellowSoccerStickTemplate;
    handler.blueTeamSoccerStick = kBlueSoccerStickTemplate;
    handler.teamCreator = engine::Ref<TeamCreator>(creator);
    handler.goalsHandler = engine::Ref<GoalsHandler>(goals);
    handler.goalIndicatorPanel = engine::Ref<View>(indicator);
    handler.overtimePanel = engine::Ref<View>(overtime);
    handler.teamWinPanel = engine::Ref<View>(result);
    handler.teamWinText = engine::Ref<engine::Text>(ui::Label(app, resultContent, "Team Win Text", ""));
    // The outline made next is 10 units larger each way, so when both are centred alike it shows
    // as a rim of 5 units around this image.
    handler.teamWinImage = engine::Ref<engine::Image>(
        ui::Element(app, resultContent, "Team Win Image", {600, 200}).AddComponent<engine::Image>());
    handler.teamWinUIOutline = engine::Ref<engine::Image>(
        ui::Element(app, resultContent, "Team Win Outline", {610, 210}).AddComponent<engine::Image>());
    // The two components point at each other, so this link has to wait until the handler exists.
    goals.soccerHandler = engine::Ref<SoccerHandler>(handler);
    return scene;
}

}  // namespace

void RegisterSoccer(engine::App& app) {
    app.sceneManager().RegisterScene<MatchScene>(kSoccerMap, Pitch);
    AddMode(app, {kSoccerGame, "Push the ball into the other team's net!", GameCategory::FOOTBALL, "",
                  kSoccerMap, "A pitch with a net at each end."});
}

}  // namespace content::minigames
